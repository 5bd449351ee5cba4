#include "csv/out/export.h"

#include "csv/out/cells.h"

#include "datastore/codetables.h"
#include "datastore/era.h"
#include "datastore/horsefile.h"
#include "datastore/openday.h"
#include "datastore/people.h"
#include "datastore/racecard.h"
#include "datastore/racecourse.h"
#include "datastore/results.h"
#include "datastore/settingsfile.h"
#include "platform/cp932.h"
#include "platform/datatree.h"
#include "platform/text.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <map>

using namespace Qt::StringLiterals;

namespace ts::csv {

namespace {

using namespace out;

// The day's key as past runs name it: racecourse, year, meeting, day.
QString dayKey(const QString& course, const QString& year, const QString& kai, const QString& nithi)
{
    return course + year + kai + nithi;
}

struct DayFiles {
    QString card, horse, results; // paths; results empty when not filed
    QString key;
    QDate date; // null without results that give one
};

// What the past runs of later horse files tell of a filed race and its runners.
struct RunnerLater {
    bool known = false;
    QByteArray otherHorse, jockey;
};
struct RaceLater {
    bool known = false;
    QString grade, classCode, winnerTime;
    std::array<RunnerLater, card::MaxRunners + 1> runner;
};

struct DayIndex {
    std::vector<std::array<std::size_t, card::MaxRunners + 1>> names; // hash of each runner's name, per race
    std::vector<RaceLater> later;
};

// A past run of a race day that is not filed, with what the horse file says of its horse.
struct PastOnly {
    QDate date;
    QString course;
    horse::PastRun run;
    QString name, owner, sire, dam, damSire, damDam, coat, sex;
    Digits birthYear, birthMonth, birthDay;
};

QDate dateOf(const Digits& yy, const Digits& month, const Digits& day)
{
    if (!yy.value || !month.value || !day.value)
        return {};
    return QDate(era::fullYear(*yy.value), *month.value, *day.value);
}

QDate resultsDate(const RecordFile& res)
{
    for (int r = 1; r <= card::MaxRaces && results::hasRace(&res, r); ++r) {
        const results::Particulars p = results::readParticulars(res, r);
        const QDate d = dateOf(p.year, p.month, p.day);
        if (d.isValid())
            return d;
    }
    return {};
}

// Races of a card file: from race 1, each whose record begins in the file.
int racesOf(const RecordFile& card)
{
    int n = 0;
    while (n < card::MaxRaces && !card.eofAt(card::raceBase(n + 1) + 1))
        ++n;
    return n;
}

bool inPeriod(const Period& p, const QDate& d)
{
    if (p.open())
        return true;
    if (!d.isValid())
        return false;
    return (p.from.isNull() || d >= p.from) && (p.to.isNull() || d <= p.to);
}

// Names of jockeys and trainers by code as the files store them, with the affiliation first.
class People {
public:
    QString open()
    {
        if (!openThrough(KishuIniName, m_jockeys))
            return openday::message(openday::ReferenceResult::NoJockeyFile);
        if (!openThrough(ChouIniName, m_trainers))
            return openday::message(openday::ReferenceResult::NoTrainerFile);
        return {};
    }
    QString jockey(const QString& code) { return name(m_jockeys, people::Jockey, code, m_jockeyNames); }
    QString trainer(const QString& code) { return name(m_trainers, people::Trainer, code, m_trainerNames); }

private:
    static bool openThrough(const char* ini, RecordFile& f)
    {
        const auto path = settings::readPath(root::dir() + u8(ini));
        return path && !path->isEmpty() && f.open(*path);
    }
    static QString name(const RecordFile& f, const people::Layout& l, const QString& code,
                        QHash<QString, QString>& cache)
    {
        if (const auto it = cache.constFind(code); it != cache.cend())
            return *it;
        QString text;
        if (const auto r = people::find(f, l, cp932::encode(code))) {
            const people::StoredName n = people::storedName(f, l, *r);
            const QString prefix = n.kind == u"1" ? u"[東]"_s : n.kind == u"2" ? u"[西]"_s : n.kind == u"3" ? u"[外]"_s : QString();
            const QString family = withoutPadding(n.family), given = withoutPadding(n.given);
            text = prefix + family + (given.isEmpty() ? QString() : u"　"_s + given);
        }
        cache.insert(code, text);
        return text;
    }
    RecordFile m_jockeys, m_trainers;
    QHash<QString, QString> m_jockeyNames, m_trainerNames;
};

class Exporter {
public:
    Exporter(const Period& period, ExportSink& sink, ExportSummary& summary)
        : m_period(period), m_sink(sink), m_summary(summary)
    {
    }
    QString run();

private:
    QString findDays();
    QString indexDay(std::size_t d);
    void notePastRuns(const RecordFile& card, const RecordFile& horses);
    void attach(const QString& key, const QString& name, qint64 record, const RecordFile& horses,
                const horse::PastRun& p, const QString& sex);
    bool attachToFiled(const QString& key, std::size_t nameHash, int uma, const horse::PastRun& p,
                       const QByteArray& jockey);
    QString writeDay(std::size_t d);
    void writePastOnly(const PastOnly& p);

    const Period& m_period;
    ExportSink& m_sink;
    ExportSummary& m_summary;
    People m_people;
    std::vector<DayFiles> m_days;
    std::vector<DayIndex> m_index;
    QHash<QString, std::size_t> m_dayByKey;
    std::map<QString, PastOnly> m_pastOnly; // by date, day, horse number and name: in date order
};

QString Exporter::findDays()
{
    const QStringList cards = openday::filedCardFiles();
    if (cards.isEmpty())
        return u"出力する開催日がありません: no race day is filed under "_s + root::kaisai();
    for (const QString& path : cards) {
        const QFileInfo info(path);
        DayFiles d;
        d.card = path;
        d.horse = info.absolutePath() + u'/' + openday::horseFileName(info.fileName());
        const QString res = root::seiseki() + openday::resultsFileName(info.fileName());
        if (QFileInfo(res).isFile())
            d.results = res;
        RecordFile card;
        if (!card.open(path))
            return u"読めないファイルがあります: cannot read "_s + path;
        d.key = dayKey(card.text(card::Course), card.text(card::Year), card.text(card::Kai), card.text(card::Nithi));
        if (!d.results.isEmpty()) {
            RecordFile r;
            if (!r.open(d.results))
                return u"読めないファイルがあります: cannot read "_s + d.results;
            d.date = resultsDate(r);
        }
        m_days.push_back(d);
    }
    // Date order; days without a date after the dated ones, in the tree's order.
    std::stable_sort(m_days.begin(), m_days.end(), [](const DayFiles& a, const DayFiles& b) {
        if (a.date.isValid() != b.date.isValid())
            return a.date.isValid();
        return a.date.isValid() && a.date < b.date;
    });
    for (std::size_t d = 0; d < m_days.size(); ++d)
        m_dayByKey.insert(m_days[d].key, d);
    return {};
}

QString Exporter::indexDay(std::size_t d)
{
    RecordFile card, horses;
    if (!card.open(m_days[d].card))
        return u"読めないファイルがあります: cannot read "_s + m_days[d].card;
    if (!horses.open(m_days[d].horse))
        return u"馬ファイルがありません: cannot read "_s + m_days[d].horse;
    DayIndex& ix = m_index[d];
    const int races = racesOf(card);
    ix.names.resize(std::size_t(races));
    ix.later.resize(std::size_t(races));
    for (int r = 1; r <= races; ++r) {
        const int runners = card::runnersOf(card, r);
        const qint64 first = card::horseIndex(card, r, 1);
        for (int n = 1; n <= runners; ++n)
            ix.names[std::size_t(r - 1)][std::size_t(n)] =
                qHash(horses.text(horse::Name, horse::recordBase(first + n - 1)));
    }
    return {};
}

bool Exporter::attachToFiled(const QString& key, std::size_t nameHash, int uma, const horse::PastRun& p,
                             const QByteArray& jockey)
{
    const auto it = m_dayByKey.constFind(key);
    if (it == m_dayByKey.cend() || uma < 1 || uma > card::MaxRunners)
        return false;
    DayIndex& ix = m_index[*it];
    for (std::size_t r = 0; r < ix.names.size(); ++r) {
        if (ix.names[r][std::size_t(uma)] != nameHash)
            continue;
        RaceLater& race = ix.later[r];
        if (!race.known) {
            race.known = true;
            race.grade = withoutPadding(p.grade);
            race.classCode = withoutPadding(p.classCode);
            race.winnerTime = timeText(p.winnerTime);
        }
        RunnerLater& runner = race.runner[std::size_t(uma)];
        if (!runner.known) {
            runner.known = true;
            runner.otherHorse = p.otherHorse;
            runner.jockey = jockey;
        }
        return true;
    }
    return false;
}

// The past runs of one day's horse file: to the filed race they describe, else kept as a past run
// known only from here.
void Exporter::notePastRuns(const RecordFile& card, const RecordFile& horses)
{
    const int races = racesOf(card);
    for (int r = 1; r <= races; ++r) {
        const int runners = card::runnersOf(card, r);
        const qint64 first = card::horseIndex(card, r, 1);
        for (int n = 1; n <= runners; ++n) {
            const qint64 index = first + n - 1;
            const QString name = horses.text(horse::Name, horse::recordBase(index));
            const QString sex = card::readEntry(card, r, n).sex;
            for (int k = 1; k <= 5; ++k) {
                const horse::PastRun p = horse::readPastRun(horses, index, k);
                if (!p.year.value || !p.month.value || !p.day.value || !p.umaBan.value)
                    continue; // no run there
                const QString key = dayKey(p.course, p.year.text(), p.kai.text(), p.nithi.text());
                attach(key, name, index, horses, p, sex);
            }
        }
    }
}

void Exporter::attach(const QString& key, const QString& name, qint64 record, const RecordFile& horses,
                      const horse::PastRun& p, const QString& sex)
{
    if (attachToFiled(key, qHash(name), *p.umaBan.value, p, p.jockey))
        return;
    const QDate date = dateOf(p.year, p.month, p.day);
    if (!date.isValid())
        return;
    const QString id = date.toString(u"yyyyMMdd"_s) + key + twoDigits(*p.umaBan.value) + name;
    if (m_pastOnly.count(id))
        return;
    const qint64 b = horse::recordBase(record);
    PastOnly o;
    o.date = date;
    o.course = p.course;
    o.run = p;
    o.name = name;
    o.owner = horses.text(horse::Owner, b);
    o.sire = horses.text(horse::Sire, b);
    o.dam = horses.text(horse::Dam, b);
    o.damSire = horses.text(horse::DamSire, b);
    o.damDam = horses.text(horse::DamDam, b);
    o.coat = horses.text(horse::Coat, b);
    o.sex = sex;
    o.birthYear = Digits::read(horses, horse::BirthYear, b);
    o.birthMonth = Digits::read(horses, horse::BirthMonth, b);
    o.birthDay = Digits::read(horses, horse::BirthDay, b);
    m_pastOnly.emplace(id, std::move(o));
}

void Exporter::writePastOnly(const PastOnly& o)
{
    const horse::PastRun& p = o.run;
    QStringList row(ColumnCount);
    row[Date] = o.date.toString(Qt::ISODate);
    row[CourseCode] = o.course;
    row[CourseName] = racecourseNameOrEmpty(o.course);
    row[Kai] = number(p.kai);
    row[Nithi] = number(p.nithi);
    row[RaceName] = decoded(p.raceName);
    row[Condition] = conditionText({}, withoutPadding(p.classCode), o.date.year(), o.date);
    row[Grade] = gradeText(p.grade);
    row[GradeCode] = withoutPadding(p.grade);
    row[ClassCode] = withoutPadding(p.classCode);
    putTrack(row, p.track);
    row[Distance] = number(p.distance);
    row[Weather] = weatherText(p.weather);
    row[Going] = goingText(p.going);
    row[FieldSize] = positive(p.runners);
    row[Place] = positive(p.place);
    row[Frame] = positive(p.frame);
    row[HorseNo] = number(p.umaBan);
    row[Sex] = sexText(o.sex);
    putHorse(row, o.name, o.birthYear, o.birthMonth, o.birthDay, o.coat, o.sire, o.dam, o.damSire, o.damDam,
             o.owner, o.date.year());
    row[Carried] = tenthsText(p.weightKg, p.weightTenth);
    row[Time] = timeText(p.timeMin, p.timeSec, p.timeTenth);
    for (int c = 0; c < 4; ++c)
        row[Corner1 + c] = positive(p.corner[std::size_t(c)]);
    row[Last3F] = tenthsText(p.last3FSec, p.last3FTenth);
    row[Popularity] = positive(p.popularity);
    row[BodyWeight] = positive(p.bodyWeight);
    row[WinnerTime] = timeText(p.winnerTime);
    row[OtherHorse] = decoded(p.otherHorse);
    row[PastJockey] = decoded(p.jockey);
    row[PastRunOnly] = u"1"_s;
    m_sink.resultRow(row);
    ++m_summary.rows;
    ++m_summary.pastRunRows;
}

QString Exporter::writeDay(std::size_t d)
{
    const DayFiles& day = m_days[d];
    RecordFile card, horses, res;
    if (!card.open(day.card))
        return u"読めないファイルがあります: cannot read "_s + day.card;
    if (!horses.open(day.horse))
        return u"馬ファイルがありません: cannot read "_s + day.horse;
    if (!day.results.isEmpty() && !res.open(day.results))
        return u"読めないファイルがあります: cannot read "_s + day.results;
    const DayIndex& ix = m_index[d];
    const QString course = card.text(card::Course);
    const std::optional<int> yy = card.number(card::Year);
    const int year = yy ? era::fullYear(*yy) : (day.date.isValid() ? day.date.year() : 0);
    const int races = racesOf(card);
    bool any = false;
    for (int r = 1; r <= races; ++r) {
        const card::RaceHeader h = card::readHeader(card, r);
        if (h.runners < 1)
            continue;
        const bool hasResults = res.isOpen() && results::hasRace(&res, r);
        std::optional<results::Particulars> part;
        if (hasResults)
            part = results::readParticulars(res, r);
        QDate date = part ? dateOf(part->year, part->month, part->day) : QDate();
        if (!date.isValid())
            date = day.date;
        const RaceLater& later = ix.later[std::size_t(r - 1)];
        const std::optional<int> kai = parseNumber(h.kai.toLatin1()), nithi = parseNumber(h.nithi.toLatin1());
        const QString raceId = year > 0 && isTwoDigitCode(course) && kai && nithi
                                   ? u"%1%2%3%4%5"_s.arg(year).arg(course).arg(twoDigits(*kai)).arg(twoDigits(*nithi))
                                         .arg(twoDigits(r))
                                   : QString();
        // What every row of the race shares.
        QStringList base(ColumnCount);
        base[RaceId] = raceId;
        base[Date] = date.isValid() ? date.toString(Qt::ISODate) : QString();
        base[CourseCode] = course;
        base[CourseName] = racecourseNameOrEmpty(course);
        base[Kai] = withoutPadding(h.kai);
        base[Nithi] = withoutPadding(h.nithi);
        base[RaceNo] = QString::number(r);
        base[RaceName] = withoutPadding(part ? part->name : h.name);
        if (part)
            base[Edition] = positive(part->edition);
        // Codes as filed; blanks (none filed) are empty cells.
        const QString category = withoutPadding(h.category);
        const QString classCode = !withoutPadding(h.classCode).isEmpty() ? withoutPadding(h.classCode) : later.classCode;
        base[Condition] = conditionText(category, classCode, year, date);
        base[Grade] = gradeText(later.grade);
        base[GradeCode] = later.grade;
        base[CategoryCode] = category;
        base[ClassCode] = classCode;
        base[WeightRule] = ts::weightRuleText(h.weightRule, Wording::Card);
        putTrack(base, h.track);
        base[Distance] = withoutPadding(h.distance).isEmpty() ? QString() : QString::number(h.distance.toInt());
        if (part) {
            base[Weather] = weatherText(part->weather);
            base[Going] = goingText(part->going);
        }
        base[FieldSize] = QString::number(h.runners);
        base[WinnerTime] = later.winnerTime;

        // The win payout per runner: the odds of a winner.
        QHash<int, long long> winPay;
        if (const auto pays = results::readPayouts(hasResults ? &res : nullptr, r)) {
            std::vector<Paid> paid;
            const auto add = [&](const char* pool, const std::vector<results::Paid>& list, bool pair) {
                for (const results::Paid& p : list) {
                    const std::optional<int> a = parseNumber(p.first.toLatin1());
                    const std::optional<int> b = parseNumber(p.second.toLatin1());
                    const std::optional<int> yen = parseNumber(p.pay.toLatin1());
                    if (!a || *a == 0 || !yen || (pair && (!b || *b == 0)))
                        continue;
                    paid.push_back({u8(pool), pair ? u"%1-%2"_s.arg(*a).arg(*b) : QString::number(*a), *yen});
                    if (!pair && qstrcmp(pool, "単勝") == 0)
                        winPay.insert(*a, *yen);
                }
            };
            add("単勝", pays->win, false);
            add("複勝", pays->place, false);
            add("枠連", pays->bracket, true);
            add("馬連", pays->quinella, true);
            if (!raceId.isEmpty()) {
                m_sink.racePayouts(raceId, paid);
                m_summary.payoutRows += int(paid.size());
            }
        }

        const qint64 first = card::horseIndex(card, r, 1);
        for (int n = 1; n <= h.runners; ++n) {
            QStringList row = base;
            const card::RunnerEntry e = card::readEntry(card, r, n);
            const qint64 index = first + n - 1;
            const qint64 hb = horse::recordBase(index);
            row[HorseNo] = QString::number(n);
            row[Sex] = sexText(e.sex);
            putHorse(row, horses.text(horse::Name, hb), Digits::read(horses, horse::BirthYear, hb),
                     Digits::read(horses, horse::BirthMonth, hb), Digits::read(horses, horse::BirthDay, hb),
                     horses.text(horse::Coat, hb), horses.text(horse::Sire, hb), horses.text(horse::Dam, hb),
                     horses.text(horse::DamSire, hb), horses.text(horse::DamDam, hb), horses.text(horse::Owner, hb),
                     year);
            const QString weight = e.weight;
            if (weight.size() == 3 && parseNumber(weight.toLatin1()) && weight != u"000")
                row[Carried] = weight.left(2).trimmed() + u'.' + weight.right(1);
            row[Jockey] = m_people.jockey(e.jockeyCode);
            row[JockeyCode] = e.jockeyCode;
            row[Trainer] = m_people.trainer(e.trainerCode);
            row[TrainerCode] = e.trainerCode;
            if (hasResults) {
                const results::ResultLine l = results::readLine(res, r, n);
                row[Place] = positive(l.place);
                row[Frame] = positive(l.frame);
                row[Time] = timeText(l.timeMin, l.timeSec, l.timeTenth);
                for (int c = 0; c < 4; ++c)
                    row[Corner1 + c] = positive(l.corner[std::size_t(c)]);
                row[Last3F] = tenthsText(l.last3FSec, l.last3FTenth);
                row[Popularity] = positive(l.popularity);
                row[BodyWeight] = positive(l.bodyWeight);
                const horse::RunScoring before = horse::readRunScoring(horses, index, 1);
                if (l.bodyWeight.value && *l.bodyWeight.value > 0 && before.bodyWeight.value
                    && *before.bodyWeight.value > 0) {
                    const int change = *l.bodyWeight.value - *before.bodyWeight.value;
                    row[BodyChange] = change > 0 ? u'+' + QString::number(change) : QString::number(change);
                }
                if (const auto it = winPay.constFind(n); it != winPay.cend())
                    row[WinOdds] = QString::number(double(*it) / 100.0, 'f', 1);
            }
            const RunnerLater& rl = later.runner[std::size_t(n)];
            if (rl.known) {
                row[OtherHorse] = decoded(rl.otherHorse);
                row[PastJockey] = decoded(rl.jockey);
            }
            m_sink.resultRow(row);
            ++m_summary.rows;
        }
        ++m_summary.races;
        any = true;
    }
    if (any)
        ++m_summary.days;
    return {};
}

QString Exporter::run()
{
    if (QString e = findDays(); !e.isEmpty())
        return e;
    if (QString e = m_people.open(); !e.isEmpty())
        return e;
    m_index.resize(m_days.size());
    for (std::size_t d = 0; d < m_days.size(); ++d)
        if (QString e = indexDay(d); !e.isEmpty())
            return e;
    for (std::size_t d = 0; d < m_days.size(); ++d) {
        RecordFile card, horses;
        card.open(m_days[d].card);
        horses.open(m_days[d].horse);
        notePastRuns(card, horses);
    }
    auto past = m_pastOnly.begin();
    for (std::size_t d = 0; d < m_days.size(); ++d) {
        const DayFiles& day = m_days[d];
        for (; past != m_pastOnly.end() && day.date.isValid() && past->second.date < day.date; ++past)
            if (inPeriod(m_period, past->second.date))
                writePastOnly(past->second);
        if (!inPeriod(m_period, day.date)) {
            if (!day.date.isValid())
                ++m_summary.undatedDays;
            continue;
        }
        if (QString e = writeDay(d); !e.isEmpty())
            return e;
    }
    for (; past != m_pastOnly.end(); ++past)
        if (inPeriod(m_period, past->second.date))
            writePastOnly(past->second);
    return {};
}

} // namespace

QString exportTree(const Period& period, ExportSink& sink, ExportSummary* summary)
{
    ExportSummary s;
    const QString error = Exporter(period, sink, s).run();
    if (summary)
        *summary = s;
    return error;
}

} // namespace ts::csv
