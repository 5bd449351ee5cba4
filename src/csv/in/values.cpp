#include "csv/in/values.h"

#include "datastore/racecourse.h"
#include "platform/text.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace ts::csvin {

bool isMissing(const QString& cell)
{
    const QStringView c = QStringView(cell).trimmed();
    return c.isEmpty() || c == u"**" || c == u"NaN" || c == u"nan" || c == u"-" || c == u"---" || c == u"－";
}

QString narrow(const QString& cell)
{
    QString s = cell.trimmed();
    for (QChar& c : s) {
        const char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E)
            c = QChar(char16_t(u - 0xFEE0));
        else if (u == 0x3000)
            c = u' ';
        else if (u == 0x2212)
            c = u'-';
    }
    return s.trimmed();
}

std::optional<int> wholeNumber(const QString& cell)
{
    // Most cells are a few plain digits: read them as they are.
    const QStringView digits = QStringView(cell).trimmed();
    if (!digits.isEmpty() && digits.size() <= 9
        && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        int v = 0;
        for (const QChar c : digits)
            v = v * 10 + (c.unicode() - u'0');
        return v;
    }
    if (isMissing(cell))
        return std::nullopt;
    QString s = narrow(cell);
    if (s.startsWith(u'+'))
        s.remove(0, 1);
    bool ok = false;
    const int v = s.toInt(&ok);
    if (!ok) {
        // "55.0" and the like: a whole number written with a zero fraction.
        const double d = s.toDouble(&ok);
        // The range first: converting inf or 1e308 to an integer is undefined.
        if (!ok || !(d >= -1e9 && d <= 1e9) || d != std::floor(d))
            return std::nullopt;
        return int(d);
    }
    return v;
}

namespace {

// Digits from `i` on as a number (at most `most` of them, at least one); `i` moves past them.
std::optional<int> digitsAt(QStringView s, qsizetype& i, int most)
{
    int v = 0, n = 0;
    while (i < s.size() && n < most && s[i] >= u'0' && s[i] <= u'9') {
        v = v * 10 + (s[i].unicode() - u'0');
        ++i;
        ++n;
    }
    return n > 0 ? std::optional(v) : std::nullopt;
}

} // namespace

std::optional<int> tenths(const QString& cell)
{
    if (isMissing(cell))
        return std::nullopt;
    // "55", "55.0", "55.5", "55.55" (the hundredths dropped).
    const QString s = narrow(cell);
    qsizetype i = 0;
    const auto whole = digitsAt(s, i, 3);
    if (!whole)
        return std::nullopt;
    int tenth = 0;
    if (i < s.size() && s[i] == u'.') {
        ++i;
        const qsizetype at = i;
        const auto fraction = digitsAt(s, i, 9);
        if (!fraction)
            return std::nullopt;
        tenth = s[at].unicode() - u'0';
    }
    return i == s.size() ? std::optional(*whole * 10 + tenth) : std::nullopt;
}

std::optional<int> date(const QString& cell, std::optional<int> year)
{
    if (isMissing(cell))
        return std::nullopt;
    static const QRegularExpression full(u"^(\\d{4})\\s*[-/年.]\\s*(\\d{1,2})\\s*[-/月.]\\s*(\\d{1,2})\\s*日?(?:\\s*\\(.\\))?(?:[ T].*)?$"_s);
    static const QRegularExpression compact(u"^(\\d{4})(\\d{2})(\\d{2})$"_s);
    static const QRegularExpression monthDay(u"^(\\d{1,2})\\s*月\\s*(\\d{1,2})\\s*日(?:\\s*\\(.\\))?$"_s);
    const QString s = narrow(cell);
    int y = 0, m = 0, d = 0;
    if (auto f = full.match(s); f.hasMatch()) {
        y = f.captured(1).toInt(), m = f.captured(2).toInt(), d = f.captured(3).toInt();
    } else if (auto c = compact.match(s); c.hasMatch()) {
        y = c.captured(1).toInt(), m = c.captured(2).toInt(), d = c.captured(3).toInt();
    } else if (auto md = monthDay.match(s); md.hasMatch() && year) {
        y = *year, m = md.captured(1).toInt(), d = md.captured(2).toInt();
    } else {
        return std::nullopt;
    }
    // A day the calendar does not have (2018-02-31, 2019-02-29) is no date.
    if (!QDate(y, m, d).isValid())
        return std::nullopt;
    return y * 10000 + m * 100 + d;
}

std::optional<int> racecourse(const QString& cell)
{
    if (isMissing(cell))
        return std::nullopt;
    const QString s = narrow(cell);
    if (const auto n = wholeNumber(s))
        return *n >= 1 && *n <= 10 ? n : std::nullopt;
    for (std::size_t i = 0; i < racecourses().size(); ++i)
        if (s == u8(racecourses()[i].name))
            return int(i) + 1;
    return std::nullopt;
}

std::optional<Kaisai> kaisai(const QString& cell)
{
    static const QRegularExpression form(u"^(\\d+)\\s*回\\s*(\\S+?)\\s*(\\d+)\\s*日目?$"_s);
    const auto m = form.match(narrow(cell));
    if (!m.hasMatch())
        return std::nullopt;
    const auto course = racecourse(m.captured(2));
    if (!course)
        return std::nullopt;
    return Kaisai{m.captured(1).toInt(), *course, m.captured(3).toInt()};
}

std::optional<int> raceTime(const QString& cell)
{
    if (isMissing(cell))
        return std::nullopt;
    // "1:34.5" (also "1.34.5"), or seconds "94.5".
    const QString s = narrow(cell);
    qsizetype i = 0;
    const auto first = digitsAt(s, i, 3);
    if (!first || i >= s.size() || (s[i] != u':' && s[i] != u'.'))
        return std::nullopt;
    const QChar sep = s[i++];
    const qsizetype at = i;
    const auto second = digitsAt(s, i, 2);
    if (!second)
        return std::nullopt;
    if (i == s.size()) // seconds and tenths
        return sep == u'.' && i - at == 1 ? std::optional(*first * 10 + *second) : std::nullopt;
    if (i - at != 2 || (s[i] != u'.' && s[i] != u':'))
        return std::nullopt;
    ++i;
    const auto tenth = digitsAt(s, i, 1);
    if (!tenth || i != s.size() || *first > 9)
        return std::nullopt;
    return *first * 600 + *second * 10 + *tenth;
}

bool notWeighed(const QString& cell) { return cell.trimmed() == u"計不"; }

std::optional<int> bodyWeight(const QString& cell)
{
    if (isMissing(cell) || notWeighed(cell))
        return std::nullopt;
    static const QRegularExpression form(u"^(\\d{2,3})\\s*(?:\\(\\s*[-+]?\\d*\\s*\\))?$"_s);
    const auto m = form.match(narrow(cell));
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toInt();
}

std::optional<std::array<int, 4>> passing(const QString& cell)
{
    if (isMissing(cell))
        return std::nullopt;
    const QStringList parts = narrow(cell).split(u'-');
    if (parts.size() > 4)
        return std::nullopt;
    std::array<int, 4> out{};
    const int offset = 4 - int(parts.size());
    for (int i = 0; i < parts.size(); ++i) {
        const auto n = wholeNumber(parts[i]);
        if (!n || *n < 0 || *n > 99)
            return std::nullopt;
        out[std::size_t(offset + i)] = *n;
    }
    return out;
}

std::optional<int> place(const QString& cell)
{
    if (isMissing(cell))
        return std::nullopt;
    QString s = narrow(cell);
    s.remove(u"(降)"_s).remove(u"(再)"_s).remove(u"降"_s).remove(u"再"_s).remove(u"同着"_s);
    s = s.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    for (const char* none : {"中", "取", "除", "失", "止", "消"})
        if (s.contains(u8(none)))
            return 0;
    const auto n = wholeNumber(s);
    if (!n || *n < 1 || *n > 18)
        return std::nullopt;
    return n;
}

std::optional<int> sex(const QString& cell)
{
    const QString s = cell.trimmed();
    if (s.startsWith(u"牡")) return 1;
    if (s.startsWith(u"牝")) return 2;
    if (s.startsWith(u"セ") || s.startsWith(u"騸") || s.startsWith(u"騙") || s.startsWith(u"ｾ")) return 3;
    return std::nullopt;
}

std::optional<std::pair<int, int>> sexAge(const QString& cell)
{
    const QString s = narrow(cell);
    const auto code = sex(s);
    const auto age = wholeNumber(s.mid(1));
    if (!code || !age)
        return std::nullopt;
    return std::pair{*code, *age};
}

namespace {

std::optional<int> indexIn(const QString& cell, std::initializer_list<const char*> names)
{
    const QString s = cell.trimmed();
    int i = 0;
    for (const char* n : names) {
        ++i;
        if (s == u8(n))
            return i;
    }
    return std::nullopt;
}

} // namespace

std::optional<int> weather(const QString& cell) { return indexIn(cell, {"晴", "曇", "雨", "小雨", "雪", "小雪"}); }

std::optional<int> going(const QString& cell)
{
    const QString s = cell.trimmed();
    if (s == u"稍") return 2;
    if (s == u"不") return 4;
    return indexIn(s, {"良", "稍重", "重", "不良"});
}

std::optional<SurfaceKind> surface(const QString& cell)
{
    const QString s = cell.trimmed();
    if (s.startsWith(u"障")) return SurfaceKind::Jump;
    if (s.startsWith(u"芝")) return SurfaceKind::Turf;
    if (s.startsWith(u"ダ") || s.startsWith(u"ﾀﾞ")) return SurfaceKind::Dirt;
    return std::nullopt;
}

std::optional<Direction> direction(const QString& cell)
{
    const QString s = cell.trimmed();
    if (s.contains(u"直")) return Direction::Straight;
    if (s.contains(u"右")) return Direction::Right;
    if (s.contains(u"左")) return Direction::Left;
    return std::nullopt;
}

CourseText courseText(const QString& cell)
{
    CourseText c;
    const QString s = narrow(cell);
    c.surface = surface(s);
    c.direction = direction(s);
    static const QRegularExpression metres(u"(\\d{3,4})"_s);
    if (const auto m = metres.match(s); m.hasMatch())
        c.distance = m.captured(1).toInt();
    return c;
}

Condition condition(const QString& cell)
{
    Condition c;
    const QString s = narrow(cell);
    c.arab = s.contains(u"アラ");
    c.jump = s.contains(u"障害");
    static const QRegularExpression age(u"(\\d)\\s*歳(以上)?"_s);
    if (const auto m = age.match(s); m.hasMatch()) {
        c.age = m.captured(1).toInt();
        c.andOlder = !m.captured(2).isEmpty();
    }
    // The class: the newer names first, the money classes by their amount.
    static const QRegularExpression money(u"(\\d{3,4})\\s*万"_s);
    if (s.contains(u"新馬"))
        c.classCode = 701;
    else if (s.contains(u"未出走"))
        c.classCode = 702;
    else if (s.contains(u"未勝利"))
        c.classCode = 703;
    else if (s.contains(u"1勝"))
        c.classCode = 5;
    else if (s.contains(u"2勝"))
        c.classCode = 9;
    else if (s.contains(u"3勝"))
        c.classCode = 15;
    else if (s.contains(u"オープン") || s.contains(u"OP") || s.contains(u"重賞") || s.contains(u"リステッド"))
        c.classCode = 999;
    else if (const auto m = money.match(s); m.hasMatch()) {
        const int amount = m.captured(1).toInt();
        c.classCode = amount <= 500 ? 5 : amount <= 1000 ? 9 : 15;
        c.amount = amount;
    }
    c.weightRule = weightRule(s);
    return c;
}

std::optional<QChar> grade(const QString& cell)
{
    if (isMissing(cell))
        return std::nullopt;
    QString s = narrow(cell).toUpper();
    s.remove(u'(').remove(u')').remove(u"JPN"_s).remove(u' ');
    if (s == u"G1" || s == u"GI" || s == u"1") return QChar(u'A');
    if (s == u"G2" || s == u"GII" || s == u"2") return QChar(u'B');
    if (s == u"G3" || s == u"GIII" || s == u"3") return QChar(u'C');
    if (s == u"L" || s == u"LISTED" || s == u"OP") return QChar(u'L');
    if (s == u"G") return QChar(u'C'); // an old "重賞" mark without its level
    return std::nullopt;
}

std::optional<int> weightRule(const QString& cell)
{
    const QString s = cell;
    if (s.contains(u"ハンデ") || s.contains(u"ﾊﾝﾃﾞ")) return 1;
    if (s.contains(u"別定")) return 2;
    if (s.contains(u"馬齢")) return 3;
    if (s.contains(u"定量")) return 4;
    return std::nullopt;
}

Person person(const QString& cell)
{
    Person p;
    QString s = cell.trimmed();
    struct Mark {
        const char* text;
        int kind;
    };
    static const Mark marks[] = {{"[東]", 1}, {"[西]", 2}, {"(東)", 1}, {"(西)", 2}, {"(美浦)", 1}, {"(栗東)", 2},
                                 {"[美]", 1}, {"[栗]", 2}, {"(美)", 1}, {"(栗)", 2}, {"[地]", 3}, {"[外]", 3},
                                 {"(地)", 3}, {"(外)", 3}, {"[招]", 3}, {"美浦", 1}, {"栗東", 2}};
    for (const Mark& m : marks) {
        const QString t = u8(m.text);
        if (s.startsWith(t)) {
            p.kind = m.kind;
            s = s.mid(t.size());
            break;
        }
    }
    // Allowance marks of apprentices and women riders are not part of the name.
    while (!s.isEmpty() && QStringView(u"▲△☆◇★□").contains(s.front()))
        s.remove(0, 1);
    p.name = s.trimmed();
    return p;
}

std::optional<int> affiliation(const QString& cell)
{
    const QString s = narrow(cell);
    for (const char* east : {"東", "美浦", "美", "関東"})
        if (s == u8(east))
            return 1;
    for (const char* west : {"西", "栗東", "栗", "関西"})
        if (s == u8(west))
            return 2;
    for (const char* other : {"外", "地", "外国", "地方"})
        if (s == u8(other))
            return 3;
    return std::nullopt;
}

std::optional<int> coat(const QString& cell)
{
    return indexIn(cell, {"栗毛", "栃栗毛", "鹿毛", "黒鹿毛", "青鹿毛", "青毛", "芦毛", "栗粕毛", "鹿粕毛", "青粕毛", "白毛"});
}

} // namespace ts::csvin
