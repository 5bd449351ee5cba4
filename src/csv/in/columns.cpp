#include "csv/in/columns.h"

#include "platform/text.h"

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
    {Col::CourseName, "競馬場名|場名|競馬場"},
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
    {Col::Surface, "芝・ダート区分|芝・ダート"},
    {Col::Direction, "右左回り・直線区分|右左"},
    {Col::Course, "コース"},
    {Col::Distance, "距離(m)|距離"},
    {Col::Weather, "天候"},
    {Col::Going, "馬場状態1|馬場状態|馬場"},
    {Col::Place, "着順"},
    {Col::PlaceNote, "着順注記"},
    {Col::Frame, "枠番|枠"},
    {Col::Number, "馬番"},
    {Col::HorseName, "馬名"},
    {Col::HorseId, "horse_id|馬ID"},
    {Col::Sex, "性別|性"},
    {Col::Age, "馬齢|年齢"},
    {Col::SexAge, "性齢"},
    {Col::Weight, "斤量"},
    {Col::Jockey, "騎手"},
    {Col::Trainer, "調教師|厩舎"},
    {Col::Time, "タイム"},
    {Col::Corner1, "1コーナー"},
    {Col::Corner2, "2コーナー"},
    {Col::Corner3, "3コーナー"},
    {Col::Corner4, "4コーナー"},
    {Col::Passing, "通過|コーナー通過順"},
    {Col::Last3F, "上り|上がり|後3F"},
    {Col::WinOdds, "単勝|単勝オッズ|オッズ"},
    {Col::Popularity, "人気"},
    {Col::BodyWeight, "馬体重"},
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
    // The trainer's affiliation in a column of its own (東 西 外 地), as the public dataset gives it.
    {Col::Affiliation, "東西・外国・地方区分"},
};

// Header cells compare without surrounding blanks, full-width letters and digits as half-width,
// letters in either case.
QString normal(const QString& header)
{
    QString h = header.trimmed();
    for (QChar& c : h) {
        const char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E)
            c = QChar(char16_t(u - 0xFEE0));
    }
    return h.toLower();
}

} // namespace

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
    return std::nullopt;
}

std::optional<Recognised> recognise(const QStringList& header, QString* problem)
{
    QStringList cells;
    for (const QString& h : header)
        cells << normal(h);
    const auto find = [&](const QStringList& names) {
        for (const QString& n : names) {
            const int i = int(cells.indexOf(normal(n)));
            if (i >= 0)
                return i;
        }
        return -1;
    };

    Recognised r{};
    r.payouts.raceId = find(headerNames(Col::RaceId));
    // Wide payouts: 単勝1_馬番, 複勝3_オッズ, 枠連2_組合せ1, ...
    static const QRegularExpression wide(u"^(単勝|複勝|枠連|馬連)(\\d+)_(馬番|オッズ|払戻金?|組合せ(\\d))$"_s);
    for (int i = 0; i < cells.size(); ++i) {
        const auto m = wide.match(header[i].trimmed());
        if (!m.hasMatch())
            continue;
        const Pool pool = *poolOf(m.captured(1));
        const QString what = m.captured(3);
        const int part = what == u"馬番" ? 1 : what.startsWith(u"組合せ") ? m.captured(4).toInt() : 0;
        if (part > 2)
            continue;
        r.payouts.wide.push_back({pool, m.captured(2).toInt(), part, i});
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

    for (const Names& n : Table)
        r.results.at[std::size_t(n.col)] = find(u8(n.names).split(u'|'));
    const auto has = [&](Col c) { return r.results[c] >= 0; };
    if (!has(Col::Number) || !has(Col::HorseName)) {
        *problem = u"見出しの行に 馬番 と 馬名 の列 (成績) も、単勝1_馬番 や 券種・払戻金 の列 (払戻) もありません"_s;
        return std::nullopt;
    }
    if (!has(Col::Date)) {
        *problem = u"成績のファイルに 日付 (レース日付) の列がありません"_s;
        return std::nullopt;
    }
    if (!has(Col::RaceId) && !((has(Col::CourseCode) || has(Col::CourseName)) && (has(Col::Kaisai) || (has(Col::Kai) && has(Col::Nithi))) && has(Col::RaceNo))) {
        *problem = u"成績のファイルに レースID の列も、競馬場・開催回数・開催日数・レース番号 の列もありません"_s;
        return std::nullopt;
    }
    r.kind = FileKind::Results;
    return r;
}

} // namespace ts::csvin
