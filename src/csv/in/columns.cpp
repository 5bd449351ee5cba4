#include "csv/in/columns.h"

#include "csv/in/columnmap.h"
#include "platform/text.h"

#include <QHash>

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace ts::csvin {

namespace {

struct Names {
    Col col;
    const char* names; // '|' between the names a column may have
};

constexpr Names Table[] = {
    {Col::RaceId, "レースID|race_id|raceid"},
    {Col::Date, "レース日付|日付|date|年月日"},
    {Col::CourseCode, "競馬場コード|場コード"},
    {Col::CourseName, "競馬場名|場名|競馬場|racecourse"},
    {Col::Kai, "開催回数|回"},
    {Col::Nithi, "開催日数|日目"},
    {Col::RaceNo, "レース番号|R|レース"},
    {Col::Kaisai, "開催"},
    {Col::RaceName, "レース名"},
    {Col::Condition, "競争条件|競走条件"},
    {Col::ClassText, "クラス"},
    {Col::Grade, "リステッド・重賞競走|グレード"},
    {Col::Handicap, "レース記号/(ハンデ)"},
    {Col::Allowance, "レース記号/(別定)"},
    {Col::AgeWeight, "レース記号/(馬齢)"},
    {Col::FixedWeight, "レース記号/(定量)"},
    {Col::WeightRule, "重量|重量種別"},
    {Col::Surface, "芝・ダート区分|芝・ダート|surface"},
    {Col::Direction, "右左回り・直線区分|右左"},
    {Col::Course, "コース"},
    {Col::Distance, "距離(m)|距離|distance"},
    {Col::Weather, "天候|weather"},
    {Col::Going, "馬場状態1|馬場状態|馬場|going"},
    {Col::Place, "着順|rank|finish_position"},
    {Col::PlaceNote, "着順注記"},
    {Col::Frame, "枠番|枠|frame|waku"},
    {Col::Number, "馬番|horse_num|umaban"},
    {Col::HorseName, "馬名|horse_name"},
    {Col::HorseId, "horse_id|馬ID"},
    {Col::Sex, "性別|性"},
    {Col::Age, "馬齢|年齢"},
    {Col::SexAge, "性齢|sex_age"},
    {Col::Weight, "斤量"},
    {Col::Jockey, "騎手|jockey"},
    {Col::Trainer, "調教師|厩舎|trainer"},
    {Col::Time, "タイム|time"},
    {Col::Corner1, "1コーナー"},
    {Col::Corner2, "2コーナー"},
    {Col::Corner3, "3コーナー"},
    {Col::Corner4, "4コーナー"},
    {Col::Passing, "通過|コーナー通過順"},
    {Col::Last3F, "上り|上がり|後3F"},
    {Col::WinOdds, "単勝|単勝オッズ|オッズ|odds"},
    {Col::Popularity, "人気|popularity"},
    {Col::BodyWeight, "馬体重|body_weight"},
    {Col::BodyWeightChange, "場体重増減|馬体重増減|増減"},
    {Col::Owner, "馬主"},
    {Col::Coat, "毛色"},
    {Col::Sire, "父|父馬"},
    {Col::Dam, "母|母馬"},
    {Col::DamSire, "母父"},
    {Col::DamDam, "母母"},
    {Col::Birth, "生年月日|生年"},
    {Col::FieldSize, "頭数"},
    {Col::OtherHorse, "相手馬"},
    {Col::WinnerTime, "勝ちタイム"},
    {Col::PastOnly, "過去走のみ"},
    // The codes as the files hold them, where a file gives them (the export does).
    {Col::CategoryCode, "種別コード"},
    {Col::ClassCode, "条件コード"},
    {Col::TrackCode, "トラックコード"},
    {Col::GradeCode, "グレードコード"},
    {Col::Edition, "回次"},
    {Col::JockeyCode, "騎手コード"},
    {Col::TrainerCode, "調教師コード"},
    {Col::RunJockey, "過去走騎手"},
    {Col::StartTime, "発走時刻|発走"},
    // The trainer's affiliation in a column of its own (東 西 外 地), as the public dataset gives it.
    {Col::Affiliation, "東西・外国・地方区分"},
};

// Every name of the table by its key.
const QHash<QString, Col>& fieldsByKey()
{
    static const QHash<QString, Col> byKey = [] {
        QHash<QString, Col> h;
        for (const Names& n : Table)
            for (const QString& name : u8(n.names).split(u'|'))
                h.insert(headerKey(name), n.col);
        return h;
    }();
    return byKey;
}

} // namespace

QString headerKey(const QString& header)
{
    const QString folded = header.normalized(QString::NormalizationForm_KC);
    QString key;
    key.reserve(folded.size());
    for (QChar c : folded)
        if (!c.isSpace())
            key += c;
    return key.toLower();
}

std::optional<Col> fieldOf(const QString& header)
{
    const auto it = fieldsByKey().constFind(headerKey(header));
    return it == fieldsByKey().constEnd() ? std::nullopt : std::optional(*it);
}

QStringList headerNames(Col c)
{
    for (const Names& n : Table)
        if (n.col == c)
            return u8(n.names).split(u'|');
    return {};
}

std::optional<Pool> poolOf(const QString& name)
{
    const QString n = name.trimmed();
    if (n == u"単勝") return Pool::Win;
    if (n == u"複勝") return Pool::Place;
    if (n == u"枠連") return Pool::Bracket;
    if (n == u"馬連") return Pool::Quinella;
    if (n == u"ワイド") return Pool::Wide;
    if (n == u"馬単") return Pool::Exacta;
    if (n == u"3連複" || n == u"３連複" || n == u"三連複") return Pool::Trio;
    if (n == u"3連単" || n == u"３連単" || n == u"三連単") return Pool::Trifecta;
    return std::nullopt;
}

int numbersOf(Pool p)
{
    switch (p) {
    case Pool::Win: case Pool::Place: return 1;
    case Pool::Trio: case Pool::Trifecta: return 3;
    default: return 2;
    }
}

std::optional<Recognised> recognise(const QStringList& fileHeader, QString* problem, const ColumnMap* map)
{
    Recognised r{};
    r.header = fileHeader;
    if (map)
        map->apply(&r.header, &r.constants, &r.notes);
    QStringList cells;
    for (const QString& h : r.header)
        cells << headerKey(h);
    const auto find = [&](const QStringList& names) {
        for (const QString& n : names) {
            const int i = int(cells.indexOf(headerKey(n)));
            if (i >= 0)
                return i;
        }
        return -1;
    };

    r.payouts.raceId = find(headerNames(Col::RaceId));
    // Wide payouts: 単勝1_馬番, 複勝3_オッズ, 枠連2_組合せ1, ...
    for (int i = 0; i < cells.size(); ++i) {
        const auto w = wideField(r.header[i]);
        if (w)
            r.payouts.wide.push_back({w->pool, w->entry, w->part, i});
    }
    r.payouts.kind = find({u"券種"_s});
    r.payouts.numbers = find({u"組番"_s, u"馬番"_s});
    r.payouts.yen = find({u"払戻金"_s, u"払戻"_s});
    if (!r.payouts.wide.empty() || (r.payouts.kind >= 0 && r.payouts.yen >= 0)) {
        r.kind = r.payouts.wide.empty() ? FileKind::PayoutsLong : FileKind::PayoutsWide;
        if (r.payouts.raceId < 0) {
            *problem = u"払戻のファイルに レースID の列がありません"_s;
            return std::nullopt;
        }
        if (r.kind == FileKind::PayoutsLong && r.payouts.numbers < 0) {
            *problem = u"払戻のファイルに 組番 の列がありません"_s;
            return std::nullopt;
        }
        return r;
    }

    // Every column of a field: the first is read, the others must agree with it.
    for (int i = 0; i < cells.size(); ++i) {
        const auto it = fieldsByKey().constFind(cells[i]);
        if (it == fieldsByKey().constEnd())
            continue;
        int& at = r.results.at[std::size_t(*it)];
        if (at < 0)
            at = i;
        else
            r.results.also.push_back({*it, i});
    }
    const auto has = [&](Col c) { return r.results[c] >= 0; };
    const bool placed = has(Col::RaceId) || has(Col::Date) || has(Col::CourseCode) || has(Col::CourseName) || has(Col::Kaisai)
                     || has(Col::RaceNo);
    if (has(Col::Number) && has(Col::HorseName)) {
        r.kind = FileKind::Results;
    } else if (has(Col::Number) && has(Col::RaceId) && (has(Col::WinOdds) || has(Col::Popularity) || has(Col::Place))) {
        r.kind = FileKind::Odds;
    } else if (has(Col::RaceId) && !has(Col::Number) && !has(Col::HorseName)) {
        r.kind = FileKind::Races;
    } else {
        *problem = has(Col::Number) && !placed
                       ? u"見出しの行に 馬番 はありますが、馬名 の列 (成績) も レースID の列 (オッズ) もありません"_s
                       : u"見出しの行に 馬番 と 馬名 の列 (成績)、レースID と 馬番・単勝 の列 (オッズ)、レースID だけの列 (レース)、"
                         "単勝1_馬番 や 券種・払戻金 の列 (払戻) のどれもありません。ほかの名前の列は --map で指定できます"_s;
        return std::nullopt;
    }
    if (!placed) {
        *problem = u"成績のファイルに レースID の列も、日付・競馬場・レース番号 の列もありません (--map の 日付 := … でも与えられます)"_s;
        return std::nullopt;
    }
    return r;
}

QStringList fieldsOfColumns(const QStringList& fileHeader, const ColumnMap* map)
{
    QStringList header = fileHeader, constants, notes;
    if (map)
        map->apply(&header, &constants, &notes);
    QStringList out;
    for (int i = 0; i < fileHeader.size(); ++i) {
        const QString& h = header[i];
        if (const auto c = fieldOf(h))
            out << headerNames(*c).constFirst();
        else if (wideField(h))
            out << h;
        else if (const QString k = headerKey(h); k == u"券種" || k == u"組番" || k == u"払戻金" || k == u"払戻")
            out << h;
        else
            out << QString();
    }
    return out;
}

std::optional<WideField> wideField(const QString& header)
{
    static const QRegularExpression wide(u"^(単勝|複勝|枠連|馬連|ワイド|馬単|3連複|三連複|3連単|三連単)(\\d+)_(馬番|オッズ|払戻金?|組合せ(\\d))$"_s);
    const auto m = wide.match(headerKey(header));
    if (!m.hasMatch())
        return std::nullopt;
    const QString what = m.captured(3);
    const int part = what == u"馬番" ? 1 : what.startsWith(u"組合せ") ? m.captured(4).toInt() : 0;
    const Pool pool = *poolOf(m.captured(1));
    if (part > numbersOf(pool))
        return std::nullopt;
    return WideField{pool, m.captured(2).toInt(), part};
}

} // namespace ts::csvin
