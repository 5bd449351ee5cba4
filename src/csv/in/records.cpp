#include "csv/in/records.h"

#include "datastore/era.h"
#include "csv/in/values.h"
#include "platform/text.h"

#include <QRegularExpression>

#include <map>

using namespace Qt::StringLiterals;

namespace ts::csvin {

QString Problem::where() const
{
    return column > 0 ? u"%1:%2:%3"_s.arg(file).arg(line).arg(column) : u"%1:%2"_s.arg(file).arg(line);
}

QString Problem::shown() const { return where() + u": " + text; }

QString dayKey(const RaceRecord& r)
{
    return u"%1-%2-%3-%4"_s.arg(r.year, 4, 10, QChar(u'0')).arg(r.course, 2, 10, QChar(u'0')).arg(r.kai, 2, 10, QChar(u'0')).arg(r.nithi, 2, 10, QChar(u'0'));
}

namespace {

// Reads the cells of one row, keeping the first problem found.
struct Reader {
    const ResultsColumns& cols;
    const QStringList& cells;
    Problem* problem;
    bool failed = false;

    QString cell(Col c) const
    {
        const int i = cols[c];
        return i >= 0 && i < cells.size() ? cells[i] : QString();
    }
    bool has(Col c) const { return !isMissing(cell(c)); }
    void fail(Col c, const QString& text)
    {
        if (failed)
            return;
        failed = true;
        problem->column = cols[c] + 1;
        problem->text = text;
    }
    // A value that is there must parse; a missing one is none.
    template <typename T>
    std::optional<T> value(Col c, const std::optional<T>& parsed, const char* what)
    {
        if (!has(c))
            return std::nullopt;
        if (!parsed)
            fail(c, u"%1 が読めません: \"%2\""_s.arg(u8(what), cell(c).trimmed()));
        return parsed;
    }
    int number(Col c, const char* what, int lo, int hi)
    {
        const auto v = value(c, wholeNumber(cell(c)), what);
        if (v && (*v < lo || *v > hi)) {
            fail(c, u"%1 が範囲 (%2–%3) の外です: %4"_s.arg(u8(what)).arg(lo).arg(hi).arg(*v));
            return -1;
        }
        return v.value_or(-1);
    }
};

QString text(const QString& cell) { return isMissing(cell) ? QString() : cell.trimmed(); }

QString categoryCode(const Condition& c, int year)
{
    if (c.jump)
        return c.classCode && *c.classCode >= 701 ? u"18"_s : u"19"_s;
    if (c.arab)
        return u"20"_s;
    if (!c.age)
        return u"13"_s;
    // The card's categories count ages as the older era did: from 1 at birth.
    const int oldAge = *c.age + (era::countsFromZero(year) ? 1 : 0);
    if (c.andOlder)
        return oldAge <= 4 ? u"13"_s : u"14"_s;
    return oldAge <= 3 ? u"11"_s : u"12"_s;
}

QString trackCode(std::optional<SurfaceKind> s, std::optional<Direction> d, int course)
{
    if (s == SurfaceKind::Jump)
        return u"51"_s;
    // Without a direction the racecourse's own: 新潟, 東京 and 中京 run left-handed.
    const Direction dir = d.value_or(course == 4 || course == 5 || course == 7 ? Direction::Left : Direction::Right);
    if (s == SurfaceKind::Dirt)
        return dir == Direction::Right ? u"24"_s : u"23"_s;
    return dir == Direction::Right ? u"17"_s : u"11"_s;
}

} // namespace

std::optional<ParsedRow> parseResultsRow(const ResultsColumns& cols, const QStringList& cells, Problem* problem)
{
    Reader r{cols, cells, problem};
    ParsedRow out;
    RaceRecord& race = out.race;
    RunnerRecord& run = out.runner;

    // Where the race stands: its id, else the columns, else 開催.
    if (r.has(Col::RaceId)) {
        static const QRegularExpression id(u"^(\\d{4})(\\d{2})(\\d{2})(\\d{2})(\\d{2})$"_s);
        const auto m = id.match(narrow(r.cell(Col::RaceId)));
        if (!m.hasMatch()) {
            r.fail(Col::RaceId, u"レースID は 12 桁の数字 (年・場・回・日・R) です: \"%1\""_s.arg(r.cell(Col::RaceId).trimmed()));
            return std::nullopt;
        }
        race.year = m.captured(1).toInt();
        race.course = m.captured(2).toInt();
        race.kai = m.captured(3).toInt();
        race.nithi = m.captured(4).toInt();
        race.raceNo = m.captured(5).toInt();
        if (race.course < 1 || race.course > 10) {
            r.fail(Col::RaceId, u"レースID の競馬場 %1 は 01–10 の外です"_s.arg(m.captured(2)));
            return std::nullopt;
        }
    }
    const auto dateValue = r.value(Col::Date, date(r.cell(Col::Date), race.year > 0 ? std::optional(race.year) : std::nullopt), "日付");
    if (!r.has(Col::Date))
        r.fail(Col::Date, u"日付がありません"_s);
    race.date = dateValue.value_or(-1);
    if (race.year < 0 && race.date > 0)
        race.year = race.date / 10000;

    if (r.has(Col::Kaisai) && (race.kai < 0 || race.course < 0)) {
        if (const auto k = r.value(Col::Kaisai, kaisai(r.cell(Col::Kaisai)), "開催")) {
            race.kai = k->kai;
            race.course = k->course;
            race.nithi = k->nithi;
        }
    }
    const bool fromId = r.has(Col::RaceId);
    // A run known only from a horse's record has no race number: its race is told apart below.
    race.pastOnly = r.has(Col::PastOnly) && narrow(r.cell(Col::PastOnly)) != u"0";
    if (race.pastOnly && race.raceNo <= 0)
        race.raceNo = 0;
    if (!fromId) {
        for (Col c : {Col::CourseCode, Col::CourseName}) {
            if (!r.has(c))
                continue;
            const auto course = racecourse(r.cell(c));
            if (!course) {
                r.fail(c, u"競馬場は 01–10 か 札幌 … 小倉 です: \"%1\""_s.arg(r.cell(c).trimmed()));
                return std::nullopt;
            }
            race.course = *course;
        }
        if (r.has(Col::Kai))
            race.kai = r.number(Col::Kai, "開催回数", 1, 99);
        if (r.has(Col::Nithi))
            race.nithi = r.number(Col::Nithi, "開催日数", 1, 99);
        if (r.has(Col::RaceNo))
            race.raceNo = r.number(Col::RaceNo, "レース番号", 1, 12);
    }
    if (!r.failed && (race.course < 1 || race.kai < 1 || race.nithi < 1 || (race.raceNo < 1 && !race.pastOnly))) {
        r.fail(fromId ? Col::RaceId : Col::RaceNo, u"競馬場・開催回数・開催日数・レース番号 が揃いません"_s);
        return std::nullopt;
    }
    if (!r.failed && ((race.raceNo < 1 && !race.pastOnly) || race.raceNo > 12)) {
        r.fail(fromId ? Col::RaceId : Col::RaceNo, u"レース番号 %1 は 1–12 の外です"_s.arg(race.raceNo));
        return std::nullopt;
    }
    if (!r.failed && race.year > 0 && (race.year < 1969 || race.year > 2068)) {
        r.fail(fromId ? Col::RaceId : Col::Date, u"%1 年はファイルの 2 桁の年で表せません"_s.arg(race.year));
        return std::nullopt;
    }
    if (!r.failed && race.date > 0 && race.date / 10000 != race.year) {
        r.fail(Col::Date, u"日付の年 %1 が レースID の年 %2 と違います"_s.arg(race.date / 10000).arg(race.year));
        return std::nullopt;
    }
    race.raceId = u"%1%2%3%4%5"_s.arg(race.year, 4, 10, QChar(u'0')).arg(race.course, 2, 10, QChar(u'0')).arg(race.kai, 2, 10, QChar(u'0'))
                      .arg(race.nithi, 2, 10, QChar(u'0')).arg(race.raceNo, 2, 10, QChar(u'0'));

    race.name = text(r.cell(Col::RaceName));
    const Condition cond = condition(r.cell(Col::Condition) + u' ' + r.cell(Col::ClassText));
    if (r.has(Col::Grade)) {
        if (const auto g = grade(r.cell(Col::Grade)))
            race.grade = *g;
    }
    const bool graded = !race.grade.isEmpty();
    race.classCode = cond.classCode.value_or(graded ? 999 : -1);
    if (graded)
        race.classCode = 999;
    if (r.has(Col::GradeCode)) {
        const QString g = narrow(r.cell(Col::GradeCode)).toUpper();
        if (g.size() != 1 || g[0] < u'A' || g[0] > u'F') {
            r.fail(Col::GradeCode, u"グレードコードは A–F です: \"%1\""_s.arg(r.cell(Col::GradeCode).trimmed()));
            return std::nullopt;
        }
        race.grade = g;
    }
    if (r.has(Col::ClassCode))
        race.classCode = r.number(Col::ClassCode, "条件コード", 0, 999);
    if (r.has(Col::Edition))
        race.edition = r.number(Col::Edition, "回次", 0, 999);
    // The weight rule: a flag column holding any mark, else the text of its own column or the condition's.
    const std::pair<Col, int> flags[] = {{Col::Handicap, 1}, {Col::Allowance, 2}, {Col::AgeWeight, 3}, {Col::FixedWeight, 4}};
    for (const auto& [c, rule] : flags)
        if (race.weightRule < 0 && r.has(c))
            race.weightRule = rule;
    if (race.weightRule < 0)
        race.weightRule = weightRule(r.cell(Col::WeightRule)).value_or(cond.weightRule.value_or(-1));

    CourseText course = courseText(r.cell(Col::Course));
    if (r.has(Col::Surface))
        course.surface = r.value(Col::Surface, surface(r.cell(Col::Surface)), "芝・ダート区分");
    if (r.has(Col::Direction))
        course.direction = direction(r.cell(Col::Direction));
    if (cond.jump)
        course.surface = SurfaceKind::Jump;
    if (r.has(Col::Distance))
        course.distance = r.number(Col::Distance, "距離", 100, 9999);
    race.distance = course.distance.value_or(-1);
    if (course.surface || r.has(Col::Course))
        race.track = trackCode(course.surface, course.direction, race.course);
    // Without a condition the race's ages are not known: no category (and so no class field).
    const bool conditionGiven = r.has(Col::Condition) || r.has(Col::ClassText);
    race.category = race.year > 0 && conditionGiven ? categoryCode(cond, race.year) : QString();
    // Codes as filed, where given, over what the texts say.
    for (const auto& [c, code] : {std::pair{Col::CategoryCode, &race.category}, std::pair{Col::TrackCode, &race.track}}) {
        if (!r.has(c))
            continue;
        const QString v = narrow(r.cell(c));
        if (v.size() != 2 || !v[0].isDigit() || !v[1].isDigit()) {
            r.fail(c, u"コードは 2 桁の数字です: \"%1\""_s.arg(r.cell(c).trimmed()));
            return std::nullopt;
        }
        *code = v;
    }
    if (r.has(Col::Weather))
        race.weather = r.value(Col::Weather, weather(r.cell(Col::Weather)), "天候").value_or(-1);
    if (r.has(Col::Going))
        race.going = r.value(Col::Going, going(r.cell(Col::Going)), "馬場状態").value_or(-1);
    if (r.has(Col::FieldSize))
        race.fieldSize = r.number(Col::FieldSize, "頭数", 1, 18);
    if (race.pastOnly) {
        // The horse's record does not say which race of the day it was: each such run stands as a
        // race of its own, keyed by its horse.
        race.raceId += u"-"_s + (r.has(Col::HorseId) ? narrow(r.cell(Col::HorseId)) : text(r.cell(Col::HorseName)) + u'|' + text(r.cell(Col::Birth)));
    }

    run.raceId = race.raceId;
    if (!r.has(Col::Number)) {
        r.fail(Col::Number, u"馬番がありません"_s);
        return std::nullopt;
    }
    run.uma = r.number(Col::Number, "馬番", 1, 18);
    if (r.has(Col::Frame))
        run.frame = r.number(Col::Frame, "枠番", 1, 8);
    if (r.has(Col::Place))
        run.place = r.value(Col::Place, place(r.cell(Col::Place)), "着順").value_or(-1);
    if (r.has(Col::PlaceNote)) {
        const QString note = r.cell(Col::PlaceNote).trimmed();
        for (const char* none : {"取", "除", "中", "失"})
            if (note.contains(u8(none)))
                run.place = 0;
    }
    run.horseName = text(r.cell(Col::HorseName));
    if (run.horseName.isEmpty())
        r.fail(Col::HorseName, u"馬名がありません"_s);
    if (r.has(Col::SexAge)) {
        if (const auto sa = r.value(Col::SexAge, sexAge(r.cell(Col::SexAge)), "性齢")) {
            run.sex = sa->first;
            run.age = sa->second;
        }
    }
    if (r.has(Col::Sex))
        run.sex = r.value(Col::Sex, sex(r.cell(Col::Sex)), "性別").value_or(-1);
    if (r.has(Col::Age))
        run.age = r.number(Col::Age, "馬齢", 1, 30);
    if (r.has(Col::Birth)) {
        // A birth date, or a year alone.
        if (const auto y = wholeNumber(r.cell(Col::Birth)); y && *y > 1900 && *y < 2100) {
            run.birthYear = *y;
        } else if (const auto b = r.value(Col::Birth, date(r.cell(Col::Birth), std::nullopt), "生年月日")) {
            run.birthYear = *b / 10000;
            run.birthDate = *b % 10000;
        }
    }
    if (run.birthYear < 0 && run.age > 0 && race.year > 0)
        run.birthYear = race.year - run.age + (era::countsFromZero(race.year) ? 0 : 1);
    if (r.has(Col::HorseId))
        run.horseKey = u"id:" + narrow(r.cell(Col::HorseId));
    else
        run.horseKey = u"name:" + run.horseName + u'|' + (run.birthYear > 0 ? QString::number(run.birthYear) : QString());
    if (r.has(Col::Weight))
        run.weight = r.value(Col::Weight, tenths(r.cell(Col::Weight)), "斤量").value_or(-1);
    if (r.has(Col::Jockey)) {
        const Person p = person(r.cell(Col::Jockey));
        run.jockey = p.name;
        run.jockeyKind = p.kind.value_or(-1);
    }
    if (r.has(Col::Trainer)) {
        const Person p = person(r.cell(Col::Trainer));
        run.trainer = p.name;
        run.trainerKind = p.kind.value_or(-1);
    }
    if (run.trainerKind < 0 && r.has(Col::Affiliation))
        run.trainerKind = r.value(Col::Affiliation, affiliation(r.cell(Col::Affiliation)), "東西・外国・地方区分").value_or(-1);
    for (const auto& [c, code] : {std::pair{Col::JockeyCode, &run.jockeyCode}, std::pair{Col::TrainerCode, &run.trainerCode}}) {
        const QString v = text(r.cell(c));
        if (v.size() == 4 && v.toLatin1() == v.toUtf8())
            *code = v;
    }
    run.runJockey = text(r.cell(Col::RunJockey));
    const auto key = [](const QString& name, const QString& code) {
        return name.isEmpty() ? QString() : code.isEmpty() ? name : u'#' + code;
    };
    run.jockeyKey = key(run.jockey, run.jockeyCode);
    run.trainerKey = key(run.trainer, run.trainerCode);
    if (r.has(Col::Time))
        run.time = r.value(Col::Time, raceTime(r.cell(Col::Time)), "タイム").value_or(-1);
    if (r.has(Col::Passing)) {
        if (const auto p = r.value(Col::Passing, passing(r.cell(Col::Passing)), "通過"))
            run.corners = *p;
    }
    const Col corners[] = {Col::Corner1, Col::Corner2, Col::Corner3, Col::Corner4};
    for (int i = 0; i < 4; ++i)
        if (r.has(corners[i]))
            run.corners[std::size_t(i)] = r.number(corners[i], "コーナー通過順", 0, 99);
    if (r.has(Col::Last3F))
        run.last3f = r.value(Col::Last3F, tenths(r.cell(Col::Last3F)), "上り").value_or(-1);
    if (r.has(Col::WinOdds)) {
        const auto o = r.value(Col::WinOdds, tenths(r.cell(Col::WinOdds)), "単勝");
        run.odds = o.value_or(-1);
    }
    // A scratched runner has no popularity: some files write 0 for it.
    if (r.has(Col::Popularity)) {
        const int rank = r.number(Col::Popularity, "人気", 0, 18);
        run.popularity = rank == 0 ? -1 : rank;
    }
    if (r.has(Col::BodyWeight) && !notWeighed(r.cell(Col::BodyWeight)))
        run.bodyWeight = r.value(Col::BodyWeight, bodyWeight(r.cell(Col::BodyWeight)), "馬体重").value_or(-1);
    run.owner = text(r.cell(Col::Owner));
    if (r.has(Col::Coat))
        run.coat = coat(r.cell(Col::Coat)).value_or(-1);
    run.sire = text(r.cell(Col::Sire));
    run.dam = text(r.cell(Col::Dam));
    run.damSire = text(r.cell(Col::DamSire));
    run.damDam = text(r.cell(Col::DamDam));
    run.otherHorse = text(r.cell(Col::OtherHorse));
    if (r.has(Col::WinnerTime))
        run.winnerTime = r.value(Col::WinnerTime, raceTime(r.cell(Col::WinnerTime)), "勝ちタイム").value_or(-1);
    if (r.failed)
        return std::nullopt;
    return out;
}

std::optional<std::vector<PayRecord>> parsePayoutsRow(const Recognised& rec, const QStringList& cells, Problem* problem)
{
    const PayoutColumns& c = rec.payouts;
    const auto cell = [&](int i) { return i >= 0 && i < cells.size() ? cells[i] : QString(); };
    const auto fail = [&](int col, const QString& text) {
        problem->column = col + 1;
        problem->text = text;
        return std::nullopt;
    };
    static const QRegularExpression id(u"^\\d{4}(\\d{2})\\d{6}$"_s);
    const auto m = id.match(narrow(cell(c.raceId)));
    if (!m.hasMatch())
        return fail(c.raceId, u"レースID は 12 桁の数字です: \"%1\""_s.arg(cell(c.raceId).trimmed()));
    if (m.captured(1).toInt() < 1 || m.captured(1).toInt() > 10)
        return fail(c.raceId, u"レースID の競馬場 %1 は 01–10 の外です"_s.arg(m.captured(1)));
    const QString raceId = narrow(cell(c.raceId));
    std::vector<PayRecord> out;
    // Amounts: "1,230", "1230円".
    const auto yen = [](const QString& s) -> std::optional<qint64> {
        QString t = narrow(s);
        t.remove(u',').remove(u"円"_s).remove(u'¥').remove(u'\\');
        bool ok = false;
        const qint64 v = t.toLongLong(&ok);
        if (!ok) {
            const double d = t.toDouble(&ok);
            if (!ok || d < 0)
                return std::nullopt;
            return qint64(d);
        }
        return v >= 0 ? std::optional(v) : std::nullopt;
    };
    if (rec.kind == FileKind::PayoutsWide) {
        std::map<std::pair<int, int>, PayRecord> entries; // (pool, entry)
        for (const WideColumn& w : c.wide) {
            const QString v = cell(w.index);
            if (isMissing(v))
                continue;
            PayRecord& p = entries[{int(w.pool), w.entry}];
            p.raceId = raceId;
            p.pool = w.pool;
            p.entry = w.entry;
            if (w.part == 0) {
                const auto amount = yen(v);
                if (!amount)
                    return fail(w.index, u"払戻金が読めません: \"%1\""_s.arg(v.trimmed()));
                p.yen = *amount;
            } else {
                const auto n = wholeNumber(v);
                if (!n || *n < 1 || *n > 18)
                    return fail(w.index, u"馬番・枠番が読めません: \"%1\""_s.arg(v.trimmed()));
                (w.part == 1 ? p.first : p.second) = *n;
            }
        }
        for (auto& [key, p] : entries)
            if (p.first > 0 && p.yen > 0)
                out.push_back(p);
        return out;
    }
    const auto pool = poolOf(cell(c.kind));
    if (!pool)
        return out; // another pool: not filed
    PayRecord p;
    p.raceId = raceId;
    p.pool = *pool;
    const QStringList nums = narrow(cell(c.numbers)).split(QRegularExpression(u"\\s*[-－=→ ]\\s*"_s), Qt::SkipEmptyParts);
    const bool pair = *pool == Pool::Bracket || *pool == Pool::Quinella;
    if (nums.size() != (pair ? 2 : 1))
        return fail(c.numbers, u"組番が読めません: \"%1\""_s.arg(cell(c.numbers).trimmed()));
    for (int i = 0; i < nums.size(); ++i) {
        const auto n = wholeNumber(nums[i]);
        if (!n || *n < 1 || *n > 18)
            return fail(c.numbers, u"組番が読めません: \"%1\""_s.arg(cell(c.numbers).trimmed()));
        (i == 0 ? p.first : p.second) = *n;
    }
    const auto amount = yen(cell(c.yen));
    if (!amount)
        return fail(c.yen, u"払戻金が読めません: \"%1\""_s.arg(cell(c.yen).trimmed()));
    p.yen = *amount;
    out.push_back(p);
    return out;
}

} // namespace ts::csvin
