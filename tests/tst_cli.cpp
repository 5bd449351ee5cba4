// turfscan-cli as its users meet it: exit codes and where the messages go, the days it accepts, what
// reaches the terminal from downloaded texts, the JSON and CSV values, and the import's counts.
#include "cli/output.h"
#include "platform/text.h"
#include "support/fixtureroot.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace ts;
using namespace ts::fixture;
using namespace ts::model;

namespace {

// Texts as downloaded data may hold them, as long as their fields: escape sequences that would set
// the terminal's title and colour or clear it, a NUL, a DEL, a tab and a line break.
const QString HostileRaceName = u8("\x1b]0;x\x07\x1b[31m") + QChar(0);
const QString HostileHorseName = u8("ア\tイ\nウ\x7f\x1b[J");

Race race(int runners)
{
    Race r;
    for (int n = 1; n <= runners; ++n) {
        Runner runner;
        runner.name = n % 2 ? u8("ヒカリ") : u8("ウマ,\"イ\"");
        PastRun run;
        run.time = n % 2 ? u8("1340") : u8("1345");
        runner.runs = {run};
        r.runners.push_back(runner);
    }
    return r;
}

RaceDay day(const char* course, const char* kai, const char* nithi, std::vector<Race> races)
{
    RaceDay d;
    d.course = u8(course);
    d.kai = u8(kai);
    d.nithi = u8(nithi);
    d.races = std::move(races);
    return d;
}

std::vector<RaceResult> results(const RaceDay& d, const char* month, const char* dayOfMonth)
{
    std::vector<RaceResult> out;
    for (const Race& r : d.races) {
        RaceResult result;
        result.month = u8(month);
        result.day = u8(dayOfMonth);
        for (std::size_t n = 1; n <= r.runners.size(); ++n) {
            ResultLine l;
            l.place = digitsOf(long(n), 2);
            result.lines.push_back(l);
        }
        out.push_back(result);
    }
    return out;
}

// 96東京31 (1 June): a race of six whose name and first horse hold control characters, and a race of
// four. 96東京41: the sample day (5 October, 12 races). 96中山51 (1 December): filed under 中山,
// which lists before 東京. 96東京32: no results; a folder stands where its results file would.
struct Days {
    FixtureRoot root;
    bool ok = false;

    Days()
    {
        RaceDay hostile = day("05", "3", "1", {race(6), race(4)});
        hostile.races[0].name = HostileRaceName;
        hostile.races[0].runners[0].name = HostileHorseName;
        const RaceDay nakayama = day("06", "5", "1", {race(5)});
        const RaceDay noResults = day("05", "3", "2", {race(3)});
        ok = root.isValid() && root.fileDay(hostile, results(hostile, "06", "01"))
            && root.fileDay(sampleDay(), sampleResults()) && root.fileDay(nakayama, results(nakayama, "12", "01"))
            && root.fileDay(noResults) && QDir().mkpath(root.resultsPath(noResults));
    }
};

struct Run {
    int exitCode = -1;
    QByteArray out, err;
};

enum class Stdout { Pipe, Full, Closed };

Run runCli(const QStringList& args, Stdout to = Stdout::Pipe, const QString& workingDir = {},
        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    if (!workingDir.isEmpty())
        p.setWorkingDirectory(workingDir);
    if (to == Stdout::Full)
        p.setStandardOutputFile(u"/dev/full"_qs);
    if (to == Stdout::Closed)
        p.setChildProcessModifier([] { ::close(STDOUT_FILENO); });
    p.start(u8(TS_BIN_DIR) + u"/turfscan-cli", args);
    Run r;
    if (!p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// What the bash completion is offered for `words` (the program's name first) at word `index`, as
// data/linux/turfscan.bash asks for it: the kind of answer, then the words.
QStringList completion(const QStringList& words, qsizetype index = -1,
                       const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    const QStringList args = QStringList{u"--complete"_qs, QString::number(index < 0 ? words.size() - 1 : index)} + words;
    const Run r = runCli(args, Stdout::Pipe, {}, env);
    if (r.exitCode != 0)
        return {u"exit %1"_qs.arg(r.exitCode)};
    return QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// The options a help text names.
QStringList optionsNamed(const QByteArray& help)
{
    QStringList names;
    for (const auto& m : QRegularExpression(u"(?<![\\w-])--[a-z][a-z-]*"_qs).globalMatch(QString::fromUtf8(help)))
        if (!names.contains(m.captured()))
            names << m.captured();
    return names;
}

// The bytes a terminal would take as commands: C0 but the line end (and, where allowed, the tab),
// DEL, and C1 as UTF-8 encodes it (C2 80 to C2 9F).
bool holdsControls(const QByteArray& bytes, bool tabAllowed = false)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if ((b < 0x20 && b != '\n' && !(tabAllowed && b == '\t')) || b == 0x7f)
            return true;
        if (b == 0xC2 && i + 1 < bytes.size() && static_cast<unsigned char>(bytes[i + 1]) <= 0x9F)
            return true;
    }
    return false;
}

bool padded(const QString& s)
{
    const auto blank = [](QChar c) { return c == u' ' || c == u'\u3000'; };
    return !s.isEmpty() && (blank(s.front()) || blank(s.back()));
}

// Every string of a JSON value that starts or ends with a blank, with the path to it.
void findPadded(const QJsonValue& v, const QString& path, QStringList* found)
{
    if (v.isString() && padded(v.toString()))
        *found << path + u" = \"" + v.toString() + u'"';
    if (v.isArray())
        for (qsizetype i = 0; i < v.toArray().size(); ++i)
            findPadded(v.toArray()[i], path + u'[' + QString::number(i) + u']', found);
    if (v.isObject())
        for (const QString& key : v.toObject().keys())
            findPadded(v.toObject()[key], path + u'.' + key, found);
}

QJsonDocument parse(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    return error.error == QJsonParseError::NoError ? doc : QJsonDocument();
}

QStringList lines(const QByteArray& bytes) { return QString::fromUtf8(bytes).split(u'\n', Qt::SkipEmptyParts); }

// A pseudo-terminal to hand a child as its stderr; the test holds the other side and a descriptor
// of the terminal itself, so nothing written is lost when the child ends.
class Terminal {
public:
    Terminal()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        m_path = QString::fromLocal8Bit(::ptsname(m_master));
        m_slave = ::open(::ptsname(m_master), O_RDWR | O_NOCTTY);
        ::fcntl(m_master, F_SETFL, O_NONBLOCK);
    }
    ~Terminal()
    {
        if (m_slave >= 0)
            ::close(m_slave);
        if (m_master >= 0)
            ::close(m_master);
    }
    bool isValid() const { return m_slave >= 0; }
    QString path() const { return m_path; }
    QByteArray readAll()
    {
        QByteArray all;
        char buffer[4096];
        for (ssize_t n; (n = ::read(m_master, buffer, sizeof buffer)) > 0;)
            all.append(buffer, n);
        return all;
    }

private:
    int m_master = -1, m_slave = -1;
    QString m_path;
};

} // namespace

class TstCli : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The table's column widths at the edges of the half-width forms: U+FF61–U+FF9F take one
    // column, the full-width prolonged sound mark two.
    void columns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("columns");
        QTest::newRow("ideographic full stop, first half-width form") << u8("｡") << 1;
        QTest::newRow("semi-voiced sound mark, last half-width form") << u8("ﾟ") << 1;
        QTest::newRow("half-width prolonged sound mark") << u8("ｰ") << 1;
        QTest::newRow("full-width prolonged sound mark") << u8("ー") << 2;
        QTest::newRow("after the half-width forms") << QString(QChar(0xFFA0)) << 2;
        QTest::newRow("mixed") << u8("ﾀｰﾌスキャン1") << 12;
    }
    void columns()
    {
        QFETCH(QString, text);
        QTEST(cli::columns(text), "columns");
    }

    // A CSV cell is quoted when it holds a comma or a quote; line ends and padding never reach it.
    void csvCells_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("cell");
        QTest::newRow("a quote alone") << QJsonValue(u8("a\"b")) << u8("\"a\"\"b\"");
        QTest::newRow("a comma") << QJsonValue(u8("a,b")) << u8("\"a,b\"");
        QTest::newRow("a line end is a control character") << QJsonValue(u8("a\nb")) << u8("a\uFFFDb");
        QTest::newRow("padding of either width") << QJsonValue(u8(" a\u3000")) << u8("a");
        QTest::newRow("plain") << QJsonValue(u8("ab")) << u8("ab");
        QTest::newRow("a whole number") << QJsonValue(12.0) << u8("12");
        QTest::newRow("a fraction") << QJsonValue(1.5) << u8("1.5");
    }
    void csvCells()
    {
        QFETCH(QJsonValue, value);
        QTEST(cli::csvCell(value), "cell");
    }

    // Exit codes and the streams: output that is lost fails the run, usage after a mistake goes to
    // stderr, an unknown option is named before the missing data root.
    void exitCodes_data()
    {
        QTest::addColumn<QStringList>("args"); // --root ROOT is put after the command where it says ROOT
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("rootMissing");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stderrPart");
        QTest::addColumn<bool>("stdoutEmpty");
        const QString lost = u"cannot write to standard output"_qs;
        const QStringList json{u"race"_qs, u"ROOT"_qs, u8("96東京41.dat"), u"1"_qs, u"--json"_qs};
        QTest::newRow("race --json to a full disk") << json << int(Stdout::Full) << false << 1 << lost << true;
        QTest::newRow("race --json") << json << int(Stdout::Pipe) << false << 0 << QString() << false;
        QTest::newRow("days to a closed stdout")
            << QStringList{u"days"_qs, u"ROOT"_qs} << int(Stdout::Closed) << false << 1 << lost << true;
        QTest::newRow("help to a full disk") << QStringList{u"--help"_qs} << int(Stdout::Full) << false << 1 << lost
                                             << true;
        QTest::newRow("help") << QStringList{u"--help"_qs} << int(Stdout::Pipe) << false << 0 << QString() << false;
        QTest::newRow("no command") << QStringList{} << int(Stdout::Pipe) << false << 2 << u"Commands:"_qs << true;
        QTest::newRow("unknown command") << QStringList{u"bogus"_qs} << int(Stdout::Pipe) << false << 2
                                         << u"unknown command: bogus"_qs << true;
        for (const char* command : {"import", "days", "race", "backtest"})
            QTest::addRow("%s: unknown option, no data root", command)
                << QStringList{u8(command), u"--bogus"_qs} << int(Stdout::Pipe) << true << 2
                << u8(command) + u": unknown option --bogus" << true;
        QTest::newRow("no data root") << QStringList{u"days"_qs} << int(Stdout::Pipe) << true << 2 << u8("データフォルダ")
                                      << true;
    }
    void exitCodes()
    {
        QFETCH(QStringList, args);
        QFETCH(int, to);
        QFETCH(bool, rootMissing);
        QFETCH(QString, stderrPart);
        QFETCH(bool, stdoutEmpty);
        const Days d;
        QVERIFY(d.ok);
        const qsizetype i = args.indexOf(u"ROOT"_qs);
        if (i >= 0)
            args.replace(i, d.root.path()), args.insert(i, u"--root"_qs);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (rootMissing) {
            env.insert(u"TURFSCAN_ROOT"_qs, d.root.filePath(u"missing"_qs));
            env.insert(u"HOME"_qs, d.root.filePath(u"missing"_qs));
        }
        const Run r = runCli(args, Stdout(to), {}, env);
        QTEST(r.exitCode, "exitCode");
        const QString err = QString::fromUtf8(r.err);
        QVERIFY2(stderrPart.isEmpty() ? err.isEmpty() : err.contains(stderrPart), qPrintable(err));
        QCOMPARE(r.out.isEmpty(), stdoutEmpty);
    }

    // DAY is a card file of the data tree: by name or by any path that leads to it, never another file.
    void raceDay_data()
    {
        QTest::addColumn<QString>("day"); // ROOT/ stands for the data root
        QTest::addColumn<bool>("fromRoot"); // started in the data root, else elsewhere
        QTest::addColumn<int>("exitCode");
        QTest::newRow("name") << u8("96東京31.dat") << false << 0;
        QTest::newRow("path") << u8("ROOT/開催場/東京/3/96東京31.dat") << false << 0;
        QTest::newRow("relative path") << u8("開催場/東京/3/../3/96東京31.dat") << true << 0;
        QTest::newRow("a copy outside the tree") << u8("ROOT/lzh/96東京31.dat") << false << 1;
        QTest::newRow("the jockey file") << u8("ROOT/kishu.dat") << false << 1;
        QTest::newRow("a horse file") << u8("ROOT/開催場/東京/3/96東京31.ddt") << false << 1;
        QTest::newRow("a folder") << u8("ROOT/開催場/東京/3") << false << 1;
        QTest::newRow("/etc/passwd") << u"/etc/passwd"_qs << false << 1;
        QTest::newRow("name not filed") << u8("96東京39.dat") << false << 1;
    }
    void raceDay()
    {
        QFETCH(QString, day);
        QFETCH(bool, fromRoot);
        const Days d;
        QVERIFY(d.ok);
        for (const char* file : {"96東京31.dat", "96東京31.ddt"})
            QVERIFY(QFile::copy(d.root.filePath(u8("開催場/東京/3/") + u8(file)), d.root.filePath(u"lzh/"_qs + u8(file))));
        day.replace(u"ROOT/"_qs, d.root.path());
        const Run r = runCli({u"race"_qs, u"--root"_qs, d.root.path(), day, u"2"_qs, u"--json"_qs}, Stdout::Pipe,
                          fromRoot ? d.root.path() : QDir::tempPath());
        QTEST(r.exitCode, "exitCode");
        if (r.exitCode == 0)
            QCOMPARE(parse(r.out)[u"race"].toInt(), 2);
        else
            QVERIFY(r.out.isEmpty());
    }

    // days, as a table and as JSON: in date order, the day without results last, a folder in place of
    // the results file is no results file.
    void days()
    {
        const Days d;
        QVERIFY(d.ok);
        const Run text = runCli({u"days"_qs, u"--root"_qs, d.root.path()});
        QCOMPARE(text.exitCode, 0);
        QStringList rows = lines(text.out);
        QCOMPARE(rows.size(), 5);
        rows.removeFirst();
        for (QString& row : rows)
            row = row.simplified();
        QCOMPARE(rows, (QStringList{u8("96東京31.dat 東京 3回1日 2R あり 1996-06-01"),
                                    u8("96東京41.dat 東京 4回1日 12R あり 1996-10-05"),
                                    u8("96中山51.dat 中山 5回1日 1R あり 1996-12-01"),
                                    u8("96東京32.dat 東京 3回2日 1R なし")}));

        const Run json = runCli({u"days"_qs, u"--root"_qs, d.root.path(), u"--json"_qs});
        QCOMPARE(json.exitCode, 0);
        const QJsonArray days = parse(json.out).array();
        QCOMPARE(days.size(), 4);
        QCOMPARE(days[1].toObject(), (QJsonObject{{u"day"_qs, u8("96東京41.dat")},
                                                  {u"basho"_qs, u8("東京")},
                                                  {u"kai"_qs, 4},
                                                  {u"nithi"_qs, 1},
                                                  {u"date"_qs, u"1996-10-05"_qs},
                                                  {u"races"_qs, 12},
                                                  {u"results"_qs, true}}));
        QCOMPARE(days[2][u"day"].toString(), u8("96中山51.dat"));
        QCOMPARE(days[3][u"day"].toString(), u8("96東京32.dat"));
        QCOMPARE(days[3][u"results"].toBool(), false);
        QVERIFY(days[3][u"date"].isNull());

        FixtureRoot empty;
        QVERIFY(empty.isValid());
        const Run none = runCli({u"days"_qs, u"--root"_qs, empty.path(), u"--json"_qs});
        QCOMPARE(none.exitCode, 0);
        QCOMPARE(parse(none.out).array(), QJsonArray());
    }

    // Days of 1999 and of 2020 in one root: days lists them by the century rule (a day without results
    // after the dated days of its year), the backtest takes the dates asked for in either form and
    // breaks them down by year in order.
    void acrossTheCentury()
    {
        FixtureRoot root;
        QVERIFY(root.isValid());
        const auto in = [](const char* yy, RaceDay d) {
            d.year = u8(yy);
            return d;
        };
        const RaceDay late99 = in("99", day("05", "5", "1", {race(5)}));
        const RaceDay dec99 = in("99", day("06", "5", "1", {race(6)}));
        const RaceDay undated99 = in("99", day("05", "1", "2", {race(3)}));
        const RaceDay jan20 = in("20", day("06", "1", "1", {race(7)}));
        const RaceDay feb20 = in("20", day("05", "1", "1", {race(8)}));
        const RaceDay undated20 = in("20", day("05", "2", "2", {race(3)}));
        QVERIFY(root.fileDay(late99, results(late99, "11", "28")) && root.fileDay(dec99, results(dec99, "12", "05"))
                && root.fileDay(undated99) && root.fileDay(jan20, results(jan20, "01", "05"))
                && root.fileDay(feb20, results(feb20, "02", "01")) && root.fileDay(undated20));

        const Run json = runCli({u"days"_qs, u"--root"_qs, root.path(), u"--json"_qs});
        QCOMPARE(json.exitCode, 0);
        QStringList order, dates;
        for (const QJsonValue& d : parse(json.out).array()) {
            order << d[u"day"].toString();
            dates << d[u"date"].toString();
        }
        QCOMPARE(order, (QStringList{u8("99東京51.dat"), u8("99中山51.dat"), u8("99東京12.dat"), u8("20中山11.dat"),
                                     u8("20東京11.dat"), u8("20東京22.dat")}));
        QCOMPARE(dates, (QStringList{u"1999-11-28"_qs, u"1999-12-05"_qs, QString(), u"2020-01-05"_qs,
                                     u"2020-02-01"_qs, QString()}));

        for (const QStringList& range : {QStringList{u"19991201"_qs, u"20200131"_qs}, QStringList{u"991201"_qs, u"200131"_qs}}) {
            const Run bt = runCli({u"backtest"_qs, u"--root"_qs, root.path(), u"--from"_qs, range[0], u"--to"_qs, range[1],
                                u"--by"_qs, u"year"_qs, u"--json"_qs});
            QCOMPARE(bt.exitCode, 0);
            const QJsonObject o = parse(bt.out).object();
            QCOMPARE(o[u"total"][u"days"].toInt(), 2);
            QCOMPARE(o[u"total"][u"races"].toInt(), 2);
            QStringList years;
            for (const QJsonValue& g : o[u"groups"].toArray())
                years << g[u"key"].toString() + u':' + QString::number(g[u"races"].toInt());
            QCOMPARE(years, (QStringList{u"1999:1"_qs, u"2020:1"_qs}));
        }
        const Run all = runCli({u"backtest"_qs, u"--root"_qs, root.path(), u"--by"_qs, u"month"_qs, u"--json"_qs});
        QCOMPARE(all.exitCode, 0);
        QStringList months;
        for (const QJsonValue& g : parse(all.out)[u"groups"].toArray())
            months << g[u"key"].toString();
        QCOMPARE(months, (QStringList{u8("1月"), u8("2月"), u8("11月"), u8("12月")}));
    }

    // Control characters of downloaded texts never reach the terminal: the table and the CSV show
    // them as U+FFFD, the JSON keeps them as escapes.
    void controlCharacters_data()
    {
        QTest::addColumn<QString>("race");
        QTest::addColumn<QStringList>("form");
        QTest::newRow("table") << u"1"_qs << QStringList{};
        QTest::newRow("csv") << u"1"_qs << QStringList{u"--csv"_qs};
        QTest::newRow("json") << u"1"_qs << QStringList{u"--json"_qs};
        QTest::newRow("all, table") << u"all"_qs << QStringList{};
        QTest::newRow("all, csv") << u"all"_qs << QStringList{u"--csv"_qs};
    }
    void controlCharacters()
    {
        QFETCH(QString, race);
        QFETCH(QStringList, form);
        const Days d;
        QVERIFY(d.ok);
        const Run r = runCli(QStringList{u"race"_qs, u"--root"_qs, d.root.path(), u8("96東京31.dat"), race} + form);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(!holdsControls(r.out), r.out.constData());
        const QString output = QString::fromUtf8(r.out);
        const QChar mark(0xFFFD);
        if (form == QStringList{u"--json"_qs}) {
            const QJsonObject o = parse(r.out).object();
            QCOMPARE(o[u"hondai"].toString(), HostileRaceName);
            QCOMPARE(o[u"runners"][0][u"bamei"].toString(), HostileHorseName);
        } else if (form.isEmpty()) {
            QVERIFY2(output.contains(mark + u"]0;x" + mark + mark + u"[31m" + mark), qPrintable(output));
            QVERIFY(output.contains(u8("ア") + mark + u8("イ") + mark + u8("ウ") + mark + mark + u"[J"));
        } else {
            QVERIFY(output.contains(u8(",ア") + mark + u8("イ") + mark + u8("ウ") + mark + mark + u"[J,"));
        }
    }

    // JSON and CSV values hold no padding of their fields, in any race of a day (the sample day has a
    // steeplechase, whose type text the board pads with a full-width blank, and names of every length).
    void noPadding()
    {
        const Days d;
        QVERIFY(d.ok);
        const Run json = runCli({u"race"_qs, u"--root"_qs, d.root.path(), u8("96東京41.dat"), u"all"_qs, u"--json"_qs});
        QCOMPARE(json.exitCode, 0);
        const QJsonArray races = parse(json.out).array();
        QCOMPARE(races.size(), 12);
        QStringList found;
        findPadded(races, u"races"_qs, &found);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
        QCOMPARE(races[3][u"shubethu"].toString(), u8("障害"));

        const Run csv = runCli({u"race"_qs, u"--root"_qs, d.root.path(), u8("96東京41.dat"), u"all"_qs, u"--csv"_qs});
        QCOMPARE(csv.exitCode, 0);
        for (const QString& row : lines(csv.out))
            for (const QString& cell : row.split(u','))
                QVERIFY2(!padded(cell), qPrintable(row));
    }

    // race DAY all: every race of the card, each as race DAY R gives it.
    void allRaces()
    {
        const Days d;
        QVERIFY(d.ok);
        const QStringList day{u"race"_qs, u"--root"_qs, d.root.path(), u8("96東京31.dat")};
        const Run all = runCli(day + QStringList{u"all"_qs, u"--json"_qs});
        QCOMPARE(all.exitCode, 0);
        const QJsonArray races = parse(all.out).array();
        QCOMPARE(races.size(), 2);
        for (int r = 1; r <= 2; ++r) {
            const Run one = runCli(day + QStringList{QString::number(r), u"--json"_qs});
            QCOMPARE(one.exitCode, 0);
            QCOMPARE(races[r - 1].toObject(), parse(one.out).object());
        }

        // One CSV: the header once, the rows of race 1 and 2 with the race in front.
        const Run csv = runCli(day + QStringList{u"all"_qs, u"--csv"_qs});
        QCOMPARE(csv.exitCode, 0);
        const QStringList rows = lines(csv.out);
        QVERIFY(rows[0].startsWith(u"race,uma,waku,"_qs));
        QStringList racesOfRows;
        for (const QString& row : rows.mid(1))
            racesOfRows << row.section(u',', 0, 0);
        QCOMPARE(racesOfRows.mid(0, 10), (QStringList{u"1"_qs, u"1"_qs, u"1"_qs, u"1"_qs, u"1"_qs, u"1"_qs,
                                                      u"2"_qs, u"2"_qs, u"2"_qs, u"2"_qs}));
        const Run one = runCli(day + QStringList{u"1"_qs, u"--csv"_qs});
        QCOMPARE(lines(one.out)[1], rows[1].section(u',', 1));

        const Run text = runCli(day + QStringList{u"all"_qs});
        QCOMPARE(text.exitCode, 0);
        QCOMPARE(QString::fromUtf8(text.out).count(u8("推奨順")), 2);
    }

    // import counts what it did on a last line of stderr, and shows its progress there only when
    // stderr is a terminal; stdout keeps one line per archive, a name from outside made harmless.
    void importCounts()
    {
        FixtureRoot root;
        QVERIFY(root.isValid());
        const RaceDay d = day("05", "3", "1", {race(6)});
        QVERIFY(root.makeArchive(u"96053101.lzh"_qs, raceDataMembers(d)));
        QVERIFY(root.makeArchive(u"96053102.lzh"_qs, raceDataMembers(d))); // the same day again
        QVERIFY(root.makeArchive(u"s96053101.lzh"_qs, resultsMembers(d, results(d, "06", "01"))));
        const QString junk = u8("9\x1b[2Jjunk.lzh");
        QVERIFY(writeBytes(root.filePath(u"lzh/"_qs + junk), "not an archive"));
        const QString binary = u8(TS_BIN_DIR) + u"/turfscan-cli";
        const QStringList args{u"import"_qs, u"--root"_qs, root.path()};

        Terminal terminal;
        if (!terminal.isValid())
            QSKIP("no pseudo-terminal can be opened here (no /dev/pts)");
        QProcess onTerminal;
        onTerminal.setStandardErrorFile(terminal.path());
        onTerminal.start(binary, args);
        QVERIFY(onTerminal.waitForFinished(60000));
        QCOMPARE(onTerminal.exitCode(), 1);
        const QString out = QString::fromUtf8(onTerminal.readAllStandardOutput());
        QCOMPARE(out.count(u'\n'), 4);
        QVERIFY2(out.startsWith(u8("9") + QChar(0xFFFD) + u"[2Jjunk.lzh\t"), qPrintable(out)); // ESC sorts first
        const QString screen = QString::fromUtf8(terminal.readAll());
        QVERIFY2(screen.contains(u8("\r\x1b[K解凍中 2/4  96053101.lzh")), qPrintable(screen));
        QVERIFY(screen.contains(u8("解凍中 4/4  s96053101.lzh\r\x1b[K")));
        QVERIFY(screen.endsWith(u8("\x1b[K解凍 2件、解凍済み 1件、解凍できず 1件\r\n")));

        const Run again = runCli(args);
        QCOMPARE(again.exitCode, 1);
        QCOMPARE(QString::fromUtf8(again.err), u8("解凍 0件、解凍済み 3件、解凍できず 1件\n"));
    }
    // The completion offers every command of the usage and, after a command, exactly the options its
    // --help names: a command or option added to one and not the other fails here.
    void completionMatchesHelp()
    {
        const Run usage = runCli({u"--help"_qs});
        QCOMPARE(usage.exitCode, 0);
        QStringList commands;
        for (const auto& m : QRegularExpression(u"^  ([a-z][a-z-]*) "_qs, QRegularExpression::MultilineOption)
                                 .globalMatch(QString::fromUtf8(usage.out)))
            commands << m.captured(1);
        QVERIFY(commands.size() >= 5);
        const QString cli = u"turfscan-cli"_qs;
        QCOMPARE(sorted(completion({cli, u""_qs})),
                 sorted(QStringList{u"words"_qs, u"--help"_qs, u"--version"_qs} + commands));
        for (const QString& command : commands) {
            const Run help = runCli({command, u"--help"_qs});
            QCOMPARE(help.exitCode, 0);
            QStringList named = optionsNamed(help.out);
            if (!named.contains(u"--help"_qs))
                named << u"--help"_qs;
            QCOMPARE(sorted(completion({cli, command, u"-"_qs})), sorted(QStringList{u"words"_qs} + named));
        }
    }

    void completionValues_data()
    {
        QTest::addColumn<QStringList>("words"); // after the program's name; %ROOT% the fixture's root
        QTest::addColumn<QStringList>("offered");
        const QStringList keys{u"course"_qs, u"surface"_qs, u"distance"_qs, u"class"_qs,
                               u"runners"_qs, u"going"_qs, u"month"_qs, u"year"_qs};
        QTest::newRow("--by keys") << QStringList{u"backtest"_qs, u"--by"_qs, u""_qs} << (QStringList{u"words"_qs} + keys);
        QTest::newRow("--by prefix") << QStringList{u"backtest"_qs, u"--json"_qs, u"--by"_qs, u"mo"_qs}
                                     << QStringList{u"words"_qs, u"month"_qs};
        QTest::newRow("--course") << QStringList{u"backtest"_qs, u"--course"_qs, u8("東")}
                                  << QStringList{u"words"_qs, u8("東京")};
        QTest::newRow("a date: nothing") << QStringList{u"backtest"_qs, u"--from"_qs, u""_qs} << QStringList{u"words"_qs};
        QTest::newRow("--root") << QStringList{u"days"_qs, u"--root"_qs, u""_qs} << QStringList{u"dirs"_qs};
        QTest::newRow("import operands") << QStringList{u"import"_qs, u"--delete"_qs, u""_qs} << QStringList{u"archives"_qs};
        QTest::newRow("filed days") << QStringList{u"race"_qs, u"--root"_qs, u"%ROOT%"_qs, u""_qs}
                                    << QStringList{u"words"_qs, u8("96中山51.dat"), u8("96東京31.dat"), u8("96東京32.dat"), u8("96東京41.dat")};
        QTest::newRow("day prefix") << QStringList{u"race"_qs, u"--json"_qs, u"--root"_qs, u"%ROOT%"_qs, u8("96東京4")}
                                    << QStringList{u"words"_qs, u8("96東京41.dat")};
        QStringList races{u"words"_qs, u"all"_qs};
        for (int r = 1; r <= 12; ++r)
            races << QString::number(r);
        QTest::newRow("race number") << QStringList{u"race"_qs, u"--root"_qs, u"%ROOT%"_qs, u8("96東京41.dat"), u""_qs} << races;
        QTest::newRow("after the race") << QStringList{u"race"_qs, u8("96東京41.dat"), u"1"_qs, u""_qs} << QStringList{u"words"_qs};
        QTest::newRow("unknown command") << QStringList{u"bogus"_qs, u"-"_qs} << QStringList{u"words"_qs};
    }
    void completionValues()
    {
        QFETCH(QStringList, words);
        QFETCH(QStringList, offered);
        const Days d;
        QVERIFY(d.ok);
        for (QString& w : words)
            w.replace(u"%ROOT%"_qs, d.root.path());
        QCOMPARE(completion(QStringList{u"turfscan-cli"_qs} + words), offered);
    }

    // The days of the root the environment names, as every command takes it.
    void completionRootFromEnvironment()
    {
        const Days d;
        QVERIFY(d.ok);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"TURFSCAN_ROOT"_qs, d.root.path());
        QCOMPARE(completion({u"turfscan-cli"_qs, u"race"_qs, u8("96中")}, -1, env),
                 (QStringList{u"words"_qs, u8("96中山51.dat")}));
    }

    // The shipped completion script, run by bash as the shell runs it on Tab.
    void completionScript_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("reply");
        QTest::newRow("option") << QStringList{u"backtest"_qs, u"--b"_qs} << QStringList{u"--by"_qs};
        QTest::newRow("key") << QStringList{u"backtest"_qs, u"--by"_qs, u"ye"_qs} << QStringList{u"year"_qs};
        QTest::newRow("folder") << QStringList{u"days"_qs, u"--root"_qs, u"%DIR%/su"_qs} << QStringList{u"%DIR%/sub"_qs};
        QTest::newRow("archive") << QStringList{u"import"_qs, u"%DIR%/9"_qs} << QStringList{u"%DIR%/96101903.lzh"_qs};
    }
    void completionScript()
    {
        QFETCH(QStringList, words);
        QFETCH(QStringList, reply);
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(u"sub"_qs)));
        QVERIFY(writeBytes(dir.filePath(u"96101903.lzh"_qs), "x"));
        QVERIFY(writeBytes(dir.filePath(u"9notes.txt"_qs), "x"));
        for (QStringList* list : {&words, &reply})
            for (QString& w : *list)
                w.replace(u"%DIR%"_qs, dir.path());
        const QString cli = u8(TS_BIN_DIR) + u"/turfscan-cli";
        QProcess bash;
        bash.start(u"bash"_qs, QStringList{u"-c"_qs,
                                           u"source \"$0\"; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); "
                                           "_turfscan \"$1\" \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"; "
                                           "printf '%s\\n' \"${COMPREPLY[@]}\""_qs,
                                           u8(TS_SOURCE_DIR) + u"/data/linux/turfscan.bash", cli} + words);
        QVERIFY(bash.waitForFinished(20000));
        QCOMPARE(QString::fromUtf8(bash.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts), reply);
    }
};

QTEST_GUILESS_MAIN(TstCli)
#include "tst_cli.moc"
