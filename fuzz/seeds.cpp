// fuzz-seeds DIR: writes the seed corpus of every fuzz target into DIR/<target>/, made with the
// fixture writers from the sample day, the simulated season of the demo data and the distribution
// disk's script, so the seeds follow the formats as the code writes them.
#include "fuzzsupport.h"

#include "csv/out/export.h"
#include "datastore/settingsfile.h"
#include "platform/cp932.h"
#include "model/demodata.h"
#include "support/fixtureroot.h"
#include "model/season.h"

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace ts;
using namespace ts::fixture;
using namespace ts::model;

namespace {

class Corpus {
public:
    Corpus(const QString& dir, const char* target) : m_dir(dir + u'/' + QLatin1String(target) + u'/')
    {
        QDir(m_dir).removeRecursively();
        TS_FUZZ_CHECK(QDir().mkpath(m_dir));
    }
    void add(const char* name, const QByteArray& bytes) { fuzz::write(m_dir + QLatin1String(name), bytes); }
    void add(const char* name, const std::vector<QByteArray>& parts) { add(name, fuzz::join(parts)); }

private:
    QString m_dir;
};

QByteArray cp932Lines(const char* utf8)
{
    QByteArray bytes = cp932::encode(QString::fromUtf8(utf8));
    return bytes.replace("\n", "\r\n");
}

// The first `races` races of `day`, and their results.
RaceDay firstRaces(const RaceDay& day, std::size_t races)
{
    RaceDay d = day;
    d.races.resize(std::min(races, d.races.size()));
    return d;
}
std::vector<RaceResult> firstResults(const std::vector<RaceResult>& results, std::size_t races)
{
    return {results.begin(), results.begin() + qsizetype(std::min(races, results.size()))};
}

// One day of every racecourse the season has, other than the sample day's.
std::vector<const SimDay*> otherDays()
{
    std::vector<const SimDay*> out;
    QStringList courses{sampleDay().course};
    for (const SimDay& d : season(DefaultSeed).days)
        if (!courses.contains(d.day.course)) {
            courses << d.day.course;
            out.push_back(&d);
        }
    return out;
}

// The jockey and trainer files of the people who ride and train the runners of `day`.
std::vector<QByteArray> peopleOf(const RaceDay& day)
{
    QStringList jockeyCodes, trainerCodes;
    for (const Race& race : day.races)
        for (const Runner& r : race.runners) {
            jockeyCodes << r.jockeyCode;
            trainerCodes << r.trainerCode;
        }
    std::vector<Person> jockeys, trainers;
    for (const Person& p : sampleJockeys())
        if (jockeyCodes.contains(p.code))
            jockeys.push_back(p);
    for (const Person& p : sampleTrainers())
        if (trainerCodes.contains(p.code))
            trainers.push_back(p);
    return {jockeyFile(jockeys), trainerFile(trainers)};
}

void raceSeeds(const QString& dir)
{
    Corpus c(dir, "race");
    const QByteArray standard = standardTimeFile(sampleStandardTimes());
    const auto add = [&](const QString& name, const RaceDay& day, const QByteArray& horses, const QByteArray& results,
                         const QByteArray& standardTimes) {
        std::vector<QByteArray> parts{cardFile(day), horses, results, standardTimes};
        for (const QByteArray& p : peopleOf(day))
            parts.push_back(p);
        c.add(qPrintable(name), parts);
    };
    const RaceDay& day = sampleDay();
    add(QStringLiteral("sample-day"), day, horseFile(day), resultsFile(day, sampleResults()), standard);
    add(QStringLiteral("sample-day-no-results"), day, horseFile(day), {}, standard);
    // The sample day's races one by one: steeplechase, debut horses, handicaps, a dead heat.
    for (std::size_t r = 0; r < day.races.size(); ++r) {
        RaceDay one = day;
        one.races = {day.races[r]};
        const std::vector<RaceResult> result{sampleResults().at(r)};
        add(QStringLiteral("sample-race-%1").arg(r + 1), one, horseFile(one), resultsFile(one, result), standard);
    }
    // A horse file that ends early: the card's later runners have no record.
    QByteArray shortHorses = horseFile(day);
    shortHorses.truncate(20 * 1825 + 700);
    add(QStringLiteral("sample-day-short-horse-file"), day, shortHorses, {}, standard);
    for (const SimDay* d : otherDays()) {
        const RaceDay three = firstRaces(d->day, 3);
        add(u"season-" + d->day.year + d->day.course + d->day.kai + d->day.nithi, three, horseFile(three),
            resultsFile(three, firstResults(d->results, 3)), standardTimeFile(realisticStandardTimes()));
    }
}

void peopleSeeds(const QString& dir)
{
    Corpus c(dir, "people");
    const QByteArray kishu = settingsIni(QStringLiteral("kishu.dat"), settings::KishuPadding);
    const QByteArray chou = settingsIni(QStringLiteral("chou.dat"), settings::ChouPadding);
    const std::vector<Person>& jockeys = sampleJockeys();
    const std::vector<Person>& trainers = sampleTrainers();
    QByteArray allCodes;
    for (const Person& p : jockeys)
        allCodes += p.code.toLatin1();
    for (const Person& p : trainers)
        allCodes += p.code.toLatin1();
    c.add("sample-season", {kishu, chou, jockeyFile(jockeys), trainerFile(trainers), allCodes.left(4 * 16)});

    // Small files: a code written twice (the later record wins), kind 3, a stable, unknown codes.
    std::vector<Person> fewJockeys(jockeys.begin(), jockeys.begin() + 8);
    std::vector<Person> fewTrainers(trainers.begin(), trainers.begin() + 8);
    fewJockeys.push_back(jockeys.back());
    fewJockeys.back().code = fewJockeys.front().code;
    fewJockeys.back().kind = QStringLiteral("3");
    fewJockeys.back().stable = fewTrainers[2].code;
    QByteArray codes;
    for (std::size_t i = 0; i < 8; ++i)
        codes += fewJockeys[i].code.toLatin1() + fewTrainers[i].code.toLatin1();
    codes += "9999    ";
    c.add("few", {kishu, chou, jockeyFile(fewJockeys), trainerFile(fewTrainers), codes});
    // Settings files written by hand: no padding, LF only, a path from the root.
    QByteArray cut = trainerFile(fewTrainers);
    cut.chop(100); // the last record is cut short
    c.add("hand-written-settings", {QByteArray("kishu.dat\n"), QByteArray("./chou.dat"), jockeyFile(fewJockeys), cut, codes});
}

void standardSeeds(const QString& dir)
{
    Corpus c(dir, "standard");
    static constexpr const char* Tracks[] = {"11", "17", "22", "23", "24", "51", "  "};
    static constexpr int Distances[] = {1000, 1150, 1200, 1400, 1500, 1600, 1700, 1800, 2000,
                                        2100, 2200, 2300, 2400, 2500, 2600, 2800, 3000, 3200, 3600};
    for (const auto& [name, table] : {std::pair{"realistic", realisticStandardTimes()}, {"sample", sampleStandardTimes()}}) {
        for (int course : {1, 5, 10, 11}) {
            QByteArray queries;
            for (const char* track : Tracks)
                for (int d : Distances)
                    queries += digitsOf(course, 2).toLatin1() + track + digitsOf(d, 4).toLatin1();
            queries += "05 11600 ";
            c.add(qPrintable(QStringLiteral("%1-%2").arg(QLatin1String(name)).arg(course)),
                  {standardTimeFile(table), queries});
        }
    }
    QByteArray shortFile = standardTimeFile(realisticStandardTimes());
    shortFile.truncate(9 * 145 + 47);
    c.add("short-file", {shortFile, QByteArray("10111600102324001011360010241000")});
}

void filingSeeds(const QString& dir)
{
    Corpus c(dir, "filing");
    QTemporaryDir scratch;
    TS_FUZZ_CHECK(scratch.isValid());
    const QDateTime stamp(QDate(1996, 10, 5), QTime(18, 0), Qt::UTC);
    const auto archive = [&](const char* name, const std::vector<Member>& members) {
        const QString path = scratch.filePath(QLatin1String(name));
        QString error;
        if (!makeLhaArchive(path, members, stamp, &error)) {
            std::fprintf(stderr, "fuzz-seeds: %s\n", qPrintable(error));
            std::exit(1);
        }
        c.add(name, fuzz::read(path));
    };
    const RaceDay one = firstRaces(sampleDay(), 1);
    const std::vector<RaceResult> oneResult = firstResults(sampleResults(), 1);
    archive("race-data-one-race.lzh", raceDataMembers(one));
    archive("results-one-race.lzh", resultsMembers(one, oneResult));
    const RaceDay two = firstRaces(otherDays().front()->day, 2);
    archive("race-data-two-races.lzh", raceDataMembers(two));
    // An unknown racecourse code, files of the program and a stray member beside the day's.
    RaceDay other = one;
    other.course = QStringLiteral("99");
    std::vector<Member> members = raceDataMembers(other);
    members.push_back({QStringLiteral("Kishu.ini"), QByteArray("/etc/passwd\r\n")});
    members.push_back({QStringLiteral("readme.txt"), QByteArray("x")});
    archive("race-data-other-course.lzh", members);
    archive("both-kinds.lzh", {raceDataMembers(one)[0], raceDataMembers(one)[1], resultsMembers(one, oneResult)[0]});

    // Member lists, made into stored archives by the target: the race-day header can be mutated.
    const auto list = [&](const char* name, const std::vector<Member>& members) {
        std::vector<QByteArray> parts;
        for (const Member& m : members)
            parts.insert(parts.end(), {m.name.toLatin1(), m.bytes});
        c.add(name, parts);
    };
    QByteArray card = cardFile(one);
    const QByteArray horses = horseFile(one).left(2 * 1825);
    const QByteArray results = resultsFile(one, oneResult);
    const auto dayMembers = [&](const QByteArray& cardBytes) {
        return std::vector<Member>{{QStringLiteral("jra#den1.dat"), cardBytes},
                                   {QStringLiteral("jra#umaj.dat"), horses},
                                   {QStringLiteral("jra#sei1.dat"), results}};
    };
    list("members-day", dayMembers(card));
    list("members-header-cut", dayMembers(card.left(5)));
    QByteArray otherCourse = card;
    otherCourse.replace(0, 6, "129631");
    list("members-other-course", dayMembers(otherCourse));
    QByteArray dotMeeting = card;
    dotMeeting.replace(4, 1, ".");
    list("members-dot-meeting", dayMembers(dotMeeting));
    std::vector<Member> hostile = dayMembers(card);
    hostile.push_back({QStringLiteral("Kishu.ini"), QByteArray("x")});
    hostile.push_back({QStringLiteral("../jra#den1.dat"), QByteArray("x")});
    hostile.push_back({QStringLiteral("jra#den1.dat"), otherCourse});
    list("members-hostile", hostile);
}

// The CSV import's seeds: the sample day and one day of each other racecourse, exported in both
// forms (results and payouts; the public dataset's wide form), UTF-8 and CP932, whole and cut short.
void csvSeeds(const QString& dir)
{
    Corpus c(dir, "csv");
    FixtureRoot root;
    TS_FUZZ_CHECK(root.fileDay(firstRaces(sampleDay(), 3), firstResults(sampleResults(), 3)));
    for (const SimDay* d : otherDays())
        TS_FUZZ_CHECK(root.fileDay(firstRaces(d->day, 2), firstResults(d->results, 2)));
    const QString previous = QDir::currentPath();
    TS_FUZZ_CHECK(root::set(root.path()));
    for (const csv::Form form : {csv::Form::Export, csv::Form::Dataset}) {
        QTemporaryDir out;
        csv::ExportSummary summary;
        TS_FUZZ_CHECK(csv::writeExport(out.path(), {}, form, &summary).isEmpty());
        const bool dataset = form == csv::Form::Dataset;
        const QByteArray results = fuzz::read(out.filePath(dataset ? QStringLiteral("race_result.csv") : QStringLiteral("results.csv")));
        const QByteArray payouts = fuzz::read(out.filePath(dataset ? QStringLiteral("odds.csv") : QStringLiteral("payouts.csv")));
        const QString name = dataset ? QStringLiteral("dataset") : QStringLiteral("export");
        c.add(qPrintable(name), {results, payouts});
        c.add(qPrintable(name + u"-cp932"), {cp932::encode(QString::fromUtf8(results)), cp932::encode(QString::fromUtf8(payouts))});
        const auto lines = [](const QByteArray& b, int n) {
            qsizetype at = 0;
            for (int i = 0; i < n && at >= 0; ++i)
                at = b.indexOf('\n', at + 1);
            return at < 0 ? b : b.left(at + 1);
        };
        c.add(qPrintable(name + u"-short"), {lines(results, 12), lines(payouts, 4)});
        c.add(qPrintable(name + u"-results-only"), {lines(results, 30), QByteArray()});
    }
    QDir::setCurrent(previous);
}

void diskArchiveSeeds(const QString& dir)
{
    Corpus c(dir, "diskarchive");
    QTemporaryDir scratch;
    TS_FUZZ_CHECK(scratch.isValid());
    const std::vector<Person> jockeys(sampleJockeys().begin(), sampleJockeys().begin() + 2);
    const std::vector<Person> trainers(sampleTrainers().begin(), sampleTrainers().begin() + 2);
    const QString path = scratch.filePath(QStringLiteral("TSDATA1.LZH"));
    QString error;
    if (!makeLhaArchive(path, {{QStringLiteral("kishu.dat"), jockeyFile(jockeys)}, {QStringLiteral("chou.dat"), trainerFile(trainers)}},
                        QDateTime(QDate(1996, 10, 1), QTime(9, 0), Qt::UTC), &error)) {
        std::fprintf(stderr, "fuzz-seeds: %s\n", qPrintable(error));
        std::exit(1);
    }
    c.add("reference-files.lzh", fuzz::read(path));

    const RaceDay one = firstRaces(sampleDay(), 1);
    const auto name = [](const char* utf8) { return cp932::encode(QString::fromUtf8(utf8)); };
    c.add("sample-data", {name("開催場/東京/4/96東京41.dat"), cardFile(one), name("開催場\\東京\\4\\96東京41.ddt"),
                          horseFile(one).left(1825), name("成績/96東京41.sei"), resultsFile(one, firstResults(sampleResults(), 1)),
                          QByteArray("lzh/"), {}});
    c.add("plain-names", {QByteArray("kishu.dat"), jockeyFile(jockeys), QByteArray("chou.dat"), trainerFile(trainers),
                          QByteArray("kishu.dat"), QByteArray("later, kept out")});
    c.add("hostile-names", {QByteArray("../up"), QByteArray("x"), QByteArray("/abs"), QByteArray("x"),
                            QByteArray("a/../../b"), QByteArray("x"), QByteArray("ok"), QByteArray("first"),
                            QByteArray("ok"), QByteArray("second"), QByteArray("ok/inside"), QByteArray("x"),
                            QByteArray("ctl\x01"), QByteArray("x")});
}

void installerSeeds(const QString& dir)
{
    Corpus c(dir, "installer");
    QByteArray disk = fuzz::read(QStringLiteral(TS_SOURCE_DIR "/data/INSTALL.INI"));
    if (!disk.isEmpty())
        c.add("distribution-disk", disk.replace("@FREESIZE@", "2450"));
    c.add("directory-words", cp932Lines("[Environ]\nAppName=ターフスキャン\nInitDir=~/turfscan\nFreeSize=2450\n"
                                        "[Install]\n; comment\n\n  ;not a comment\ncopy a %SETUP%\ncopy b %%win%%x\n"
                                        "%SYSTEM%lead\ncopy c %SETUP\ncopy d %OTHER%e\n%%%\n"));
    c.add("disk-changes", cp932Lines("[environ]\nappname = 名前\ninitdir=\"/opt/ts\"\nfreesize=12\n[Install]\n"
                                     "CHANGEFD disk2/PROOF ディスク２\nchangefd p\nx CHANGEFD p l m\nCHANGEFD\n"
                                     "[Environ]\nquit\nnever run\n"));
    c.add("failing-command", cp932Lines("[Environ]\nAppName=a\nInitDir=x\nFreeSize=-1\n[Install]\nmakedir %SETUP%x\n"
                                        "fail here\n"));
    c.add("long-lines", cp932Lines(qPrintable(u"[Environ]\nAppName=Default\n[Install]\n" + QString(300, u'a')
                                              + u"\ncopy " + QString(120, u'%') + u"SETUP%" + QString(1100, u'b')
                                              + u"\n")));
    c.add("no-install-section", QByteArray("[Environ]\r\nAppName=a\r\nInitDir=x\r\nFreeSize=1\r\n[install]\r\n[Install] \r\n[Install]"));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz-seeds DIR\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    raceSeeds(dir);
    peopleSeeds(dir);
    standardSeeds(dir);
    filingSeeds(dir);
    csvSeeds(dir);
    diskArchiveSeeds(dir);
    installerSeeds(dir);
    return 0;
}
