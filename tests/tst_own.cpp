// The user's own store (marks, notes, bets): restart, kills during an edit, two programs at once,
// a read-only and a full data root, the exchange JSON; the ledger's settling and totals; the own
// marks counted against the results; the bets and own commands of turfscan-cli.
#include "analysis/ledger.h"
#include "analysis/ownmarkstats.h"
#include "datastore/own/ownstore.h"
#include "platform/datatree.h"
#include "platform/sqlite.h"
#include "platform/text.h"
#include "support/backtestdays.h"
#include "support/fixtureroot.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ts;
using namespace Qt::StringLiterals;
using own::Bet;
using own::Mark;
using own::Ticket;

namespace {

// A day is known by its card's file name alone. LedgerDays files this one with results, and the
// ledger then reads it as 5 October 1996 at 東京.
const QString Day = u"96東京31.dat"_s;
// A horse is its name and its year of birth together. The birth text handed to writeNote is kept
// with the note but does not pick it out: survivesRestart removes this horse's note with that text
// empty.
const own::Horse Horse{u"サクラテスト"_s, 1993};

// The closing slash is needed because the helpers below append the store's file name straight to
// the root.
QString rootOf(const QTemporaryDir& d) { return d.path() + u'/'; }

// The numbers pass on exactly as written, so a test can hand in "5-3" and see what the store makes
// of it.
Bet bet(const QString& day, int race, Ticket t, const char* numbers, qint64 stake)
{
    return {0, day, race, t, QString::fromUtf8(numbers), stake};
}

// The rows of `table`; 0 also for a store killed before its schema was committed (no file, or
// version 0 without tables); -1 for anything else.
int countRows(const QString& root, const char* table)
{
    // A child killed early may not have created the file yet, which counts as no rows and not as
    // an error.
    if (!QFileInfo::exists(root + u8(own::StoreName)))
        return 0;
    sql::Database db;
    if (!db.open(root + u8(own::StoreName), false))
        return -1;
    {
        // The table is looked up first because a count over a missing table cannot even be
        // prepared. A missing table is the normal early state only while the version is still 0;
        // with any other version it means a half-made schema, hence -1.
        sql::Statement t(db, "SELECT count(*) FROM sqlite_master WHERE name = ?");
        t.bind(1, QString::fromUtf8(table));
        if (t.step() && t.integer(0) == 0)
            return db.version() == 0 ? 0 : -1;
    }
    // SQLite binds values but not table names, so the name is joined into the text. The callers
    // pass only literals.
    sql::Statement s(db, QByteArray(QByteArray("SELECT count(*) FROM ") + table).constData());
    return s.step() ? int(s.integer(0)) : -1;
}

// The check gives the single row "ok" for a sound file and descriptions of the damage otherwise,
// so looking at the first row is enough.
bool integral(const QString& root)
{
    sql::Database db;
    if (!db.open(root + u8(own::StoreName), false))
        return false;
    sql::Statement s(db, "PRAGMA integrity_check");
    return s.step() && s.text(0) == u"ok";
}

// A store with some of everything, for the round trips.
void fill(own::Store& s)
{
    // survivesRestart and exportImportSameStore count on exactly what is written here: three
    // marks, two notes and four bets. A change here has to be carried into their numbers.
    QVERIFY(s.setMark(Day, 1, 1, Mark::Honmei));
    QVERIFY(s.setMark(Day, 1, 3, Mark::Renka));
    QVERIFY(s.setMark(Day, 2, 5, Mark::Hoshi));
    // The comma, the quotes, the line break and the Japanese text are there for the JSON round
    // trip, which has to escape them and bring them back unchanged.
    QVERIFY(s.writeNote(Horse, u"1993-04-15"_s, u"重馬場が得意, \"逃げ\"\n二行目"_s, QDate(2026, 12, 1)));
    QVERIFY(s.writeNote({u"アキノキング"_s, 1988}, u"1988-04-02"_s, u"…"_s, QDate(2026, 12, 20)));
    // The two equal bets are deliberate: someone may buy the same ticket twice, so neither the
    // store nor an import may fold them into one. "5-3" is out of order to show that pairs are
    // stored smaller number first.
    QVERIFY(s.addBets({bet(Day, 1, Ticket::Win, "1", 1000), bet(Day, 1, Ticket::Win, "1", 1000),
                       bet(Day, 2, Ticket::Quinella, "5-3", 300), bet(Day, 2, Ticket::Bracket, "2-2", 200)}));
}

// A tmpfs of `size` mounted at `dir`; false where mounting is not allowed.
bool mountTmpfs(const QString& dir, const char* options)
{
    return ::mount("tmpfs", dir.toLocal8Bit().constData(), "tmpfs", 0, options) == 0;
}

// The ledger fixture, counted by hand:
//   96東京31 R1: 1 wins ¥250; places 1 ¥120, 2 ¥150, 3 ¥300; bracket 1-2 ¥480; quinella 1-2 ¥600.
//   96東京31 R2: a dead heat, 3 (¥700) and 5 (¥900); quinella 3-5 ¥1500.
//   96中山41: filed without results.
struct LedgerDays {
    fixture::MixedDays days;
    std::vector<model::RaceResult> results;
    LedgerDays()
    {
        results = days.tokyoResults;
        model::RaceResult& r1 = results[0];
        r1.win = {1, 0, 250};
        r1.place = {{{1, 0, 120}, {2, 0, 150}, {3, 0, 300}}};
        r1.bracket = {1, 2, 480};
        r1.quinella = {1, 2, 600};
        model::RaceResult& r2 = results[1];
        r2.win = {3, 0, 700};
        r2.win2 = {5, 0, 900};
        r2.quinella = {3, 5, 1500};
    }
    bool file(fixture::FixtureRoot& root) const
    {
        return root.fileDay(days.tokyo, results) && root.fileDay(days.nakayama);
    }
};

const QString Nakayama = u"96中山41.dat"_s;

// The order matters: the tests pick bets, CSV lines and JSON entries by their place in this list.
// Seven bets are on races with results, with stakes of 2400 together, and the last one stays open.
std::vector<Bet> ledgerBets()
{
    return {bet(Day, 1, Ticket::Win, "1", 1000),      bet(Day, 1, Ticket::Place, "3", 500),
            bet(Day, 1, Ticket::Bracket, "1-2", 200), bet(Day, 1, Ticket::Quinella, "2-3", 300),
            bet(Day, 2, Ticket::Win, "3", 100),       bet(Day, 2, Ticket::Win, "5", 200),
            bet(Day, 2, Ticket::Win, "1", 100),       bet(Nakayama, 1, Ticket::Win, "1", 1000)};
}

// The caller owns the process that is returned. It has been waited for, so its exit code and
// output can be read at once.
QProcess* cli(const QStringList& args)
{
    auto* p = new QProcess;
    p->start(QStringLiteral(TS_BIN_DIR "/turfscan-cli"), args);
    p->waitForFinished(30000);
    return p;
}

} // namespace

class TstOwn : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void numbersAndNames_data();
    void numbersAndNames();
    void survivesRestart();
    void newerStoreLeftAlone();
    void killDuringEdits();
    void twoProgramsAtOnce();
    void readOnlyRoot();
    void fullDisk();
    void exportImportSameStore();
    void importRefusesBadEntry_data();
    void importRefusesBadEntry();
    void importKeepsDifferingMarks();
    void settleDeadHeatAndNoResults();
    void ledgerTotalsByHand();
    void ledgerGroupsByRace();
    void betsCommand();
    void ownMarksCounted();
};

// An empty `normal` means that the numbers are refused for that ticket.
void TstOwn::numbersAndNames_data()
{
    QTest::addColumn<int>("ticket");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("normal");
    QTest::newRow("win") << int(Ticket::Win) << u"04"_s << u"4"_s;
    QTest::newRow("win 19") << int(Ticket::Win) << u"19"_s << QString();
    QTest::newRow("win pair") << int(Ticket::Win) << u"1-2"_s << QString();
    // The pair is ordered by value and not as text, where "11" would come before "4".
    QTest::newRow("quinella order") << int(Ticket::Quinella) << u"11-4"_s << u"4-11"_s;
    // A quinella needs two different horses, while a bracket can hold several horses, so 8-8 is a
    // real bracket bet in the next row.
    QTest::newRow("quinella same") << int(Ticket::Quinella) << u"4-4"_s << QString();
    QTest::newRow("bracket same") << int(Ticket::Bracket) << u"8-8"_s << u"8-8"_s;
    // Brackets run from 1 to 8 however many horses start, so 9 is the first number out of range.
    QTest::newRow("bracket 9") << int(Ticket::Bracket) << u"1-9"_s << QString();
    // A plain integer conversion would take the sign, so this row holds the parser to bare digits.
    QTest::newRow("signs") << int(Ticket::Place) << u"+3"_s << QString();
    QTest::newRow("empty") << int(Ticket::Place) << QString() << QString();
}

void TstOwn::numbersAndNames()
{
    QFETCH(int, ticket);
    QFETCH(QString, text);
    QFETCH(QString, normal);
    QCOMPARE(own::normalNumbers(Ticket(ticket), text), normal);
    // A day names a file of the tree, never a path.
    QVERIFY(own::isDayName(Day));
    for (const QString& bad : {u"../96東京31.dat"_s, u"a/b.dat"_s, u".dat"_s, u"96東京31.sei"_s, u"..\\x.dat"_s})
        QVERIFY2(!own::isDayName(bad), qPrintable(bad));
}

void TstOwn::survivesRestart()
{
    QTemporaryDir dir;
    {
        own::Store s;
        s.setRoot(rootOf(dir));
        // Reading a root without the store reads nothing and creates nothing.
        QVERIFY(s.marks(Day, 1).empty());
        // An empty map alone does not tell "no marks" from "could not read"; error() does. A store
        // that does not exist yet is no error.
        QVERIFY(s.error().isEmpty());
        QVERIFY(!QFileInfo::exists(s.path()));
        fill(s);
        // Setting Mark::None deletes the mark instead of storing an empty one, which is why only
        // horse 1 is left in the map below.
        QVERIFY(s.setMark(Day, 1, 3, Mark::None)); // taken away again
    }
    // The first Store has gone out of scope, so this one can know only what reached the file, as
    // after a restart.
    own::Store s;
    s.setRoot(rootOf(dir));
    const std::map<int, Mark> marks = s.marks(Day, 1);
    QCOMPARE(marks.size(), std::size_t(1));
    QCOMPARE(marks.at(1), Mark::Honmei);
    const std::vector<own::Note> notes = s.notes(Horse);
    QCOMPARE(notes.size(), std::size_t(1));
    QCOMPARE(notes[0].written, QDate(2026, 12, 1));
    QCOMPARE(notes[0].born, u"1993-04-15"_s);
    QCOMPARE(s.bets().size(), std::size_t(4));
    QCOMPARE(s.bets(Day, 2)[0].numbers, u"3-5"_s); // stored smaller first
    // Editing the note replaces it and dates it; an empty text takes it away.
    QVERIFY(s.writeNote(Horse, u"1993-04-15"_s, u"距離延長で"_s, QDate(2026, 12, 24)));
    QCOMPARE(s.notes(Horse).size(), std::size_t(1));
    QCOMPARE(s.notes(Horse)[0].text, u"距離延長で"_s);
    QCOMPARE(s.notes(Horse)[0].written, QDate(2026, 12, 24));
    QVERIFY(s.writeNote(Horse, {}, {}, QDate(2026, 12, 25)));
    QVERIFY(s.notes(Horse).empty());
    // A bet that is not one is refused, and nothing of the batch is recorded.
    QVERIFY(!s.addBets({bet(Day, 3, Ticket::Win, "2", 100), bet(Day, 3, Ticket::Win, "2", 150)}));
    // The bet of 100 is valid and only the one of 150 is not, since stakes go in steps of 100.
    // Race 3 staying empty shows that the good bet was dropped with the bad one.
    QVERIFY(s.error().contains(u"stake"_s));
    QVERIFY(s.bets(Day, 3).empty());
}

// A store written by a later program (a schema this one does not know) is neither read nor written.
void TstOwn::newerStoreLeftAlone()
{
    QTemporaryDir dir;
    {
        own::Store s;
        s.setRoot(rootOf(dir));
        QVERIFY(s.setMark(Day, 1, 1, Mark::Honmei));
    }
    {
        sql::Database db;
        QVERIFY(db.open(rootOf(dir) + u8(own::StoreName), false));
        // SQLite keeps this number in the file for the program's own use, and the store reads its
        // schema version from it. Setting it through a plain connection imitates a later program
        // without changing any table.
        QVERIFY(db.exec("PRAGMA user_version=7"));
    }
    own::Store s;
    s.setRoot(rootOf(dir));
    QVERIFY(s.marks(Day, 1).empty());
    QVERIFY2(s.error().contains(u"newer version"_s), qPrintable(s.error()));
    QVERIFY(!s.setMark(Day, 1, 2, Mark::Taikou));
    // The count goes round the Store, which refuses the file, and shows that the first mark is
    // still there and the refused one was not added.
    QCOMPARE(countRows(rootOf(dir), "marks"), 1);
}

// A program killed at any moment of its edits leaves each edit whole or absent: batches of 50
// bets in one transaction stay multiples of 50, and a note replaced in one transaction is never
// doubled or lost.
void TstOwn::killDuringEdits()
{
    // One kill hits one moment only, so several rounds with a random delay spread the kills over
    // opening, schema, batches and notes.
    for (int round = 0; round < 6; ++round) {
        QTemporaryDir dir;
        // The fork comes before either side opens a Store in this round, because an SQLite
        // connection must not be carried across a fork.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            own::Store s;
            s.setRoot(rootOf(dir));
            // The child never leaves this loop except by the kill or by _exit, which runs no
            // destructors. A normal return would run on into the rest of the test and delete the
            // directory the parent still needs.
            for (int i = 0;; ++i) {
                // The race stays within 1 to 12 and the stake is a multiple of 100, so the store
                // has no reason to refuse a batch. For i = 12 that is race 1 again with a stake of
                // 1300.
                std::vector<Bet> batch(50, bet(Day, 1 + i % 12, Ticket::Quinella, "1-2", 100 * (1 + i)));
                // The bets are written before the note in each turn, and the check on 100 bets
                // below depends on that order.
                if (!s.addBets(batch) || !s.writeNote(Horse, u"1993"_s, u"note %1"_s.arg(i), QDate(2026, 12, 20)))
                    ::_exit(3);
            }
        }
        // The delay is between 30 and 229 milliseconds.
        QTest::qSleep(30 + QRandomGenerator::global()->bounded(200));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child that stopped by itself, because an edit failed, exits with 3 and is not
        // signalled. Without this check such a failure would pass for a kill.
        QVERIFY2(WIFSIGNALED(status), "the editing program ended before it was killed");
        QVERIFY(integral(rootOf(dir)));
        const int bets = countRows(rootOf(dir), "bets");
        const int notes = countRows(rootOf(dir), "notes");
        QVERIFY2(bets >= 0 && bets % 50 == 0, qPrintable(QString::number(bets)));
        QVERIFY2(notes <= 1, qPrintable(QString::number(notes)));
        // With 50 bets the kill may have fallen between the first batch and the first note, so no
        // note is allowed then. From 100 on, the first note must have been committed.
        if (bets >= 100) // the second batch follows the first note
            QCOMPARE(notes, 1);
        // The next program opens it and goes on.
        own::Store s;
        // Opening the file also makes SQLite roll back whatever transaction the kill left
        // unfinished.
        s.setRoot(rootOf(dir));
        QVERIFY(s.setMark(Day, 1, 1, Mark::Honmei));
    }
}

// Two programs editing the same store at once: every edit of both arrives, none fails.
void TstOwn::twoProgramsAtOnce()
{
    QTemporaryDir dir;
    // More than 18 edits are needed for `1 + i % 18` to reach every horse number, on which the
    // count of 18 marks below rests.
    constexpr int Edits = 150;
    std::array<pid_t, 2> children{};
    for (int c = 0; c < 2; ++c) {
        // The first child ends inside its own branch, so only the parent gets to the second fork.
        children[std::size_t(c)] = ::fork();
        QVERIFY(children[std::size_t(c)] >= 0);
        if (children[std::size_t(c)] == 0) {
            own::Store s;
            s.setRoot(rootOf(dir)); // both create the file and its schema at the same moment
            for (int i = 0; i < Edits; ++i) {
                // Each child has its own race and horse, so a lost edit can be traced to its
                // program. The bets add up, the marks settle at one a horse, and the note is
                // replaced each time, leaving the text of the last turn, "149".
                if (!s.addBets({bet(Day, 1 + c, Ticket::Win, "1", 100 * (i + 1))})
                    || !s.setMark(Day, 1 + c, 1 + i % 18, Mark(1 + i % 6))
                    || !s.writeNote({u"馬%1"_s.arg(c), 1990}, u"1990"_s, u"%1"_s.arg(i), QDate(2026, 12, 20))) {
                    // The test macros would report into the child's copy of the test, so the
                    // reason goes to standard error and the failure reaches the parent as exit
                    // status 3.
                    std::fprintf(stderr, "edit %d: %s\n", i, qPrintable(s.error()));
                    ::_exit(3);
                }
            }
            ::_exit(0);
        }
    }
    // Both children must have ended before the store is opened and counted, or edits could still
    // be on their way.
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }
    own::Store s;
    s.setRoot(rootOf(dir));
    QCOMPARE(int(s.bets(Day, 1).size()), Edits);
    QCOMPARE(int(s.bets(Day, 2).size()), Edits);
    QCOMPARE(s.marks(Day, 1).size(), std::size_t(18));
    QCOMPARE(s.notes({u"馬0"_s, 1990})[0].text, QString::number(Edits - 1));
    QCOMPARE(s.notes({u"馬1"_s, 1990})[0].text, QString::number(Edits - 1));
}

void TstOwn::readOnlyRoot()
{
    QTemporaryDir dir;
    if (!mountTmpfs(dir.path(), "size=4m"))
        QSKIP("mounting a tmpfs is not allowed here");
    {
        own::Store s;
        s.setRoot(rootOf(dir));
        // This mark has to be written while the root is still writable: it makes the later edits
        // fail on an existing store, and it is what must be readable at the end.
        QVERIFY(s.setMark(Day, 1, 1, Mark::Honmei));
    }
    // A read-only mount stops root too, which file permissions would not, and mounting usually
    // needs root. The Store above is closed first because a file open for writing makes the
    // remount fail as busy.
    QCOMPARE(::mount("tmpfs", dir.path().toLocal8Bit().constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);
    {
        own::Store s;
        s.setRoot(rootOf(dir));
        QVERIFY(!s.setMark(Day, 1, 2, Mark::Taikou));
        QVERIFY2(s.error().startsWith(u"自分の記録"_s), qPrintable(s.error()));
        QVERIFY(!s.addBets({bet(Day, 1, Ticket::Win, "1", 100)}));
        QVERIFY(!s.error().isEmpty());
        // A new store cannot be made there either.
        own::Store other;
        other.setRoot(rootOf(dir) + u"sub/"_s);
        QVERIFY(!other.setMark(Day, 1, 1, Mark::Honmei));
        QVERIFY(!other.error().isEmpty());
    }
    // The same call without MS_RDONLY makes the root writable again.
    QCOMPARE(::mount("tmpfs", dir.path().toLocal8Bit().constData(), "tmpfs", MS_REMOUNT, nullptr), 0);
    {
        own::Store s;
        s.setRoot(rootOf(dir));
        const std::map<int, Mark> marks = s.marks(Day, 1);
        QCOMPARE(marks.size(), std::size_t(1));
        QCOMPARE(marks.at(1), Mark::Honmei);
    }
    // The unmount waits until the stores are out of scope, as open files would keep it busy, and
    // must come before QTemporaryDir removes the directory, which cannot be done to a mount point.
    QCOMPARE(::umount(dir.path().toLocal8Bit().constData()), 0);
}

// A data root that fills up: the edit that does not fit fails with a message, every one before
// it is kept, and the store opens whole afterwards.
void TstOwn::fullDisk()
{
    QTemporaryDir dir;
    if (!mountTmpfs(dir.path(), "size=256k"))
        QSKIP("mounting a tmpfs is not allowed here");
    int written = 0;
    QString error;
    {
        own::Store s;
        s.setRoot(rootOf(dir));
        // The text takes at least 4000 bytes in either UTF-8 or UTF-16, so the 2000 notes of the
        // loop come to 8 MB or more and cannot fit in 256 KB. The limit only keeps the loop from
        // running on if the mount has no effect.
        const QString text(2000, QChar(u'記'));
        for (int i = 0; i < 2000; ++i) {
            // A new horse each time adds a row. The same horse would have its note replaced, and
            // the store would hardly grow.
            if (!s.writeNote({u"馬%1"_s.arg(i), 1990}, u"1990"_s, text, QDate(2026, 12, 20))) {
                error = s.error();
                break;
            }
            ++written;
        }
    }
    QVERIFY2(!error.isEmpty(), "the tmpfs did not fill up");
    QVERIFY2(error.startsWith(u"自分の記録"_s), qPrintable(error));
    QVERIFY(written > 0);
    QVERIFY(integral(rootOf(dir)));
    // The rows equal the successful calls, so the note that failed left nothing behind and none of
    // the earlier ones was lost.
    QCOMPARE(countRows(rootOf(dir), "notes"), written);
    QCOMPARE(::umount(dir.path().toLocal8Bit().constData()), 0);
}

void TstOwn::exportImportSameStore()
{
    QTemporaryDir a, b;
    own::Store first, second;
    first.setRoot(rootOf(a));
    second.setRoot(rootOf(b));
    fill(first);
    const std::optional<QByteArray> json = first.exportJson();
    QVERIFY(json);
    const own::ImportResult r = second.importJson(*json);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.marks, 3);
    QCOMPARE(r.notes, 2);
    QCOMPARE(r.bets, 4);
    QCOMPARE(*second.exportJson(), *json);
    // Into itself: nothing is added, the two equal bets stay two.
    const own::ImportResult again = first.importJson(*json);
    QVERIFY(again.ok);
    QCOMPARE(again.marks + again.notes + again.bets, 0);
    QCOMPARE(*first.exportJson(), *json);
    // A store holding one of the two equal bets gains the other.
    QTemporaryDir c;
    own::Store third;
    third.setRoot(rootOf(c));
    QVERIFY(third.addBets({bet(Day, 1, Ticket::Win, "1", 1000)}));
    const own::ImportResult one = third.importJson(*json);
    QVERIFY(one.ok);
    QCOMPARE(one.bets, 3);
    QCOMPARE(third.bets(Day, 1).size(), std::size_t(2));
    // The shape of the file.
    const QJsonObject o = QJsonDocument::fromJson(*json).object();
    QCOMPARE(o.value(u"version"_s).toInt(), 1);
    const QJsonObject mark = o.value(u"marks"_s).toArray().at(0).toObject();
    QCOMPARE(mark, (QJsonObject{{u"day"_s, Day}, {u"race"_s, 1}, {u"uma"_s, 1}, {u"mark"_s, u"◎"_s}}));
    const QJsonObject firstBet = o.value(u"bets"_s).toArray().at(0).toObject();
    QCOMPARE(firstBet, (QJsonObject{{u"day"_s, Day}, {u"race"_s, 1}, {u"ticket"_s, u"単勝"_s}, {u"numbers"_s, u"1"_s},
                                    {u"stake"_s, 1000}}));
}

void TstOwn::importRefusesBadEntry_data()
{
    QTest::addColumn<QByteArray>("json");
    // The text the error must begin with, which leads the user to the entry at fault. Empty means
    // that the import has to succeed.
    QTest::addColumn<QString>("place");
    // A valid mark goes in front of the entries, so a refusal further on also shows that this good
    // mark was not kept.
    const auto with = [](const char* entries) -> QByteArray {
        return QByteArray(R"({"version": 1, "marks": [{"day": "96東京31.dat", "race": 1, "uma": 2, "mark": "○"}], )")
             + entries + "}";
    };
    QTest::newRow("not json") << QByteArray("{\"version\": 1,") << u"not JSON"_s;
    QTest::newRow("version") << QByteArray(R"({"version": 2})") << u"version"_s;
    // Keys the program does not know are passed over, even with a mark inside that would be
    // refused under "marks".
    QTest::newRow("unknown keys") << with(R"("notes": [], "bets": [], "x": [{"mark": "Ｘ"}])") << QString();
    QTest::newRow("bad mark") << QByteArray(R"({"version": 1, "marks": [{"day": "96東京31.dat", "race": 1, "uma": 2, "mark": "Ｘ"}]})")
                              << u"marks[0].mark"_s;
    QTest::newRow("path day") << with(R"("bets": [{"day": "../../x.dat", "race": 1, "ticket": "単勝", "numbers": "1", "stake": 100}])")
                              << u"bets[0].day"_s;
    QTest::newRow("race 13") << with(R"("bets": [{"day": "96東京31.dat", "race": 13, "ticket": "単勝", "numbers": "1", "stake": 100}])")
                             << u"bets[0].race"_s;
    QTest::newRow("ticket") << with(R"("bets": [{"day": "96東京31.dat", "race": 1, "ticket": "三連単", "numbers": "1", "stake": 100}])")
                            << u"bets[0].ticket"_s;
    QTest::newRow("numbers") << with(R"("bets": [{"day": "96東京31.dat", "race": 1, "ticket": "馬連", "numbers": "4", "stake": 100}])")
                             << u"bets[0].numbers"_s;
    QTest::newRow("stake") << with(R"("bets": [{"day": "96東京31.dat", "race": 1, "ticket": "単勝", "numbers": "1", "stake": 150}])")
                           << u"bets[0].stake"_s;
    // The index counts from 0, so the error names the second bet. Its stake of 1.5 must be refused
    // and not cut down to a whole number.
    QTest::newRow("second bet") << with(R"("bets": [{"day": "96東京31.dat", "race": 1, "ticket": "単勝", "numbers": "1", "stake": 100},
                                                     {"day": "96東京31.dat", "race": 1, "ticket": "単勝", "numbers": "1", "stake": 1.5}])")
                                << u"bets[1].stake"_s;
    QTest::newRow("born") << with(R"("notes": [{"horse": "A", "born": "88", "text": "t", "written": "2026-12-20"}])")
                          << u"notes[0].born"_s;
    QTest::newRow("written") << with(R"("notes": [{"horse": "A", "born": "1988", "text": "t", "written": "20.12.2026"}])")
                             << u"notes[0].written"_s;
    // Each entry is valid by itself and only the pair contradicts, so the error names the second
    // entry and no field of it.
    QTest::newRow("marked twice")
        << QByteArray(R"({"version": 1, "marks": [{"day": "96東京31.dat", "race": 1, "uma": 2, "mark": "○"},
                                                 {"day": "96東京31.dat", "race": 1, "uma": 2, "mark": "◎"}]})")
        << u"marks[1]"_s;
}

void TstOwn::importRefusesBadEntry()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, place);
    QTemporaryDir dir;
    own::Store s;
    s.setRoot(rootOf(dir));
    // The mark is in race 5, which none of the rows touches, so the export differs afterwards only
    // if the import wrote something.
    QVERIFY(s.setMark(Day, 5, 5, Mark::Batsu));
    const std::optional<QByteArray> before = s.exportJson();
    const own::ImportResult r = s.importJson(json);
    if (place.isEmpty()) {
        QVERIFY2(r.ok, qPrintable(r.error));
        return;
    }
    QVERIFY(!r.ok);
    QVERIFY2(r.error.startsWith(place), qPrintable(r.error));
    QCOMPARE(s.exportJson(), before); // nothing imported
}

void TstOwn::importKeepsDifferingMarks()
{
    QTemporaryDir dir;
    own::Store s;
    s.setRoot(rootOf(dir));
    QVERIFY(s.setMark(Day, 1, 2, Mark::Honmei));
    const own::ImportResult r = s.importJson(
        R"({"version": 1, "marks": [{"day": "96東京31.dat", "race": 1, "uma": 2, "mark": "×"},
                                    {"day": "96東京31.dat", "race": 1, "uma": 3, "mark": "×"}]})");
    QVERIFY(r.ok);
    // Horse 3 is new and is added. Horse 2 already has ◎, so the file's × is passed over and
    // counted in `kept`: the user's own mark wins, and the difference is no error.
    QCOMPARE(r.marks, 1);
    QCOMPARE(r.kept, 1);
    QCOMPARE(s.marks(Day, 1).at(2), Mark::Honmei);
    QCOMPARE(s.marks(Day, 1).at(3), Mark::Batsu);
}

void TstOwn::settleDeadHeatAndNoResults()
{
    fixture::FixtureRoot root;
    LedgerDays days;
    QVERIFY(days.file(root));
    const auto r2 = ledger::payoutsOf(Day, 2);
    QVERIFY(r2);
    struct Case {
        Bet bet;
        bool hit;
        qint64 payout;
    };
    // Both winners of the dead heat pay, each its own amount for the stake.
    for (const Case& c : {Case{bet(Day, 2, Ticket::Win, "3", 100), true, 700},
                          Case{bet(Day, 2, Ticket::Win, "5", 300), true, 2700},
                          Case{bet(Day, 2, Ticket::Win, "1", 100), false, 0},
                          Case{bet(Day, 2, Ticket::Quinella, "3-5", 200), true, 3000}}) {
        // The payout is the amount for ¥100 times the hundreds staked: 300 on horse 5 gives 3 *
        // 900 = 2700. A lost bet is settled as well, with a payout of 0.
        const ledger::Settlement s = ledger::settle(c.bet, r2);
        QVERIFY(s.settled);
        QCOMPARE(s.hit, c.hit);
        QCOMPARE(s.payout, c.payout);
    }
    // No results filed: open; a race the results file does not hold: open too.
    QVERIFY(!ledger::payoutsOf(Nakayama, 1));
    // Missing payouts go into settle as an empty optional and leave the bet open, so that it does
    // not count as lost.
    QVERIFY(!ledger::settle(bet(Nakayama, 1, Ticket::Win, "1", 100), ledger::payoutsOf(Nakayama, 1)).settled);
    QVERIFY(!ledger::settle(bet(Day, 9, Ticket::Win, "1", 100), ledger::payoutsOf(Day, 9)).settled);
    results::Payouts noWinner = *r2;
    // The copy still holds the quinella 3-5, yet the bet stays open: without a real winner the
    // race counts as having no result for the other tickets too.
    noWinner.win = {{u"00"_s, {}, u"0000000"_s}};
    QVERIFY(!ledger::settle(bet(Day, 2, Ticket::Quinella, "3-5", 200), noWinner).settled);
}

void TstOwn::ledgerTotalsByHand()
{
    fixture::FixtureRoot root;
    LedgerDays days;
    QVERIFY(days.file(root));
    own::Store s;
    s.setRoot(root.path());
    QVERIFY(s.addBets(ledgerBets()));
    QVERIFY(s.setMark(Day, 1, 1, Mark::Honmei));
    QVERIFY(s.setMark(Day, 1, 3, Mark::Renka));

    const std::vector<ledger::Entry> all = ledger::entries(s);
    QCOMPARE(all.size(), std::size_t(8));
    QCOMPARE(all.back().bet.day, Nakayama); // the open bet last
    QCOMPARE(all.front().date, 19961005);
    QCOMPARE(all.front().course, u"東京"_s);

    const ledger::Totals t = ledger::totals(all);
    QCOMPARE(t.bets, 7);
    QCOMPARE(t.open, 1);
    QCOMPARE(t.hits, 5);
    QCOMPARE(t.stake, 2400);
    QCOMPARE(t.payout, 7460); // 2500 + 1500 + 960 + 700 + 1800
    QCOMPARE(t.profit(), 5060);
    QCOMPARE(ledger::returnText(t), u"310.8%"_s);
    // The sample's 95 % intervals: Wilson for 5 hits of 7, and a bootstrap over the two races bet on.
    // R1 staked 2000 for 4960 back (2.48), R2 400 for 2500 (6.25): a resample of two races is R1
    // twice, R2 twice (a quarter of them each) or both (3.108), so its 2.5th and 97.5th percentiles
    // are the two races' own rates. One race alone has nothing to resample and gets none, where a
    // bootstrap would give its own rate as a certain interval (250.0-250.0%).
    QVERIFY(t.hits95);
    QVERIFY(std::abs(t.hits95->low - 0.358934) < 1e-5 && std::abs(t.hits95->high - 0.917781) < 1e-5);
    QCOMPARE(t.return95, std::optional(backtest::Interval{4960.0 / 2000, 2500.0 / 400}));
    const ledger::Totals one = ledger::totals({all.front()});
    QCOMPARE(one.races, 1);
    QVERIFY(!one.return95);
    QCOMPARE(ledger::return95Text(one), u"-"_s);
    QVERIFY(!ledger::totals({all.back()}).return95); // an open bet alone: nothing settled

    const std::vector<ledger::Group> tickets = ledger::groups(all, ledger::By::Ticket);
    QCOMPARE(tickets.size(), std::size_t(4));
    QCOMPARE(tickets[0].label, u"単勝"_s);
    QCOMPARE(tickets[0].totals.stake, 1400);
    QCOMPARE(tickets[0].totals.payout, 5000);
    QCOMPARE(tickets[0].totals.open, 1);
    QCOMPARE(tickets[2].label, u"枠連"_s);
    QCOMPARE(tickets[2].totals.payout, 960);
    const std::vector<ledger::Group> months = ledger::groups(all, ledger::By::Month);
    QCOMPARE(months.size(), std::size_t(2));
    QCOMPARE(months[0].label, u"1996-10"_s);
    QCOMPARE(months[0].totals.payout, 7460);
    QCOMPARE(months[1].label, u"不明"_s);
    const std::vector<ledger::Group> courses = ledger::groups(all, ledger::By::Course);
    QCOMPARE(courses[0].label, u"東京"_s);
    QCOMPARE(courses[1].label, u"中山"_s);
    QCOMPARE(courses[1].totals.open, 1);

    // Filters: the user's mark of the horse bet on, a period (the open bet has no date), a course.
    QCOMPARE(ledger::filtered(all, {.mark = Mark::Honmei}).size(), std::size_t(1));
    QCOMPARE(ledger::filtered(all, {.mark = Mark::Renka}).size(), std::size_t(2)); // 複勝 3 and 馬連 2-3
    QCOMPARE(ledger::filtered(all, {.mark = Mark::None}).size(), std::size_t(5));
    QCOMPARE(ledger::filtered(all, {.from = 19961001, .to = 19961031}).size(), std::size_t(7));
    QCOMPARE(ledger::filtered(all, {.from = 19961006}).size(), std::size_t(0));
    QCOMPARE(ledger::filtered(all, {.to = 19961231}).size(), std::size_t(7));
    QCOMPARE(ledger::filtered(all, {.course = u"中山"_s}).size(), std::size_t(1));
    QCOMPARE(ledger::filtered(all, {.ticket = Ticket::Bracket}).size(), std::size_t(1));

    const std::vector<std::pair<int, qint64>> profit = ledger::runningProfit(all);
    QCOMPARE(profit.size(), std::size_t(7));
    QCOMPARE(profit.front().second, 1500); // 2500 for 1000
    QCOMPARE(profit.back().second, 5060);

    const QStringList csv = ledger::csvLines(all);
    QCOMPARE(csv.size(), 9);
    QCOMPARE(csv[1], u"96東京31.dat,1,1996-10-05,東京,単勝,1,1000,1,1,2500,◎"_s);
    QCOMPARE(csv[4], u"96東京31.dat,1,1996-10-05,東京,馬連,2-3,300,1,0,0,- △"_s);
    QCOMPARE(csv[8], u"96中山41.dat,1,,中山,単勝,1,1000,0,0,,-"_s);
}

// The groups by the race's traits, the user's marks and the jockey, on the bets of
// ledgerTotalsByHand: 東京 R1 turf 1600 m 500万以下, R2 dirt 1200 m 未勝利, 中山 R1 (open) a
// steeplechase of 3000 m; ◎ on 1 and △ on 3 of 東京 R1; runner 1 of 東京 R1 ridden by 0002, every
// other runner by 0001.
void TstOwn::ledgerGroupsByRace()
{
    fixture::FixtureRoot root;
    LedgerDays days;
    days.days.tokyo.races[0].runners[0].jockeyCode = u"0002"_s;
    QVERIFY(root.writeReferenceFiles({model::person("0001", "岡部", "幸雄", "1"), model::person("0002", "武", "豊", "1")},
                                     fixture::sampleTrainers(), fixture::sampleStandardTimes()));
    QVERIFY(days.file(root));
    own::Store s;
    s.setRoot(root.path());
    QVERIFY(s.addBets(ledgerBets()));
    QVERIFY(s.setMark(Day, 1, 1, Mark::Honmei));
    QVERIFY(s.setMark(Day, 1, 3, Mark::Renka));
    const std::vector<ledger::Entry> all = ledger::entries(s);

    struct Expected {
        const char* label;
        qint64 stake, payout;
        int open;
    };
    const std::vector<std::pair<ledger::By, std::vector<Expected>>> cases = {
        {ledger::By::Surface, {{"芝", 2000, 4960, 0}, {"ダート", 400, 2500, 0}, {"障害", 0, 0, 1}}},
        {ledger::By::Distance, {{"1000-1300m", 400, 2500, 0}, {"1301-1899m", 2000, 4960, 0}, {"2701m-", 0, 0, 1}}},
        {ledger::By::Class, {{"未勝利", 400, 2500, 0}, {"500万以下", 2000, 4960, 0}, {"障害", 0, 0, 1}}},
        // One horse's marks in the menus' order, then a pair's; the bracket quinella has no horse.
        {ledger::By::Mark, {{"◎", 1000, 2500, 0}, {"△", 500, 1500, 0}, {"－", 400, 2500, 1}, {"△-－", 300, 0, 0},
                            {"枠連", 200, 960, 0}}},
        {ledger::By::Jockey, {{"岡部 幸雄", 900, 4000, 1}, {"武 豊", 1000, 2500, 0}, {"2頭以上", 500, 960, 0}}},
    };
    for (const auto& [by, expected] : cases) {
        const std::vector<ledger::Group> g = ledger::groups(all, by);
        QCOMPARE(g.size(), expected.size());
        for (std::size_t i = 0; i < g.size(); ++i) {
            const QString where = ledger::byName(by) + u' ' + g[i].label;
            QVERIFY2(g[i].label == u8(expected[i].label), qPrintable(where));
            QVERIFY2(g[i].totals.stake == expected[i].stake, qPrintable(where));
            QVERIFY2(g[i].totals.payout == expected[i].payout, qPrintable(where));
            QVERIFY2(g[i].totals.open == expected[i].open, qPrintable(where));
        }
    }
    // The day as the window shows it: the date and racecourse, before the results its meeting.
    QCOMPARE(ledger::dayText(all.front()), u"1996/10/05 東京"_s);
    QCOMPARE(ledger::dayText(all.back()), u"1996 中山 4回1日"_s);
}

void TstOwn::betsCommand()
{
    fixture::FixtureRoot root;
    LedgerDays days;
    QVERIFY(days.file(root));
    {
        own::Store s;
        s.setRoot(root.path());
        QVERIFY(s.addBets(ledgerBets()));
    }
    std::unique_ptr<QProcess> p(cli({u"bets"_s, u"--root"_s, root.path(), u"--by"_s, u"month"_s, u"--json"_s}));
    QCOMPARE(p->exitCode(), 0);
    const QJsonObject o = QJsonDocument::fromJson(p->readAllStandardOutput()).object();
    const QJsonObject total = o.value(u"total"_s).toObject();
    QCOMPARE(total.value(u"bets"_s).toInt(), 7);
    QCOMPARE(total.value(u"stake"_s).toInt(), 2400);
    QCOMPARE(total.value(u"payout"_s).toInt(), 7460);
    QCOMPARE(total.value(u"profit"_s).toInt(), 5060);
    QCOMPARE(total.value(u"return"_s).toDouble(), 7460.0 / 2400.0);
    const QJsonArray hits95 = total.value(u"hits95"_s).toArray(), return95 = total.value(u"return95"_s).toArray();
    QCOMPARE(hits95.size(), 2); // as ledgerTotalsByHand works them out
    QVERIFY(std::abs(hits95[0].toDouble() - 0.358934) < 1e-5 && std::abs(hits95[1].toDouble() - 0.917781) < 1e-5);
    QCOMPARE(return95, (QJsonArray{4960.0 / 2000, 2500.0 / 400}));
    const QJsonArray bets = o.value(u"bets"_s).toArray();
    QCOMPARE(bets.size(), 8);
    const QJsonObject deadHeat = bets.at(5).toObject();
    for (const char* key : {"day", "race", "ticket", "numbers", "stake", "settled", "hit", "payout"})
        QVERIFY2(deadHeat.contains(u8(key)), key);
    QCOMPARE(deadHeat.value(u"payout"_s).toInt(), 1800);
    QCOMPARE(bets.at(7).toObject().value(u"settled"_s).toBool(), false);
    QCOMPARE(o.value(u"groups"_s).toArray().at(0).toObject().value(u"key"_s).toString(), u"1996-10"_s);

    p.reset(cli({u"bets"_s, u"--root"_s, root.path(), u"--from"_s, u"961006"_s, u"--json"_s}));
    QCOMPARE(QJsonDocument::fromJson(p->readAllStandardOutput()).object().value(u"bets"_s).toArray().size(), 0);
    // A period leaves out the open bet, which has no date, also with an end alone.
    p.reset(cli({u"bets"_s, u"--root"_s, root.path(), u"--to"_s, u"961231"_s, u"--json"_s}));
    const QJsonArray upTo = QJsonDocument::fromJson(p->readAllStandardOutput()).object().value(u"bets"_s).toArray();
    QCOMPARE(upTo.size(), 7);
    for (const QJsonValue& b : upTo)
        QVERIFY(b.toObject().value(u"settled"_s).toBool());
    p.reset(cli({u"bets"_s, u"--root"_s, root.path(), u"--by"_s, u"week"_s}));
    QCOMPARE(p->exitCode(), 2);

    // own export then import into a fresh root gives the same store.
    QTemporaryDir out;
    const QString file = out.path() + u"/own.json"_s;
    p.reset(cli({u"own"_s, u"export"_s, file, u"--root"_s, root.path()}));
    QCOMPARE(p->exitCode(), 0);
    fixture::FixtureRoot other;
    p.reset(cli({u"own"_s, u"import"_s, file, u"--root"_s, other.path()}));
    QCOMPARE(p->exitCode(), 0);
    QVERIFY(p->readAllStandardOutput().contains("馬券 8件"));
    own::Store a, b;
    a.setRoot(root.path());
    b.setRoot(other.path());
    QCOMPARE(a.exportJson(), b.exportJson());
    // A bad file names the place and imports nothing.
    QFile bad(out.path() + u"/bad.json"_s);
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write(R"({"version": 1, "bets": [{"day": "96東京31.dat", "race": 1, "ticket": "単勝", "numbers": "1", "stake": 1}]})");
    bad.close();
    p.reset(cli({u"own"_s, u"import"_s, bad.fileName(), u"--root"_s, other.path()}));
    QCOMPARE(p->exitCode(), 1);
    QVERIFY(p->readAllStandardError().contains("bets[0].stake"));
    QCOMPARE(a.exportJson(), b.exportJson());
}

// On 96東京31 R1 (8 runners ranked 1 to 8 by the prediction, finishing in number order, 1 wins
// ¥250) the user marks ◎ on 2 and ○ on 1; race 2 is not marked and not counted.
void TstOwn::ownMarksCounted()
{
    fixture::FixtureRoot root;
    LedgerDays days;
    QVERIFY(days.file(root));
    own::Store s;
    s.setRoot(root.path());
    QVERIFY(s.setMark(Day, 1, 2, Mark::Honmei));
    QVERIFY(s.setMark(Day, 1, 1, Mark::Taikou));
    ownmarks::Counter counter(root.path());
    counter.add(Day, 1);
    // Race 2 has no mark of the user, so adding it must leave both the user's and the program's
    // counts alone, or the two would cover different races.
    counter.add(Day, 2);
    const ownmarks::Counts& c = counter.counts();
    QCOMPARE(c.races, 1);
    const auto same = [](const backtest::MarkCounts& m, std::array<int, 4> want) {
        return std::array<int, 4>{m.runners, m.wins, m.top2, m.top3} == want;
    };
    // Horse 2 comes second: one runner, no win, once in the first two and once in the first three.
    QVERIFY(same(c.own[std::size_t(Mark::Honmei)], {1, 0, 1, 1}));
    QVERIFY(same(c.own[std::size_t(Mark::Taikou)], {1, 1, 1, 1}));
    // The six unmarked horses are 3 to 8, and of these only horse 3 reaches the first three.
    QVERIFY(same(c.own[std::size_t(Mark::None)], {6, 0, 0, 1}));
    QVERIFY(same(c.program[backtest::Honmei], {1, 1, 1, 1}));
    QVERIFY(same(c.program[backtest::Taikou], {1, 0, 1, 1}));
    QVERIFY(same(c.program[backtest::Batsu], {3, 0, 0, 0}));
    // The ◎ of each side is backed to win: the user's horse 2 loses, the program's horse 1 pays
    // ¥250.
    QCOMPARE(c.ownHonmeiWin.tickets, 1);
    QCOMPARE(c.ownHonmeiWin.payback, 0);
    QCOMPARE(c.programHonmeiWin.hits, 1);
    QCOMPARE(c.programHonmeiWin.payback, 250);
    const backtest::Table t = ownmarks::marksTable(c);
    QCOMPARE(t.rows.size(), std::size_t(7));
    // After the mark come the user's runners and the rates for first, first two and first three,
    // then the same four for the program.
    QCOMPARE(t.rows[0], (QStringList{u"◎"_s, u"1"_s, u"0.0%"_s, u"100.0%"_s, u"100.0%"_s, u"1"_s, u"100.0%"_s,
                                     u"100.0%"_s, u"100.0%"_s}));
    QCOMPARE(t.rows[4].mid(5), (QStringList{u"-"_s, u"-"_s, u"-"_s, u"-"_s})); // ☆: the program has none
    QCOMPARE(t.rows[5][0], u"× Ｘ"_s);
    QCOMPARE(t.rows[5][5], u"3"_s);
    QCOMPARE(ownmarks::winTable(c).rows[1][5], u"¥250"_s);

    // The same through `backtest --own`, which hands the counter the races it counted.
    std::unique_ptr<QProcess> p(cli({u"backtest"_s, u"--root"_s, root.path(), u"--own"_s, u"--json"_s}));
    QCOMPARE(p->exitCode(), 0);
    const QJsonObject o = QJsonDocument::fromJson(p->readAllStandardOutput()).object().value(u"own"_s).toObject();
    QCOMPARE(o.value(u"races"_s).toInt(), 1);
    QCOMPARE(o.value(u"marks"_s).toObject().value(u"◎"_s).toObject(),
             (QJsonObject{{u"runners"_s, 1}, {u"wins"_s, 0}, {u"top2"_s, 1}, {u"top3"_s, 1}}));
    QCOMPARE(o.value(u"program"_s).toObject().value(u"◎"_s).toObject().value(u"wins"_s).toInt(), 1);
    QCOMPARE(o.value(u"win"_s).toObject().value(u"program"_s).toObject().value(u"return"_s).toInt(), 250);
    p.reset(cli({u"backtest"_s, u"--root"_s, root.path(), u"--own"_s}));
    QVERIFY(QString::fromUtf8(p->readAllStandardOutput()).contains(u"自分の印  1レース"_s));
    p.reset(cli({u"backtest"_s, u"--root"_s, root.path(), u"--own"_s, u"--csv"_s}));
    // The CSV form is not offered together with --own and is refused as a wrong argument.
    QCOMPARE(p->exitCode(), 2);
}

// The tests need no window, so they run without a display.
QTEST_GUILESS_MAIN(TstOwn)
#include "tst_own.moc"
