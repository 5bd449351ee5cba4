// The printed race sheet: its lines and fonts from a race, and the page as a real PDF read back with
// pdftotext.
#include "analysis/ui/racesheet.h"
#include "platform/datatree.h"
#include "platform/text.h"
#include "platform/ui/messages.h"

#include <QDir>
#include <QFile>
#include <QPrinterInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace ts;

namespace {

using Order = std::array<int, 8>; // places 1 to 8 of the recommended order, 0 for an empty place

// A race of `runners` with the recommended order `order`.
RaceView race(int runners, Order order = {4, 2, 7, 1, 5, 3, 8, 6})
{
    // Values are given as the sheet prints them, trailing full-width blanks included: heading()
    // expects the race name with its padding intact, so trimming here would break it.
    RaceView v;
    v.race = 10;
    v.runners = runners;
    v.basho = u8("東京");
    v.kai = u"3"_qs;
    v.nithi = u"1"_qs;
    v.hondai = u8("テスト特別　　　　　　　");
    v.shubethu = u8("4歳上");
    v.jouken = u8("500万下");
    v.juu = u8("定量");
    v.trackText = u8("芝  左");
    v.distance = u"1600"_qs;
    for (int n = 1; n <= runners; ++n) {
        RunnerView r;
        r.uma = n;
        r.bamei = u8("サクラテスト") + QString(3, QChar(0x3000)); // nine characters, as stored
        r.seki = u"55.0"_qs;
        r.sei = u8("牡");
        r.nenrei = 4;
        r.kishu = u8("田中一郎　");
        v.runner.push_back(r);
        // Runs are numbered from 1. All five scores of runner n are 100 + n, so a printed row
        // shows whose scores it holds: runner 7 prints 107 five times, which printsPdf() looks
        // for.
        for (int k = 1; k <= 5; ++k)
            v.prediction.runner[n].run[k].score = 100 + n;
    }
    // The order array counts from 0 and the places from 1, so order[0] = 4 becomes place 1. All
    // eight places are filled whatever the number of runners; a race of 5 with the default order
    // still has 7 in third place.
    for (int place = 1; place <= 8; ++place)
        v.prediction.recommended[place] = order[place - 1];
    return v;
}

// A rule becomes a text entry of its own, so an index into the result is also the index of the
// line. The tests rely on this: 0 and 1 are the heading, 2 the rule, 3 the column heading and 3 +
// n runner n.
QStringList texts(const std::vector<racesheet::Line>& lines)
{
    QStringList out;
    for (const racesheet::Line& l : lines)
        out << (l.rule ? u"----"_qs : l.text);
    return out;
}

// The lines after "馬番連勝式" up to the blank line before the closing line.
QStringList quinellaPart(const QStringList& t)
{
    // The last entry is the closing line and the one before it is blank, so size - 2 is where the
    // part ends. With 25 lines and the heading at 20, from is 21 and mid takes 25 - 2 - 21 = 2
    // lines, 21 and 22. Without pairs the count is 0 and the list is empty.
    const qsizetype from = t.indexOf(u8("馬番連勝式")) + 1;
    return t.mid(from, t.size() - 2 - from);
}

QString pdfText(const QString& pdf)
{
    // The "-" sends the text to standard output, and -layout keeps the fields of one printed row
    // on one text line. If the tool can't start, takes over 30 seconds or fails, the result is
    // empty, which the caller has to check.
    QProcess p;
    p.start(u"pdftotext"_qs, {u"-layout"_qs, pdf, u"-"_qs});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// The tests up to tickets() check the composed lines without printing; the last three go through
// racesheet::print() and answer its messages with a handler of their own.
class TstPrintout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this after each test function and data row, also after a failure. The handlers
    // capture locals of the test by reference, so none may outlive it, and
    // pdfInTheDataRootWithoutPrinter() needs the print variable unset.
    void cleanup()
    {
        ui::setMessageHandler({});
        qunsetenv("TURFSCAN_PRINT_TO");
    }

    void heading()
    {
        const QStringList t = texts(racesheet::lines(race(10)));
        QCOMPARE(t[0], u8("東京 3回 1日10Ｒ     テスト特別　　　　　　　"));
        QCOMPARE(t[1], u8("4歳上 500万下 定量 芝  左 1600m 10頭立て"));
        QCOMPARE(t[2], u"----"_qs);
        QCOMPARE(t.last(), u"               TURF SCAN  Ver.1.5"_qs);
        QCOMPARE(t[t.size() - 2], QString());
    }

    void fonts()
    {
        // 19.5 pt for the heading, 13.5 pt for the column heading and the runners, 19.5 pt again
        // from the recommended bets on.
        const std::vector<racesheet::Line> lines = racesheet::lines(race(9));
        QList<double> points;
        for (const racesheet::Line& l : lines)
            points << l.points;
        QList<double> expected = {19.5, 19.5, 19.5};
        // Three heading lines, one column heading and nine runners make 13 lines, so the remaining
        // size - 13 are in the larger font again.
        expected << QList<double>(1 + 9, 13.5) << QList<double>(lines.size() - 13, 19.5);
        QCOMPARE(points, expected);
        QVERIFY(lines[2].rule);
    }

    void runnerLines_data()
    {
        QTest::addColumn<int>("runner");
        QTest::addColumn<QList<int>>("scores"); // runs 1 to 5
        QTest::addColumn<QString>("line");
        const QString body = u8("サクラテスト　　　 55.0 牡 4 田中一郎　");
        QTest::newRow("runner 7: a blank before the number") << 7 << QList<int>{101, 102, 103, 104, 105}
                                                              << u" 7"_qs + body + u" 101 102 103 104 105"_qs;
        QTest::newRow("runner 12: two digits") << 12 << QList<int>{100, 120, 87, 115, 99}
                                               << u"12"_qs + body + u" 100 120  87 115  99"_qs;
        // Scores 1 to 200 print as numbers, and everything outside prints a dash. Each score takes
        // four characters, a blank and a field of three, with the dash in the middle of its field.
        QTest::newRow("no value: 0, negative and above 200") << 3 << QList<int>{0, -5, 250, 200, 201}
                                                             << u" 3"_qs + body + u"  -   -   -  200  - "_qs;
    }
    void runnerLines()
    {
        QFETCH(int, runner);
        QFETCH(QList<int>, scores);
        QFETCH(QString, line);
        // Twelve runners, so that the highest number among the rows exists.
        RaceView v = race(12);
        for (int k = 1; k <= 5; ++k)
            v.prediction.runner[runner].run[k].score = scores[k - 1];
        const QStringList t = texts(racesheet::lines(v));
        QCOMPARE(t[3 + runner], line);
        QCOMPARE(t[3].trimmed(), u8("前走２走３走４走５走"));
    }

    void scoresUnderTheirHeading()
    {
        // The column heading starts where the scores do, also when a shorter name or a two-digit
        // age makes a runner's texts narrower or wider than the others'.
        RaceView v = race(5);
        v.runner[1].bamei = u8("ﾃｽﾄ");
        v.runner[2].nenrei = 10;
        const QStringList t = texts(racesheet::lines(v));
        // Width in print columns: ASCII and half-width katakana (U+FF61 to U+FF9F) count one,
        // other characters two. Comparing character counts would not do, as ﾃｽﾄ takes 3 columns
        // and テスト takes 6.
        const auto columns = [](const QString& s, qsizetype chars) {
            qsizetype w = 0;
            for (QChar c : s.left(chars))
                w += (c.unicode() < 0x80 || (c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F)) ? 1 : 2;
            return w;
        };
        // The scores are the last 20 characters of a runner's line, five fields of four, so what
        // precedes them must be as wide as what precedes the heading. The heading's ten full-width
        // characters span the same 20 columns.
        const qsizetype heading = columns(t[3], t[3].indexOf(u8("前走")));
        for (int n = 1; n <= 5; ++n)
            QCOMPARE(columns(t[3 + n], t[3 + n].size() - 20), heading);
    }

    void tickets_data()
    {
        QTest::addColumn<int>("runners");
        QTest::addColumn<Order>("order");
        QTest::addColumn<QString>("win");
        QTest::addColumn<QStringList>("quinella");
        // The first place is paired with one partner at 5 runners, two at 6 to 8, then one more
        // per runner up to six at 12. The second place gets a line from 8 runners and gains
        // partners from 13 to 16; the third gets one from 9. The runner in eighth place, 6, is in
        // no pair.
        const Order full = {4, 2, 7, 1, 5, 3, 8, 6};
        const QString win = u8("4番    2番");
        const QString a7 = u"4 - 2 , 7 , 1 , 5 , 3 , 8"_qs;
        QTest::newRow("4: no quinella") << 4 << full << win << QStringList{};
        QTest::newRow("5") << 5 << full << win << QStringList{u"4-2"_qs};
        QTest::newRow("6") << 6 << full << win << QStringList{u"4 - 2 , 7"_qs};
        QTest::newRow("7") << 7 << full << win << QStringList{u"4 - 2 , 7"_qs};
        QTest::newRow("8") << 8 << full << win << QStringList{u"4 - 2 , 7"_qs, u"2 - 7"_qs};
        QTest::newRow("9") << 9 << full << win << QStringList{u"4 - 2 , 7 , 1"_qs, u"2 - 7"_qs, u"7 - 1"_qs};
        QTest::newRow("10") << 10 << full << win << QStringList{u"4 - 2 , 7 , 1 , 5"_qs, u"2 - 7"_qs, u"7 - 1"_qs};
        QTest::newRow("11") << 11 << full << win << QStringList{u"4 - 2 , 7 , 1 , 5 , 3"_qs, u"2 - 7"_qs, u"7 - 1"_qs};
        QTest::newRow("12") << 12 << full << win << QStringList{a7, u"2 - 7"_qs, u"7 - 1"_qs};
        QTest::newRow("13") << 13 << full << win << QStringList{a7, u"2 - 7 , 1"_qs, u"7 - 1"_qs};
        QTest::newRow("14") << 14 << full << win << QStringList{a7, u"2 - 7 , 1 , 5"_qs, u"7 - 1"_qs};
        QTest::newRow("15") << 15 << full << win << QStringList{a7, u"2 - 7 , 1 , 5 , 3"_qs, u"7 - 1"_qs};
        for (int n : {16, 17, 18})
            QTest::addRow("%d", n) << n << full << win << QStringList{a7, u"2 - 7 , 1 , 5 , 3 , 8"_qs, u"7 - 1"_qs};
        // Places without a valued runner are left out of every pair.
        QTest::newRow("9, three valued") << 9 << Order{4, 2, 7} << win
                                         << QStringList{u"4 - 2 , 7"_qs, u"2 - 7"_qs};
        // With fewer than two valued runners no pair can be formed. The win line stays in the
        // sheet even when it is blank, since tickets() expects four consecutive entries from the
        // bets heading on.
        QTest::newRow("5, one valued") << 5 << Order{4} << u8("4番") << QStringList{};
        QTest::newRow("8, none valued") << 8 << Order{} << QString() << QStringList{};
    }
    void tickets()
    {
        QFETCH(int, runners);
        QFETCH(Order, order);
        QFETCH(QString, win);
        QFETCH(QStringList, quinella);
        const QStringList t = texts(racesheet::lines(race(runners, order)));
        const qsizetype bets = t.indexOf(u8("推奨買い目"));
        QCOMPARE(t.mid(bets, 4), (QStringList{u8("推奨買い目"), u8("単勝式"), win, u8("馬番連勝式")}));
        QCOMPARE(quinellaPart(t), quinella);
    }

    void cancelPrintsNothing()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(u"sheet.pdf"_qs);
        qputenv("TURFSCAN_PRINT_TO", pdf.toLocal8Bit());
        QStringList asked;
        // Returning false answers the question with cancel. The list of texts also shows that no
        // second message follows.
        ui::setMessageHandler([&](const ui::Message& m) {
            asked << m.text;
            return false;
        });
        racesheet::print(nullptr, race(10));
        QCOMPARE(asked, QStringList{u8("印刷を開始しますか？")});
        QVERIFY(!QFile::exists(pdf));
    }

    void printsPdf()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(u"sheet.pdf"_qs);
        qputenv("TURFSCAN_PRINT_TO", pdf.toLocal8Bit());
        QList<ui::Message> shown;
        // Returning true confirms the question. Both messages are kept: first the question, then
        // the report of where the page went.
        ui::setMessageHandler([&](const ui::Message& m) {
            shown << m;
            return true;
        });
        racesheet::print(nullptr, race(10));
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].icon, ui::Icon::Information);
        QCOMPARE(shown[0].buttons, ui::Buttons::OkCancel);
        QCOMPARE(shown[0].title, u8("ターフスキャン"));
        QVERIFY2(shown[1].text.contains(pdf), qPrintable(shown[1].text)); // the user is told where it went

        const QString text = pdfText(pdf);
        QVERIFY2(!text.isEmpty(), "pdftotext read nothing");
        // simplified() turns each run of blanks, full-width ones included, into a single space and
        // trims the ends. The expected texts therefore lack the padding that heading() and
        // runnerLines() check.
        QStringList lines;
        for (const QString& l : text.split(u'\n'))
            if (!l.simplified().isEmpty())
                lines << l.simplified();
        QVERIFY2(lines.contains(u8("東京 3回 1日10Ｒ テスト特別")), qPrintable(lines.join(u'\n')));
        QVERIFY(lines.contains(u8("4歳上 500万下 定量 芝 左 1600m 10頭立て")));
        QVERIFY(lines.contains(u8("前走２走３走４走５走")));
        QVERIFY(lines.contains(u8("7サクラテスト 55.0 牡 4 田中一郎 107 107 107 107 107")));
        const qsizetype q = lines.indexOf(u8("馬番連勝式"));
        QVERIFY(q > 0);
        QCOMPARE(lines.mid(q + 1, 3), (QStringList{u"4 - 2 , 7 , 1 , 5"_qs, u"2 - 7"_qs, u"7 - 1"_qs}));
        QCOMPARE(lines.last(), u"TURF SCAN Ver.1.5"_qs);
    }

    void pdfInTheDataRootWithoutPrinter()
    {
        // The fallback to a PDF can be seen only on a machine without a default printer; elsewhere
        // the test would send a real page.
        if (!QPrinterInfo::defaultPrinter().isNull())
            QSKIP("a default printer would take the page");
        QTemporaryDir dir;
        QVERIFY(root::set(dir.path()));
        QString told;
        ui::setMessageHandler([&](const ui::Message& m) {
            told = m.text;
            return true;
        });
        RaceView v = race(6);
        v.kai = u"/"_qs; // a race-day field never makes the file leave the data root
        racesheet::print(nullptr, v);
        // Only files directly in the data root are listed, so a PDF written to a subfolder or
        // outside would leave the count at 0.
        const QStringList pdfs = QDir(dir.path()).entryList({u"*.pdf"_qs}, QDir::Files);
        QCOMPARE(pdfs.size(), 1);
        QVERIFY2(told.contains(root::dir() + pdfs.front()), qPrintable(told));
        QVERIFY(!pdfs.front().contains(u'/'));
    }
};

// Fonts and printing need a GUI application object, which this macro creates. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TstPrintout)
#include "tst_printout.moc"
