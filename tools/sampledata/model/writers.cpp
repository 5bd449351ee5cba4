#include "model/writers.h"

#include "datastore/codetables.h"
#include "datastore/horsefile.h"
#include "datastore/people.h"
#include "datastore/racecard.h"
#include "datastore/racecourse.h"
#include "datastore/results.h"
#include "datastore/standardtime.h"
#include "platform/cp932.h"
#include "model/recordbuffer.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace ts::model {

QString digitsOf(long long value, int width)
{
    return QString::number(value).rightJustified(width, u'0');
}

QString timeText(int tenths)
{
    return QString::number(tenths / 600) + digitsOf(tenths % 600 / 10, 2) + QString::number(tenths % 10);
}

namespace {

void putCounts(RecordBuffer& b, qint64 base, const Counts& c)
{
    for (int i = 0; i < 4; ++i)
        b.putNumber(digits(i * 3, 3), c[i], base);
}

void putRun(RecordBuffer& b, qint64 base, const PastRun& r)
{
    using namespace ts::horse;
    b.put(RunCourse, r.course, base);
    b.put(RunYear, r.year, base);
    b.put(RunKai, r.kai, base);
    b.put(RunNithi, r.nithi, base);
    b.put(RunUmaBan, r.umaBan, base);
    b.put(RunMonth, r.month, base);
    b.put(RunDay, r.day, base);
    b.put(RunClass, r.classCode, base);
    b.put(RunDistance, r.distance, base);
    b.put(RunTrack, r.track, base);
    b.put(RunRaceName, r.raceName, base);
    b.put(RunGrade, r.grade, base);
    b.put(RunWeather, r.weather, base);
    b.put(RunGoing, r.going, base);
    b.put(RunRunners, r.runners, base);
    b.put(RunOtherHorse, r.otherHorse, base);
    b.put(RunWinnerTime, r.winnerTime, base);
    b.put(RunFrame, r.frame, base);
    b.put(RunPlace, r.place, base);
    b.put(RunTime, r.time, base);
    b.put(RunWeight, r.weightTenths, base);
    b.put(RunBodyWeight, r.bodyWeight, base);
    for (int i = 0; i < 4; ++i)
        b.put(RunCorner[i], r.corners[i], base);
    b.put(RunLast3F, r.last3f, base);
    b.put(RunJockey, r.jockey, base);
    b.put(RunPopularity, r.popularity, base);
}

// Amounts are right-aligned with leading blanks: the windows show the stored characters after "\".
void putAmount(RecordBuffer& b, const Field& pay, long long yen)
{
    b.put(pay, QString::number(yen).rightJustified(pay.chars, u' '));
}

void putPay(RecordBuffer& b, const Field& horse, const Field& pay, const Pay& p)
{
    b.putNumber(horse, p.first);
    putAmount(b, pay, p.yen);
}

void putPair(RecordBuffer& b, const Field& first, const Field& second, const Field& pay, const Pay& p)
{
    b.putNumber(first, p.first);
    b.putNumber(second, p.second);
    putAmount(b, pay, p.yen);
}

void putWin(RecordBuffer& b, qint64 base, const GradedWin& w)
{
    using namespace ts::people;
    b.put(WinCourse, w.course, base);
    b.put(WinYear, w.year, base);
    b.put(WinKai, w.kai, base);
    b.put(WinNithi, w.nithi, base);
    b.put(WinRaceNo, w.raceNo, base);
    b.put(WinRaceName, w.raceName, base);
    b.put(WinHorse, w.horse, base);
    b.put(WinGrade, w.grade, base);
}

QByteArray peopleFile(const std::vector<Person>& people, const people::Layout& l)
{
    QByteArray out;
    for (const Person& p : people) {
        RecordBuffer b(l.recordSize);
        b.put(l.code, p.code);
        b.put(l.name, p.family);
        b.put(l.givenName, p.given);
        b.put(l.kind, p.kind);
        if (l.thisYearDistances != 0)
            b.put(people::JockeyStable, p.stable);
        for (int w = 1; w <= 3; ++w) {
            const GradedWin& win = p.wins[w - 1];
            if (win.year.isEmpty() && win.raceName.isEmpty() && win.horse.isEmpty())
                continue; // no entry: the whole block stays blank
            putWin(b, people::winBase(0, l, w), win);
        }
        for (int k = 1; k <= 18; ++k) {
            putCounts(b, people::statsBase(0, l.thisYearCourses, k), p.thisYear[k - 1]);
            putCounts(b, people::statsBase(0, l.lastYearCourses, k), p.lastYear[k - 1]);
        }
        if (l.thisYearDistances != 0) {
            for (int k = 1; k <= 6; ++k) {
                putCounts(b, people::statsBase(0, l.thisYearDistances, k), p.thisYearDistances[k - 1]);
                putCounts(b, people::statsBase(0, l.lastYearDistances, k), p.lastYearDistances[k - 1]);
            }
        }
        out += b.bytes();
    }
    return out;
}

} // namespace

QString dayName(const RaceDay& day) { return day.year + racecourseName(day.course) + day.kai + day.nithi; }

QByteArray cardFile(const RaceDay& day)
{
    QByteArray out;
    for (const Race& race : day.races) {
        using namespace ts::card;
        RecordBuffer b(RecordSize);
        b.put(Course, day.course);
        b.put(Year, day.year);
        b.put(Kai, day.kai);
        b.put(Nithi, day.nithi);
        b.put(RaceName, race.name);
        b.put(Category, race.category);
        b.put(WeightRule, race.weightRule);
        if (const auto f = classFieldFor(race.category))
            b.put(*f, race.classCode);
        if (race.class87)
            b.put(Class11, *race.class87);
        if (race.class90)
            b.put(Class1213, *race.class90);
        if (race.class93)
            b.put(Class14, *race.class93);
        b.put(Distance, race.distance);
        b.put(Track, race.track);
        b.put(Runners, race.runnersText.value_or(digitsOf(qsizetype(race.runners.size()), 2)));
        const int entries = std::min<int>(int(race.runners.size()), MaxRunners);
        for (int n = 1; n <= entries; ++n) {
            const Runner& r = race.runners[n - 1];
            const qint64 base = entryBase(1, n); // inside this record
            b.put(Sex, r.sex, base);
            b.put(Weight, r.weightTenths, base);
            b.put(JockeyCode, r.jockeyCode, base);
            b.put(TrainerCode, r.trainerCode, base);
        }
        out += b.bytes();
    }
    return out;
}

QByteArray horseFile(const RaceDay& day)
{
    QByteArray out;
    for (const Race& race : day.races) {
        for (const Runner& r : race.runners) {
            using namespace ts::horse;
            RecordBuffer b(RecordSize);
            b.put(Name, r.name);
            b.put(Owner, r.owner);
            b.put(Coat, r.coat);
            b.put(BirthYear, r.birthYear);
            b.put(BirthMonth, r.birthMonth);
            b.put(BirthDay, r.birthDay);
            b.put(Sire, r.sire);
            b.put(Dam, r.dam);
            b.put(DamSire, r.damSire);
            b.put(DamDam, r.damDam);
            for (int k = 1; k <= 23; ++k)
                putCounts(b, statsBase(0, k), r.stats[k - 1]);
            const int runs = std::min<int>(int(r.runs.size()), 5);
            for (int n = 1; n <= runs; ++n)
                putRun(b, runBase(0, n), r.runs[n - 1]);
            out += b.bytes();
        }
    }
    return out;
}

QByteArray resultsFile(const RaceDay& day, const std::vector<RaceResult>& races)
{
    QByteArray out;
    int raceNo = 0;
    for (const RaceResult& race : races) {
        using namespace ts::results;
        ++raceNo;
        RecordBuffer b(RecordSize);
        b.put(Course, day.course);
        b.put(Year, day.year);
        b.put(Kai, day.kai);
        b.put(Nithi, day.nithi);
        b.put(RaceNo, race.raceNo.value_or(digitsOf(raceNo, 2)));
        b.put(Month, race.month);
        b.put(Day, race.day);
        b.put(RaceName, race.name);
        b.put(Edition, race.edition);
        b.put(Weather, race.weather);
        b.put(Going, race.going);
        b.put(Runners, race.runnersText.value_or(digitsOf(qsizetype(race.lines.size()), 2)));
        putPay(b, WinHorse, WinPay, race.win);
        putPay(b, Win2Horse, Win2Pay, race.win2);
        for (int i = 0; i < 3; ++i)
            putPay(b, PlaceHorse[i], PlacePay[i], race.place[i]);
        putPair(b, WakuA, WakuB, WakuPay, race.bracket);
        putPair(b, Waku2A, Waku2B, Waku2Pay, race.bracket2);
        putPair(b, UmaA, UmaB, UmaPay, race.quinella);
        putPair(b, Uma2A, Uma2B, Uma2Pay, race.quinella2);
        const int lines = std::min<int>(int(race.lines.size()), 18);
        for (int n = 1; n <= lines; ++n) {
            const ResultLine& l = race.lines[n - 1];
            const qint64 base = lineBase(1, n); // inside this record
            b.put(LineFrame, l.frame, base);
            b.put(LinePlace, l.place, base);
            b.put(LineTime, l.time, base);
            b.put(LineWeight, l.weight, base);
            b.put(LineBodyWeight, l.bodyWeight, base);
            for (int i = 0; i < 4; ++i)
                b.put(LineCorner[i], l.corners[i], base);
            b.put(LineLast3F, l.last3f, base);
            b.put(LinePopularity, l.popularity, base);
        }
        out += b.bytes();
    }
    return out;
}

Person person(const char* code, const char* family, const char* given, const char* kind)
{
    Person p;
    p.code = QString::fromUtf8(code);
    p.family = QString::fromUtf8(family);
    p.given = QString::fromUtf8(given);
    p.kind = QString::fromUtf8(kind);
    return p;
}

QByteArray jockeyFile(const std::vector<Person>& jockeys) { return peopleFile(jockeys, people::Jockey); }
QByteArray trainerFile(const std::vector<Person>& trainers) { return peopleFile(trainers, people::Trainer); }

QByteArray standardTimeFile(const StandardTable& table)
{
    RecordBuffer b(10 * standard::RowSize);
    for (int row = 0; row < 10; ++row)
        for (int c = 0; c < standard::Cells; ++c)
            b.putNumber(digits(row * standard::RowSize + c * standard::CellSize + 1, standard::CellSize),
                        table[row][c]);
    return b.bytes();
}

QByteArray settingsIni(const QString& path, int padding)
{
    return cp932::encode(path) + QByteArray(padding, ' ') + "\r\n";
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

} // namespace ts::model
