#include "datastore/codetables.h"

#include "datastore/racecard.h"
#include "platform/text.h"

#include <initializer_list>

using namespace Qt::StringLiterals;

namespace ts {

namespace {

struct Entry {
    const char* code;
    const char* text;
};

QString lookup(const QString& code, std::initializer_list<Entry> table, const char* fallback = "")
{
    for (const Entry& e : table)
        if (code == QLatin1String(e.code))
            return u8(e.text);
    return u8(fallback);
}

// Two-digit codes are compared as text ranges; only two digits fall in one ("1A" lies between "11"
// and "22" as text but is no track).
bool inRange(const QString& code, const char* lo, const char* hi)
{
    return isTwoDigitCode(code) && code >= QLatin1String(lo) && code <= QLatin1String(hi);
}

// The names of the three bands above maiden ("005", "009", "015") since a date. The codes keep their
// meaning; JRA renamed the bands:
// - 1勝クラス, 2勝クラス, 3勝クラス from the meetings of 1 June 2019 (JRA's announcement of 25 June 2018;
//   https://www.sponichi.co.jp/gamble/news/2019/05/29/kiji/20190528s00004048483000c.html, "6月1、2日の
//   開催から"). The past-run forms, too narrow for "3勝クラス", say "3勝", as they say "1500万" for
//   "1500万以下".
// - 1500万下 became 1600万下 in the summer of 1997 and 900万下 1000万下 in the summer of 2001 (a history
//   of the bands: https://note.com/mh35/n/n294ea641c073). Neither day could be established, so the new
//   names start on the 1 January after, and the days of the 1990s keep the texts they always had.
// - The 1980s, by the same history: with the grade system of 1984 the bands were 400万下, 800万下 and
//   1300万下, from July 1984 400万下, 900万下 and 1400万下; 1990 renamed 400万下 500万下 and 1400万下
//   1500万下. Before 1984 there were more, finer classes (200万 … 1800万); the April 1984 names stand
//   for them. A day without a date reads the names of the 1990s.
// Classes that none of these names at their date (an older or finer class: "4歳以上300万下" of 1986,
// whose sources disagree with the table) are filed by their amount: "8" and the amount in millions
// of yen ("803" for 300万下, "805" for a 500万下 of a date whose first band is named 400万), a range the
// files' codes leave free, so that no amount is read as another date's band name; they read as the
// band of that amount (up to 500万 the first, up to 1000万 the second, above the third) wherever a
// band counts (the prediction, the backtest).
// Forms: card and board, result details (full-width digits), past runs (short).
enum class BandForm { Long, FullWidth, Short };

struct BandNames {
    era::DateKey from;
    int amount[3];          // the bands' amounts in 万 (0 for the classes named by wins)
    const char* text[3][3]; // band × BandForm
};

constexpr BandNames Bands[] = {
    {0, {500, 900, 1500},
     {{"500万以下", "５００万以下", "500万"}, {"900万以下", "９００万以下", "900万"},
      {"1500万以下", "１５００万以下", "1500万"}}},
    {19000101, {400, 800, 1300},
     {{"400万以下", "４００万以下", "400万"}, {"800万以下", "８００万以下", "800万"},
      {"1300万以下", "１３００万以下", "1300万"}}},
    {19840701, {400, 900, 1400},
     {{"400万以下", "４００万以下", "400万"}, {"900万以下", "９００万以下", "900万"},
      {"1400万以下", "１４００万以下", "1400万"}}},
    {19900101, {500, 900, 1500},
     {{"500万以下", "５００万以下", "500万"}, {"900万以下", "９００万以下", "900万"},
      {"1500万以下", "１５００万以下", "1500万"}}},
    {20000101, {500, 900, 1600},
     {{"500万以下", "５００万以下", "500万"}, {"900万以下", "９００万以下", "900万"},
      {"1600万以下", "１６００万以下", "1600万"}}},
    {20020101, {500, 1000, 1600},
     {{"500万以下", "５００万以下", "500万"}, {"1000万以下", "１０００万以下", "1000万"},
      {"1600万以下", "１６００万以下", "1600万"}}},
    {20190601, {0, 0, 0},
     {{"1勝クラス", "１勝クラス", "1勝"}, {"2勝クラス", "２勝クラス", "2勝"}, {"3勝クラス", "３勝クラス", "3勝"}}},
};

const BandNames& namesAt(era::DateKey date)
{
    const BandNames* names = &Bands[0];
    for (const BandNames& b : Bands)
        if (date >= b.from)
            names = &b;
    return *names;
}

// A class code's band (0 to 2) and, for a class filed by its amount, the amount in 万.
struct Band {
    int band = 0;
    int amount = 0; // 0 for "005", "009", "015": named by the date
};
std::optional<Band> bandOf(int code)
{
    if (code == 5) return Band{0};
    if (code == 9) return Band{1};
    if (code == 15) return Band{2};
    // 801 … 899: a class filed by its amount.
    if (code < 801 || code > 899)
        return std::nullopt;
    const int hundreds = code - 800;
    return Band{hundreds <= 5 ? 0 : hundreds <= 10 ? 1 : 2, hundreds * 100};
}

// Only a code of three ASCII digits has a band.
std::optional<Band> bandOf(const QString& code)
{
    if (code.size() != 3)
        return std::nullopt;
    int n = 0;
    for (const QChar c : code) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        n = n * 10 + (c.unicode() - u'0');
    }
    return bandOf(n);
}

QString bandText(const Band& band, BandForm form, era::DateKey date)
{
    if (band.amount > 0) {
        QString n = QString::number(band.amount);
        switch (form) {
        case BandForm::Long: return n + u"万以下";
        case BandForm::FullWidth:
            for (QChar& c : n)
                c = QChar(char16_t(c.unicode() - u'0' + u'０'));
            return n + u"万以下";
        case BandForm::Short: return n + u"万";
        }
    }
    return u8(namesAt(date).text[band.band][static_cast<int>(form)]);
}

// The class text of the bands, maiden races and open races in the past-run forms; empty otherwise.
QString shortClassText(const QString& code, era::DateKey date)
{
    if (const auto band = bandOf(code))
        return bandText(*band, BandForm::Short, date);
    return lookup(code, {{"701", "新馬"}, {"702", "未出走"}, {"703", "未勝利"}, {"999", "オープン"}});
}

} // namespace

QString bandCode(const QString& classCode)
{
    static const char* const codes[] = {"005", "009", "015"};
    const auto band = bandOf(classCode);
    return band ? QString::fromLatin1(codes[band->band]) : classCode;
}

int bandCode(int classCode)
{
    static constexpr int codes[] = {5, 9, 15};
    const auto band = bandOf(classCode);
    return band ? codes[band->band] : classCode;
}

QString classCodeOfAmount(int amount, era::DateKey date)
{
    static const char* const codes[] = {"005", "009", "015"};
    const BandNames& names = namesAt(date);
    for (int b = 0; b < 3; ++b)
        if (names.amount[b] == amount)
            return QString::fromLatin1(codes[b]);
    if (amount >= 100 && amount <= 9900 && amount % 100 == 0)
        return QString::number(800 + amount / 100);
    // An amount no code holds: the band it lies in.
    return QString::fromLatin1(codes[amount <= 500 ? 0 : amount <= 1000 ? 1 : 2]);
}

QString conditionClassText(const QString& code, era::DateKey date)
{
    if (const auto band = bandOf(code)) {
        QString t = bandText(*band, BandForm::Long, date);
        if (t.endsWith(u"万以下")) {
            t.chop(2);
            t += u'下';
        }
        return t;
    }
    return lookup(code, {{"701", "新馬"}, {"702", "未出走"}, {"703", "未勝利"}, {"999", "オープン"}});
}

bool isTwoDigitCode(const QString& code)
{
    return code.size() == 2 && code[0] >= u'0' && code[0] <= u'9' && code[1] >= u'0' && code[1] <= u'9';
}

Surface surfaceOf(const QString& track)
{
    return isTwoDigitCode(track) ? surfaceOf(track.toInt()) : Surface::Other;
}

Surface surfaceOf(int track)
{
    if (track >= 11 && track <= 22)
        return Surface::Turf;
    if (track == 23 || track == 24)
        return Surface::Dirt;
    return Surface::Other;
}

QString categoryText(const QString& c, Wording w, era::DateKey date)
{
    const bool board = w == Wording::Board;
    if (era::countsFromZero(era::yearOf(date))) {
        if (c == u"11") return board ? u"2歳"_s : u"２歳"_s;
        if (c == u"12") return board ? u"3歳"_s : u"３歳"_s;
        if (c == u"13") return board ? u"3歳以上"_s : u"３歳以上"_s;
        if (c == u"14") return board ? u"4歳以上"_s : u"４歳以上"_s;
    } else {
        if (c == u"11") return board ? u"3歳指定"_s : u"３歳指定"_s;
        if (c == u"12") return board ? u"4歳指定"_s : u"４歳指定"_s;
        if (c == u"13") return board ? u"4歳以上"_s : u"４歳以上"_s;
        if (c == u"14") return board ? u"5歳以上"_s : u"５歳以上"_s;
    }
    if (inRange(c, "18", "19")) return board ? u"　障害 "_s : u"　障害"_s;
    if (c.trimmed().isEmpty()) return {}; // none filed (a CSV without a condition)
    return board ? u" アラブ"_s : u"　アラブ"_s;
}

std::optional<Field> classFieldFor(const QString& category)
{
    if (category == u"11") return card::Class11;
    if (category == u"12" || category == u"13") return card::Class1213;
    if (category == u"14") return card::Class14;
    return std::nullopt;
}

QString classText(const QString& category, const QString& code, Wording w, era::DateKey date)
{
    const auto field = classFieldFor(category);
    if (!field)
        return {};
    const bool at87 = field->pos == card::Class11.pos;
    const bool at93 = field->pos == card::Class14.pos;
    if (const auto band = bandOf(code); band && !(band->band == 2 && at87))
        return bandText(*band, w == Wording::Results ? BandForm::FullWidth : BandForm::Long, date);
    if (code == u"701" && !at93) return u"新馬"_s;
    if (code == u"702" && !at93) return u"未出走"_s;
    if (code == u"703" && !at93) return u"未勝利"_s;
    if (code == u"999") return u"オープン"_s;
    return {};
}

QString weightRuleText(const QString& code, Wording w)
{
    if (code == u"1") return w == Wording::Board ? u"ﾊﾝﾃﾞ"_s : u"ハンデ"_s;
    return lookup(code, {{"2", "別定"}, {"3", "馬齢"}, {"4", "定量"}});
}

QString trackText(const QString& t, Wording w)
{
    const char* left[] = {"芝左", "芝  左", " 芝   左"};
    const char* right[] = {"芝右", "芝  右", " 芝   右"};
    const char* dirtLeft[] = {"ダ左", "ﾀﾞｰﾄ左", "ダート左"};
    const char* dirtRight[] = {"ダ右", "ﾀﾞｰﾄ右", "ダート右"};
    const int i = static_cast<int>(w);
    if (inRange(t, "11", "16")) return u8(left[i]);
    if (inRange(t, "17", "22")) return u8(right[i]);
    if (t == u"23") return u8(dirtLeft[i]);
    if (t == u"24") return u8(dirtRight[i]);
    return {};
}

QString distanceText(const QString& field, QChar unit) { return field.trimmed().isEmpty() ? QString() : field + unit; }

QString sexText(const QString& code) { return lookup(code, {{"1", "牡"}, {"2", "牝"}, {"3", "騙"}}, "  "); }

namespace {
const char* const CoatShort[] = {"栗毛", "栃栗", "鹿毛", "黒鹿", "青鹿", "青毛", "芦毛", "栗粕", "鹿粕", "青粕", "白毛"};
const char* const CoatLong[] = {"栗毛", "栃栗毛", "鹿毛", "黒鹿毛", "青鹿毛", "青毛", "芦毛", "栗粕毛", "鹿粕毛", "青粕毛", "白毛"};
} // namespace

QString coatShort(std::optional<int> code)
{
    if (code && *code >= 1 && *code <= 11)
        return u8(CoatShort[*code - 1]);
    return {};
}

QString coatLong(const QString& code)
{
    for (int i = 1; i <= 11; ++i)
        if (code == QString::number(i).rightJustified(2, u'0'))
            return u8(CoatLong[i - 1]);
    return {};
}

QString weatherText(const QString& c)
{
    return lookup(c, {{"1", "晴"}, {"2", "曇"}, {"3", "雨"}, {"4", "小雨"}, {"5", "雪"}, {"6", "小雪"}});
}

QString goingText(const QString& c) { return lookup(c, {{"1", "良"}, {"2", "稍重"}, {"3", "重"}, {"4", "不良"}}); }
QString goingShort(const QString& c) { return lookup(c, {{"1", "良"}, {"2", "梢"}, {"3", "重"}, {"4", "不"}}); }

QString horseClassText(const QString& classCode, const QString& track, era::DateKey date)
{
    if (surfaceOf(track) == Surface::Other && !track.trimmed().isEmpty())
        return u"障害"_s;
    return shortClassText(classCode, date);
}

QString horseGradeText(const QString& g)
{
    return lookup(g, {{"A", "Ｇ１"}, {"B", "Ｇ２"}, {"C", "Ｇ３"}, {"D", "ＯＰ"}, {"E", "特別"}}, "平場");
}

QString pastRunClassText(const QString& classCode, const QString& grade, era::DateKey date)
{
    if (classCode == u"999")
        return lookup(grade, {{"A", "Ｇ１"}, {"B", "Ｇ２"}, {"C", "Ｇ３"}, {"D", "オープン"}, {"E", "特別競争"},
                              {"F", "一般競争"}},
                      "オープン");
    return shortClassText(classCode, date);
}

QString pastRunTrackText(const QString& t)
{
    const QString s = trackText(t, Wording::Card);
    return s.isEmpty() && !t.trimmed().isEmpty() ? u"障害"_s : s;
}

QString winGradeText(const QString& g)
{
    return lookup(g, {{"A", "Ｇ１"}, {"B", "Ｇ２"}, {"C", "Ｇ３"}, {"D", "ＯＰ"}, {"E", "特別"}, {"_", "一般"}});
}

QString affiliationText(const QString& kind)
{
    return lookup(kind, {{"0", "－"}, {"1", "関東"}, {"2", "関西"}, {"3", "招待"}});
}

} // namespace ts
