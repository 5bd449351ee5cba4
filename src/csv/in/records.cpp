#include "csv/in/records.h"

#include "datastore/codetables.h"
#include "datastore/era.h"
#include "datastore/results.h"
#include "csv/in/values.h"
#include "platform/text.h"

#include <QDate>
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
    QStringList cells;
    Problem* problem;
    bool failed = false;

    QString at(int i) const { return i >= 0 && i < cells.size() ? cells[i] : QString(); }
    QString cell(Col c) const { return at(cols[c]); }
    // Several columns of one field: each that is not empty must say what the first one does.
    bool agree()
    {
        for (const auto& [c, i] : cols.also) {
            const QString other = at(i);
            if (isMissing(other))
                continue;
            if (!has(c)) {
                // The first column is empty: the other one gives the value.
                if (cols[c] >= cells.size())
                    cells.resize(cols[c] + 1);
                cells[cols[c]] = other;
                continue;
            }
            if (narrow(other) != narrow(cell(c))) {
                failed = true;
                problem->column = i + 1;
                problem->text = u"列 %1 の \"%2\" と列 %3 の \"%4\" が違います (同じ %5 の列です)"_s.arg(i + 1).arg(other.trimmed())
                                    .arg(cols[c] + 1).arg(cell(c).trimmed(), headerNames(c).constFirst());
                return false;
            }
        }
        return true;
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

    if (!r.agree())
        return std::nullopt;
    // Where the race stands: its id (YYYYCCKKDDRR, or YYYYMMDD-CC-RR, or any other id kept as the
    // key only), else the columns, else 開催.
    const bool fromId = r.has(Col::RaceId);
    const QString id = fromId ? raceKeyOf(r.cell(Col::RaceId)) : QString();
    // A racecourse code outside JRA's ten (local and foreign races: 45, 48, A6 ...).
    const auto jra = [&](const QString& code) {
        bool ok = false;
        const int c = code.toInt(&ok);
        if (!ok || c < 1 || c > 10) {
            race.foreign = true;
            race.raceId = code; // named in the count of rows left out
        }
        return ok ? c : -1;
    };
    static const QRegularExpression netkeiba(u"^(\\d{4})([0-9A-Z]{2})(\\d{2})(\\d{2})(\\d{2})$"_s);
    static const QRegularExpression dated(u"^(\\d{4})(\\d{2})(\\d{2})-([0-9A-Z]{1,2})-(\\d{1,2})$"_s);
    bool fullId = false;
    if (const auto m = netkeiba.match(id.toUpper()); fromId && m.hasMatch()) {
        race.year = m.captured(1).toInt();
        race.course = jra(m.captured(2));
        race.kai = m.captured(3).toInt();
        race.nithi = m.captured(4).toInt();
        race.raceNo = m.captured(5).toInt();
        fullId = true;
    } else if (const auto d = dated.match(id.toUpper()); fromId && d.hasMatch()) {
        if (!QDate(d.captured(1).toInt(), d.captured(2).toInt(), d.captured(3).toInt()).isValid()) {
            r.fail(Col::RaceId, u"レースID の日付が暦にありません: \"%1\""_s.arg(r.cell(Col::RaceId).trimmed()));
            return std::nullopt;
        }
        race.date = d.captured(1).toInt() * 10000 + d.captured(2).toInt() * 100 + d.captured(3).toInt();
        race.year = race.date / 10000;
        race.course = jra(d.captured(4));
        race.raceNo = d.captured(5).toInt();
    }
    if (race.foreign)
        return out; // left out whole: counted by the import
    const auto dateValue = r.value(Col::Date, date(r.cell(Col::Date), race.year > 0 ? std::optional(race.year) : std::nullopt), "日付");
    if (dateValue) {
        if (race.date > 0 && *dateValue != race.date) {
            r.fail(Col::Date, u"日付 %1 が レースID の日付 %2 と違います"_s.arg(*dateValue).arg(race.date));
            return std::nullopt;
        }
        race.date = *dateValue;
    }
    if (race.year < 0 && race.date > 0)
        race.year = race.date / 10000;

    if (r.has(Col::Kaisai) && (race.kai < 0 || race.course < 0)) {
        if (const auto k = r.value(Col::Kaisai, kaisai(r.cell(Col::Kaisai)), "開催")) {
            race.kai = k->kai;
            race.course = k->course;
            race.nithi = k->nithi;
        }
    }
    // A run known only from a horse's record has no race number: its race is told apart below.
    race.pastOnly = r.has(Col::PastOnly) && narrow(r.cell(Col::PastOnly)) != u"0";
    if (race.pastOnly && race.raceNo <= 0)
        race.raceNo = 0;
    if (!fullId) {
        for (Col c : {Col::CourseCode, Col::CourseName}) {
            if (!r.has(c))
                continue;
            const auto course = racecourse(r.cell(c));
            if (!course) {
                // A code or name of a racecourse that is not JRA's: the row is left out.
                race.foreign = true;
                race.raceId = narrow(r.cell(c));
                return out;
            }
            if (race.course > 0 && *course != race.course) {
                r.fail(c, u"競馬場 \"%1\" が レースID の競馬場と違います"_s.arg(r.cell(c).trimmed()));
                return std::nullopt;
            }
            race.course = *course;
        }
        if (r.has(Col::Kai))
            race.kai = r.number(Col::Kai, "開催回数", 1, 99);
        if (r.has(Col::Nithi))
            race.nithi = r.number(Col::Nithi, "開催日数", 1, 99);
        if (r.has(Col::RaceNo)) {
            const int no = r.number(Col::RaceNo, "レース番号", 1, 12);
            if (race.raceNo > 0 && no > 0 && no != race.raceNo) {
                r.fail(Col::RaceNo, u"レース番号 %1 が レースID のレース番号 %2 と違います"_s.arg(no).arg(race.raceNo));
                return std::nullopt;
            }
            race.raceNo = no;
        }
    }
    if (r.failed)
        return std::nullopt;
    if (fromId) {
        race.raceId = id;
    } else if (race.course > 0 && race.kai > 0 && race.nithi > 0 && race.year > 0 && (race.raceNo > 0 || race.pastOnly)) {
        race.raceId = u"%1%2%3%4%5"_s.arg(race.year, 4, 10, QChar(u'0')).arg(race.course, 2, 10, QChar(u'0')).arg(race.kai, 2, 10, QChar(u'0'))
                          .arg(race.nithi, 2, 10, QChar(u'0')).arg(race.raceNo, 2, 10, QChar(u'0'));
    } else if (race.course > 0 && race.date > 0 && race.raceNo > 0) {
        race.raceId = u"%1-%2-%3"_s.arg(race.date).arg(race.course, 2, 10, QChar(u'0')).arg(race.raceNo, 2, 10, QChar(u'0'));
    } else {
        r.fail(r.has(Col::RaceNo) ? Col::RaceNo : r.has(Col::Date) ? Col::Date : Col::Number,
               u"レースID がなく、日付・競馬場・レース番号 (または 開催回数・開催日数) も揃いません"_s);
        return std::nullopt;
    }

    race.name = text(r.cell(Col::RaceName));
    const Condition cond = condition(r.cell(Col::Condition) + u' ' + r.cell(Col::ClassText));
    if (r.has(Col::Grade)) {
        if (const auto g = grade(r.cell(Col::Grade)))
            race.grade = *g;
    }
    const bool graded = !race.grade.isEmpty();
    race.classCode = cond.classCode.value_or(graded ? 999 : -1);
    if (cond.amount && !graded)
        race.condAmount = *cond.amount;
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
    // The track and category follow once the racecourse and year are known (finishRace).
    if (course.surface || r.has(Col::Course))
        race.surface = int(course.surface.value_or(SurfaceKind::Turf));
    if (course.direction)
        race.direction = int(*course.direction);
    if (!isMissing(r.cell(Col::Condition)) || !isMissing(r.cell(Col::ClassText))) {
        race.condAge = cond.age.value_or(0);
        race.condOlder = cond.andOlder, race.condJump = cond.jump, race.condArab = cond.arab;
    }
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
    run.pastOnly = race.pastOnly;
    if (cols[Col::Number] < 0) // a row of a races file
        return r.failed ? std::nullopt : std::optional(out);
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
    if (run.horseName.isEmpty() && cols[Col::HorseName] >= 0)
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
    else if (!run.horseName.isEmpty())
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
    const QString raceId = raceKeyOf(cell(c.raceId));
    if (raceId.isEmpty())
        return fail(c.raceId, u"レースID がありません"_s);
    std::vector<PayRecord> out;
    // Amounts: "1,230", "1230円".
    const auto yen = [](const QString& s) -> std::optional<qint64> {
        QString t = narrow(s);
        t.remove(u',').remove(u"円"_s).remove(u'¥').remove(u'\\');
        bool ok = false;
        const qint64 v = t.toLongLong(&ok);
        if (!ok) {
            const double d = t.toDouble(&ok);
            if (!ok || !(d >= 0 && d < 1e15))
                return std::nullopt;
            return qint64(d);
        }
        return v >= 0 ? std::optional(v) : std::nullopt;
    };
    // What the results record holds: seven digits, eight for a quinella. A larger amount is a bad
    // row, never one cut to the digits that fit.
    const auto tooLarge = [&](int col, Pool pool, qint64 amount) {
        const int digits = pool == Pool::Quinella ? results::UmaPay.chars : results::WinPay.chars;
        if (QString::number(amount).size() <= digits)
            return false;
        fail(col, u"払戻金 %1 円は記録できる %2 桁を超えます"_s.arg(amount).arg(digits));
        return true;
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
                if (tooLarge(w.index, w.pool, *amount))
                    return std::nullopt;
                p.yen = *amount;
            } else {
                const auto n = wholeNumber(v);
                if (!n || *n < 1 || *n > 18)
                    return fail(w.index, u"馬番・枠番が読めません: \"%1\""_s.arg(v.trimmed()));
                (w.part == 1 ? p.first : w.part == 2 ? p.second : p.third) = *n;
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
    if (nums.size() != numbersOf(*pool))
        return fail(c.numbers, u"組番が読めません: \"%1\""_s.arg(cell(c.numbers).trimmed()));
    for (int i = 0; i < nums.size(); ++i) {
        const auto n = wholeNumber(nums[i]);
        if (!n || *n < 1 || *n > 18)
            return fail(c.numbers, u"組番が読めません: \"%1\""_s.arg(cell(c.numbers).trimmed()));
        (i == 0 ? p.first : i == 1 ? p.second : p.third) = *n;
    }
    const auto amount = yen(cell(c.yen));
    if (!amount)
        return fail(c.yen, u"払戻金が読めません: \"%1\""_s.arg(cell(c.yen).trimmed()));
    if (tooLarge(c.yen, *pool, *amount))
        return std::nullopt;
    p.yen = *amount;
    out.push_back(p);
    return out;
}

QString raceKeyOf(const QString& cell) { return isMissing(cell) ? QString() : narrow(cell); }

#define NUM(R, f) &R::f, nullptr
#define TXT(R, f) nullptr, &R::f
const std::vector<MergeField<RaceRecord>> RaceFields = {
    {"日付", Col::Date, NUM(RaceRecord, date)},
    {"年", Col::Date, NUM(RaceRecord, year)},
    {"競馬場", Col::CourseName, NUM(RaceRecord, course)},
    {"開催回数", Col::Kai, NUM(RaceRecord, kai)},
    {"開催日数", Col::Nithi, NUM(RaceRecord, nithi)},
    {"レース番号", Col::RaceNo, NUM(RaceRecord, raceNo)},
    {"レース名", Col::RaceName, TXT(RaceRecord, name)},
    {"種別コード", Col::CategoryCode, TXT(RaceRecord, category)},
    {"条件", Col::Condition, NUM(RaceRecord, classCode)},
    {"グレード", Col::Grade, TXT(RaceRecord, grade)},
    {"重量", Col::WeightRule, NUM(RaceRecord, weightRule)},
    {"トラックコード", Col::TrackCode, TXT(RaceRecord, track)},
    {"距離", Col::Distance, NUM(RaceRecord, distance)},
    {"天候", Col::Weather, NUM(RaceRecord, weather)},
    {"馬場状態", Col::Going, NUM(RaceRecord, going)},
    {"頭数", Col::FieldSize, NUM(RaceRecord, fieldSize)},
    {"回次", Col::Edition, NUM(RaceRecord, edition)},
    {"芝・ダート", Col::Surface, NUM(RaceRecord, surface)},
    {"右左回り", Col::Direction, NUM(RaceRecord, direction)},
    {"条件の年齢", Col::Condition, NUM(RaceRecord, condAge)},
    {"条件の以上", Col::Condition, NUM(RaceRecord, condOlder)},
    {"条件の障害", Col::Condition, NUM(RaceRecord, condJump)},
    {"条件のアラ系", Col::Condition, NUM(RaceRecord, condArab)},
    {"条件の金額", Col::Condition, NUM(RaceRecord, condAmount)},
};
const std::vector<MergeField<RunnerRecord>> RunnerFields = {
    {"枠番", Col::Frame, NUM(RunnerRecord, frame)},
    {"着順", Col::Place, NUM(RunnerRecord, place)},
    {"馬", Col::HorseId, TXT(RunnerRecord, horseKey)},
    {"馬名", Col::HorseName, TXT(RunnerRecord, horseName)},
    {"性別", Col::SexAge, NUM(RunnerRecord, sex)},
    {"馬齢", Col::SexAge, NUM(RunnerRecord, age)},
    {"生年", Col::Birth, NUM(RunnerRecord, birthYear)},
    {"生年月日", Col::Birth, NUM(RunnerRecord, birthDate)},
    {"斤量", Col::Weight, NUM(RunnerRecord, weight)},
    {"騎手", Col::Jockey, TXT(RunnerRecord, jockey)},
    {"調教師", Col::Trainer, TXT(RunnerRecord, trainer)},
    {"騎手の所属", Col::Jockey, NUM(RunnerRecord, jockeyKind)},
    {"調教師の所属", Col::Trainer, NUM(RunnerRecord, trainerKind)},
    {"騎手コード", Col::JockeyCode, TXT(RunnerRecord, jockeyCode)},
    {"調教師コード", Col::TrainerCode, TXT(RunnerRecord, trainerCode)},
    {"騎手", Col::Jockey, TXT(RunnerRecord, jockeyKey)},
    {"調教師", Col::Trainer, TXT(RunnerRecord, trainerKey)},
    {"過去走騎手", Col::RunJockey, TXT(RunnerRecord, runJockey)},
    {"タイム", Col::Time, NUM(RunnerRecord, time)},
    {"1コーナー", Col::Corner1, nullptr, nullptr, 0},
    {"2コーナー", Col::Corner2, nullptr, nullptr, 1},
    {"3コーナー", Col::Corner3, nullptr, nullptr, 2},
    {"4コーナー", Col::Corner4, nullptr, nullptr, 3},
    {"上り", Col::Last3F, NUM(RunnerRecord, last3f)},
    {"単勝", Col::WinOdds, NUM(RunnerRecord, odds)},
    {"人気", Col::Popularity, NUM(RunnerRecord, popularity)},
    {"馬体重", Col::BodyWeight, NUM(RunnerRecord, bodyWeight)},
    {"馬主", Col::Owner, TXT(RunnerRecord, owner)},
    {"毛色", Col::Coat, NUM(RunnerRecord, coat)},
    {"父", Col::Sire, TXT(RunnerRecord, sire)},
    {"母", Col::Dam, TXT(RunnerRecord, dam)},
    {"母父", Col::DamSire, TXT(RunnerRecord, damSire)},
    {"母母", Col::DamDam, TXT(RunnerRecord, damDam)},
    {"相手馬", Col::OtherHorse, TXT(RunnerRecord, otherHorse)},
    {"勝ちタイム", Col::WinnerTime, NUM(RunnerRecord, winnerTime)},
};
#undef NUM
#undef TXT

namespace {
int* numberOf(RunnerRecord& r, const MergeField<RunnerRecord>& f) { return f.corner >= 0 ? &r.corners[std::size_t(f.corner)] : &(r.*f.number); }
int* numberOf(RaceRecord& r, const MergeField<RaceRecord>& f) { return &(r.*f.number); }
} // namespace

template <typename Record>
bool merge(Record& into, const Record& from, const std::vector<MergeField<Record>>& fields, const MergeField<Record>** field)
{
    for (const MergeField<Record>& f : fields) {
        if (f.text) {
            const QString& v = from.*f.text;
            QString& mine = into.*f.text;
            if (v.isEmpty() || v == mine)
                continue;
            if (!mine.isEmpty()) {
                *field = &f;
                return false;
            }
            mine = v;
        } else {
            const int v = *numberOf(const_cast<Record&>(from), f);
            int& mine = *numberOf(into, f);
            if (v < 0 || v == mine)
                continue;
            if (mine >= 0) {
                *field = &f;
                return false;
            }
            mine = v;
        }
    }
    return true;
}
template bool merge(RaceRecord&, const RaceRecord&, const std::vector<MergeField<RaceRecord>>&, const MergeField<RaceRecord>**);
template bool merge(RunnerRecord&, const RunnerRecord&, const std::vector<MergeField<RunnerRecord>>&, const MergeField<RunnerRecord>**);

template <typename Record>
QString valueText(const Record& r, const MergeField<Record>& f)
{
    return f.text ? r.*f.text : QString::number(*numberOf(const_cast<Record&>(r), f));
}
template QString valueText(const RaceRecord&, const MergeField<RaceRecord>&);
template QString valueText(const RunnerRecord&, const MergeField<RunnerRecord>&);

bool finishRace(RaceRecord& race, QString* problem, Col* column)
{
    const auto fail = [&](Col c, const QString& text) {
        *column = c;
        *problem = text;
        return false;
    };
    if (race.date < 0)
        return fail(Col::RaceId, u"レース %1 の日付がわかりません。日付のあるレースのファイル (レースID と 日付 の列) を一緒に取り込むか、--map で 日付 := … を与えてください"_s.arg(race.raceId));
    if (race.year < 0)
        race.year = race.date / 10000;
    if (race.date / 10000 != race.year)
        return fail(Col::Date, u"日付の年 %1 が レースID の年 %2 と違います"_s.arg(race.date / 10000).arg(race.year));
    if (race.year < 1969 || race.year > 2068)
        return fail(Col::Date, u"%1 年はファイルの 2 桁の年で表せません"_s.arg(race.year));
    if (race.course < 1)
        return fail(Col::CourseName, u"レース %1 の競馬場がわかりません"_s.arg(race.raceId));
    if (!race.pastOnly && (race.raceNo < 1 || race.raceNo > 12))
        return fail(Col::RaceNo, race.raceNo < 0 ? u"レース %1 のレース番号がわかりません"_s.arg(race.raceId)
                                                 : u"レース番号 %1 は 1–12 の外です"_s.arg(race.raceNo));
    if (race.track.isEmpty() && race.surface > 0) {
        race.track = trackCode(race.condJump == 1 ? SurfaceKind::Jump : SurfaceKind(race.surface),
                               race.direction > 0 ? std::optional(Direction(race.direction)) : std::nullopt, race.course);
    } else if (race.track.isEmpty() && race.condJump == 1) {
        race.track = trackCode(SurfaceKind::Jump, std::nullopt, race.course);
    }
    // A money class by the names of the race's date, or by its own amount where they have none.
    if (race.condAmount > 0 && (race.classCode == 5 || race.classCode == 9 || race.classCode == 15))
        race.classCode = classCodeOfAmount(race.condAmount, race.date).toInt();
    if (race.category.isEmpty() && race.condAge >= 0) {
        Condition c;
        if (race.condAge > 0)
            c.age = race.condAge;
        c.andOlder = race.condOlder == 1, c.jump = race.condJump == 1, c.arab = race.condArab == 1;
        c.classCode = race.classCode >= 0 ? std::optional(race.classCode) : std::nullopt;
        race.category = categoryCode(c, race.year);
    }
    // Without a condition the race's ages are not known: no category (and so no class field).
    return true;
}

} // namespace ts::csvin
