// The detail windows opened from the runner board: race-day card (Form2), horse details (Form7),
// past-run details (Form18) and jockey/trainer details (Form5), filled from fixture race days.
#include "analysis/raceview.h"
#include "analysis/ui/form14.h"
#include "analysis/ui/form18.h"
#include "analysis/ui/form5.h"
#include "analysis/ui/form7.h"
#include "datastore/racecard.h"
#include "platform/filetable.h"
#include "platform/text.h"
#include "platform/ui/geometry.h"
#include "platform/ui/layout.h"
#include "shell/ui/windowflow.h"
#include "support/fixtureroot.h"
#include "support/ui/windows.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

using namespace ts;
using model::Counts;
using model::PastRun;

namespace {

using fixture::topLevel;

QString text(QWidget* window, const QString& label)
{
    const auto* l = window->findChild<QLabel*>(label);
    return l ? l->text() : u"<no " + label + u'>';
}
QString text(QWidget* window, const char* label) { return text(window, QString::fromUtf8(label)); }

QPushButton* button(QWidget* window, const char* name) { return window->findChild<QPushButton*>(QLatin1String(name)); }

// "name=text" for each label, so that a failing comparison names its label; without the blanks that
// pad a fixed-width field.
QStringList texts(QWidget* window, const QStringList& labels)
{
    QStringList out;
    for (const QString& l : labels) {
        QString t = text(window, l);
        while (t.endsWith(u' '))
            t.chop(1);
        out << l + u'=' + t;
    }
    return out;
}

using fixture::settle;

using fixture::files;
using fixture::flow;

model::RaceDay dayOf(std::vector<model::Race> races)
{
    model::RaceDay day;
    day.course = QStringLiteral("06");
    day.kai = QStringLiteral("4");
    day.nithi = QStringLiteral("2");
    day.races = std::move(races);
    return day;
}

model::Race raceOf(std::vector<model::Runner> runners)
{
    model::Race r;
    r.runners = std::move(runners);
    return r;
}

// A race of `n` default runners.
model::Race raceOf(int n) { return raceOf(std::vector<model::Runner>(std::size_t(n))); }

} // namespace

class TestDetailsA : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { fixture::startFlow(); }
    void cleanup() { fixture::endFlow(); }

    // Race-day card.
    void raceCardLines_data();
    void raceCardLines();
    void raceCardHeading();
    void raceCardCutFile();
    void raceCardReopened();
    void raceCardByEra_data();
    void raceCardByEra();

    // Horse details.
    void horseIdentityAndStatistics_data();
    void horseIdentityAndStatistics();
    void horsePanels();
    void horseOnATableOfItsOwn();
    void horsePanelSwitchAndRefill();
    void horsePanelBoxes();

    // Past-run details.
    void pastRunCodes_data();
    void pastRunCodes();
    void pastRunCard();

    // Jockey and trainer details.
    void jockey();
    void trainer();
    void personRefillAndUnknownCodes();
    void yearsOfThe2000s();
    void classLabelsOfToday();

    // Shared behaviour.
    void closingByClick_data();
    void closingByClick();
    void regularWeight_data();
    void regularWeight();
    void boardClosesEveryDetailWindow();
};

// ---- Race-day card -------------------------------------------------------------------------

namespace {

// Eleven races with the cases of the card's table texts.
model::RaceDay cardDay()
{
    std::vector<model::Race> races;
    for (int r = 1; r <= 11; ++r)
        races.push_back(raceOf(5));
    races[0].category = u"18"_qs; // a steeplechase has no class whatever the class fields hold
    races[0].class87 = races[0].class90 = races[0].class93 = u"999"_qs;
    races[1].category = u"11"_qs; // "015" is not a class of 3-year-old races
    races[1].classCode = u"015"_qs;
    races[2].category = u"12"_qs;
    races[2].classCode = u"015"_qs;
    races[3].name = u8("あいうえおかきくけこさし");
    races[3].distance = u"1200"_qs;
    races[3].runners = std::vector<model::Runner>(16);
    races[4].track = u"25"_qs;
    races[4].weightRule = u"1"_qs;
    races[5].category = u"16"_qs;
    races[5].track = u"24"_qs;
    races[5].weightRule = u"7"_qs;
    races[6].category = u"14"_qs;
    races[6].classCode = u"701"_qs; // no debut races for five-year-olds
    races[7].category = u"13"_qs;
    races[7].classCode = u"999"_qs;
    races[7].track = u"17"_qs;
    return dayOf(std::move(races));
}

QStringList lineLabels(int r)
{
    const QString n = QString::number(r);
    return {u"Settei" + n, u"Dai" + n.rightJustified(2, u'0'), u"Jouken" + n, u"Track" + n,
            u"Kyori" + n,  u"Juu" + n,                         u"Tou" + n};
}

} // namespace

void TestDetailsA::raceCardLines_data()
{
    QTest::addColumn<int>("race");
    QTest::addColumn<QStringList>("expected"); // Settei, Dai, Jouken, Track, Kyori, Juu, Tou
    const auto row = [](const char* tag, int race, std::initializer_list<const char*> t) {
        QStringList l;
        for (const char* s : t)
            l << u8(s);
        QTest::newRow(tag) << race << l;
    };
    row("steeplechase", 1, {"　障害", "テスト特別", "", "芝左", "1600M", "定量", "05頭"});
    row("3歳 with 015", 2, {"３歳指定", "テスト特別", "", "芝左", "1600M", "定量", "05頭"});
    row("4歳 with 015", 3, {"４歳指定", "テスト特別", "1500万以下", "芝左", "1600M", "定量", "05頭"});
    row("long name, 16 runners", 4, {"４歳以上", "あいうえおかき", "500万以下", "芝左", "1200M", "定量", "16頭"});
    row("unknown track", 5, {"４歳以上", "テスト特別", "500万以下", "", "1600M", "ハンデ", "05頭"});
    row("other category", 6, {"　アラブ", "テスト特別", "", "ダ右", "1600M", "", "05頭"});
    row("5歳 with 701", 7, {"５歳以上", "テスト特別", "", "芝左", "1600M", "定量", "05頭"});
    row("open", 8, {"４歳以上", "テスト特別", "オープン", "芝右", "1600M", "定量", "05頭"});
    row("race 11 held", 11, {"４歳以上", "テスト特別", "500万以下", "芝左", "1600M", "定量", "05頭"});
    row("race 12 missing", 12, {"", "", "", "", "", "", ""});
}

// The card's texts follow the day's era: its results' date, else its card's year.
void TestDetailsA::raceCardByEra_data()
{
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("month"); // of the results; none without
    QTest::addColumn<QStringList>("lines"); // Settei and Jouken of races 3 and 8
    QTest::newRow("2000") << u"00"_qs << u"10"_qs
                          << QStringList{u8("４歳指定"), u8("1600万以下"), u8("４歳以上"), u8("オープン")};
    QTest::newRow("May 2019") << u"19"_qs << u"05"_qs
                              << QStringList{u8("３歳"), u8("1600万以下"), u8("３歳以上"), u8("オープン")};
    QTest::newRow("June 2019") << u"19"_qs << u"06"_qs
                               << QStringList{u8("３歳"), u8("3勝クラス"), u8("３歳以上"), u8("オープン")};
    QTest::newRow("2020 without results") << u"20"_qs << QString()
                                          << QStringList{u8("３歳"), u8("3勝クラス"), u8("３歳以上"), u8("オープン")};
}

void TestDetailsA::raceCardByEra()
{
    QFETCH(QString, year);
    QFETCH(QString, month);
    QFETCH(QStringList, lines);
    fixture::FixtureRoot root;
    model::RaceDay day = cardDay();
    day.year = year;
    std::vector<model::RaceResult> results(day.races.size());
    for (model::RaceResult& r : results)
        r.month = month;
    QVERIFY(month.isEmpty() ? root.fileDay(day) : root.fileDay(day, results));
    QVERIFY(root.openDay(files(), day));
    flow().showRaceCard();
    QWidget* w = topLevel("Form2");
    QVERIFY(w);
    QCOMPARE(QStringList({text(w, "Settei3"), text(w, "Jouken3"), text(w, "Settei8"), text(w, "Jouken8")}), lines);
}

void TestDetailsA::raceCardLines()
{
    QFETCH(int, race);
    QFETCH(QStringList, expected);
    fixture::FixtureRoot root;
    const model::RaceDay day = cardDay();
    QVERIFY(root.fileDay(day) && root.openDay(files(), day));

    flow().showRaceCard();
    QWidget* w = topLevel("Form2");
    QVERIFY(w);
    const QStringList labels = lineLabels(race);
    QStringList want;
    for (qsizetype i = 0; i < labels.size(); ++i)
        want << labels[i] + u'=' + expected[i];
    QCOMPARE(texts(w, labels), want);
}

void TestDetailsA::raceCardHeading()
{
    fixture::FixtureRoot root;
    const model::RaceDay day = cardDay();
    QVERIFY(root.fileDay(day) && root.openDay(files(), day));
    flow().showRaceCard();
    QWidget* w = topLevel("Form2");
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), u8("ﾚｰｼﾝｸﾞﾌﾟﾛｸﾞﾗﾑ"));
    QCOMPARE(texts(w, {u"Basho"_qs, u"Kai"_qs, u"Nithi"_qs, u"Label2"_qs}),
             QStringList({u8("Basho=中山"), u8("Kai=4"), u8("Nithi=2"), u8("Label2=レーシングプログラム")}));
    // Every line keeps its race number, the missing twelfth too.
    QCOMPARE(text(w, "Label5"), u8("１Ｒ"));
    QCOMPARE(text(w, "Label16"), u8("10Ｒ"));
    QCOMPARE(text(w, "Label7"), u8("12Ｒ"));
    QCOMPARE(w->findChild<QLabel*>(u"Label2"_qs)->palette().color(QPalette::WindowText), QColor(255, 255, 0));
}

void TestDetailsA::raceCardCutFile()
{
    // A card file of three races whose third record ends inside its distance field: the lines of
    // the missing races stay blank and the cut field is not shown half.
    fixture::FixtureRoot root;
    model::RaceDay day = dayOf({raceOf(5), raceOf(6), raceOf(7)});
    QVERIFY(root.fileDay(day));
    QVERIFY(model::writeBytes(root.cardPath(day), model::cardFile(day).left(2 * card::RecordSize + 100)));
    QVERIFY(root.openDay(files(), day));

    flow().showRaceCard();
    QWidget* w = topLevel("Form2");
    QVERIFY(w);
    QCOMPARE(text(w, "Tou2"), u8("06頭"));
    QCOMPARE(texts(w, lineLabels(3)),
             QStringList({u8("Settei3=４歳以上"), u8("Dai03=テスト特別"), u8("Jouken3=500万以下"), u8("Track3="),
                          u8("Kyori3="), u8("Juu3=定量"), u8("Tou3=")}));
    QCOMPARE(text(w, "Settei4"), QString());
    QCOMPARE(text(w, "Kyori10"), QString());
}

void TestDetailsA::raceCardReopened()
{
    fixture::FixtureRoot root;
    const model::RaceDay first = cardDay();
    model::RaceDay second = dayOf({raceOf(8)});
    second.course = u"08"_qs;
    second.nithi = u"3"_qs;
    QVERIFY(root.fileDay(first) && root.fileDay(second) && root.openDay(files(), first));

    flow().showRaceCard();
    QWidget* w = topLevel("Form2");
    QVERIFY(w);
    // Opened again while it is open: the same window, the file not read again.
    QVERIFY(root.openDay(files(), second));
    flow().showRaceCard();
    QCOMPARE(topLevel("Form2"), w);
    QCOMPARE(text(w, "Basho"), u8("中山"));
    QCOMPARE(text(w, "Settei2"), u8("３歳指定"));

    // Closed by the board, the next opening reads the day now open.
    flow().closeDetails();
    settle();
    flow().showRaceCard();
    w = topLevel("Form2");
    QVERIFY(w);
    QCOMPARE(text(w, "Basho"), u8("京都"));
    QCOMPARE(text(w, "Nithi"), u8("3"));
    QCOMPARE(text(w, "Settei2"), QString());
}

// ---- Horse details -------------------------------------------------------------------------

namespace {

// Runner 1: counts in the statistics entries and five runs with the cases of the panel texts.
model::Runner detailedHorse()
{
    model::Runner h;
    h.name = u8("テストオー");
    h.owner = u8("テスト牧場");
    h.sire = u8("テストパパ");
    h.coat = u"02"_qs;
    h.stats[0] = {3, 2, 1, 4};  // 50
    h.stats[1] = {0, 0, 5, 5};  // 0
    h.stats[2] = {2, 0, 0, 0};  // 100
    h.stats[3] = {1, 0, 3, 4};  // 12.5: to even
    h.stats[17] = {3, 0, 2, 3}; // 37.5: to even
    h.stats[18] = {0, 0, 0, 0};
    h.stats[19] = {12, 0, 0, 7}; // 63.2
    h.stats[22] = {0, 1, 0, 0};

    PastRun run1; // the defaults: 東京 turf 1600 m, second of 16
    PastRun run2;
    run2.course = u"12"_qs;
    run2.track = u"51"_qs; // steeplechase: turf and "障害"
    run2.distance = u"3000"_qs;
    run2.classCode = u"999"_qs;
    run2.grade = u"A"_qs;
    run2.going = u"2"_qs;
    run2.raceName = QString(); // blank: "一般"
    run2.corners = {u"  "_qs, u"  "_qs, u"12"_qs, u"00"_qs};
    run2.place = u"  "_qs;
    run2.popularity = u"  "_qs;
    run2.frame = u" "_qs;
    PastRun run3;
    run3.course = u"09"_qs;
    run3.track = u"24"_qs;
    run3.distance = u"1800"_qs;
    run3.classCode = u"703"_qs;
    run3.grade = u"F"_qs;
    run3.going = u"4"_qs;
    run3.place = u"19"_qs; // beyond any field
    PastRun run4;
    run4.kai = u"4"_qs;
    run4.grade = u"E"_qs;
    run4.place = u"01"_qs;
    PastRun run5;
    run5.kai = u"5"_qs;
    run5.grade = u"D"_qs;
    run5.place = u"11"_qs;
    h.runs = {run1, run2, run3, run4, run5};
    return h;
}

model::Runner otherHorse()
{
    model::Runner h;
    h.name = u8("ベツノウマ");
    h.sex = u"2"_qs;
    h.coat = u"12"_qs;
    // Its runs told apart by their meetings: run k of meeting 5 + k.
    for (int k = 1; k <= 5; ++k) {
        PastRun r;
        r.kai = QString::number(5 + k);
        h.runs.push_back(r);
    }
    return h;
}

// Runner 1 of race 2 is the detailed horse: its record comes after the five runners of race 1.
model::RaceDay horseDay() { return dayOf({raceOf(5), raceOf({detailedHorse(), otherHorse()})}); }

} // namespace

void TestDetailsA::horseIdentityAndStatistics_data()
{
    QTest::addColumn<QString>("stem");
    QTest::addColumn<QStringList>("cells"); // rate and the four counts
    QTest::newRow("3 2 1 4") << u"SibaMigi"_qs << QStringList{u"50"_qs, u"3"_qs, u"2"_qs, u"1"_qs, u"4"_qs};
    QTest::newRow("0 0 5 5") << u"SibaHida"_qs << QStringList{u"0"_qs, u"0"_qs, u"0"_qs, u"5"_qs, u"5"_qs};
    QTest::newRow("2 0 0 0") << u"DartMigi"_qs << QStringList{u"100"_qs, u"2"_qs, u"0"_qs, u"0"_qs, u"0"_qs};
    QTest::newRow("12.5 to 12") << u"DartHida"_qs << QStringList{u"12"_qs, u"1"_qs, u"0"_qs, u"3"_qs, u"4"_qs};
    QTest::newRow("37.5 to 38") << u"Siba16"_qs << QStringList{u"38"_qs, u"3"_qs, u"0"_qs, u"2"_qs, u"3"_qs};
    QTest::newRow("no runs") << u"Siba22"_qs << QStringList{u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs};
    QTest::newRow("12 0 0 7") << u"Siba23"_qs << QStringList{u"63"_qs, u"12"_qs, u"0"_qs, u"0"_qs, u"7"_qs};
    QTest::newRow("dirt over 2200") << u"Dart23"_qs << QStringList{u"100"_qs, u"0"_qs, u"1"_qs, u"0"_qs, u"0"_qs};
}

void TestDetailsA::horseIdentityAndStatistics()
{
    QFETCH(QString, stem);
    QFETCH(QStringList, cells);
    fixture::FixtureRoot root;
    const model::RaceDay day = horseDay();
    QVERIFY(root.fileDay(day) && root.openDay(files(), day));
    flow().showHorse(loadRace(files(), 2), 1);
    QWidget* w = topLevel("Form7");
    QVERIFY(w);

    const QStringList labels = {stem + u"Ren", stem + u'1', stem + u'2', stem + u'3', stem + u'4'};
    QStringList want;
    for (qsizetype i = 0; i < labels.size(); ++i)
        want << labels[i] + u'=' + cells[i];
    QCOMPARE(texts(w, labels), want);

    QCOMPARE(texts(w, {u"Babamei"_qs, u"Seibetu"_qs, u"Keiro"_qs, u"Seireki"_qs, u"Tukihi"_qs, u"Nitiji"_qs,
                       u"Banusi"_qs, u"Titibamei"_qs, u"HahaBamei"_qs, u"Hahatiti"_qs, u"Hahahaha"_qs}),
             QStringList({u8("Babamei=テストオー"), u8("Seibetu=牡馬"), u8("Keiro=栃栗毛"), u8("Seireki=1993年"),
                          u8("Tukihi=04月"), u8("Nitiji=15日"), u8("Banusi=テスト牧場"), u8("Titibamei=テストパパ"),
                          u8("HahaBamei=テストレディ"), u8("Hahatiti=テストブレイヴ"), u8("Hahahaha=テストメリー")}));
    QCOMPARE(w->windowTitle(), u8("各馬詳細情報  (ﾀｰﾌｽｷｬﾝVer.1.5)"));
}

// The window reads the table it was built with and no other: the flow's table stays empty.
void TestDetailsA::horseOnATableOfItsOwn()
{
    fixture::FixtureRoot root;
    const model::RaceDay day = horseDay();
    QVERIFY(root.fileDay(day) && root.openDay(day));
    QVERIFY(!files().isOpen(CardFileNo));
    Form7 w(root.files());
    w.fill(loadRace(root.files(), 2), 1);
    w.show();
    QCOMPARE(texts(&w, {u"Babamei"_qs, u"Banusi"_qs}), QStringList({u8("Babamei=テストオー"), u8("Banusi=テスト牧場")}));
}

void TestDetailsA::horsePanels()
{
    fixture::FixtureRoot root;
    const model::RaceDay day = horseDay();
    QVERIFY(root.fileDay(day) && root.openDay(files(), day));
    flow().showHorse(loadRace(files(), 2), 1);
    QWidget* w = topLevel("Form7");
    QVERIFY(w);

    const QStringList run1 = {
        u8("SouKai1=2回"),      u8("SouBasho1=東京"),   u8("SouNiti1=1日"),     u8("SouBaba1=良"),
        u8("SouTime1=1,34,2秒"), u8("SouMe1=芝1600m"),  u8("SouHaron11=H00"),   u8("SouHaron12=00"),
        u8("SouHaron13=04"),    u8("SouHaron14=03"),     u8("SouTai1=480kg"),    u8("SouSeki1=55,0kg"),
        u8("SouGra1=平場"),     u8("SouJou1=500万"),    u8("SouKou1=３Ｆ35,2"), u8("SouWaku1=3枠"),
        u8("SouBan1=05番"),     u8("SouHon1=５００"),   u8("SouTou1=16頭立"),   u8("SouChaku1=02着"),
        u8("SouNin1=人気03"),   u8("SouIccha1=1340"),   u8("SouKishu1=ﾀﾅｶ ｲﾁﾛｳ"), u8("SouBamei1=ｻｸﾗｽﾀｰ"),
    };
    QStringList labels;
    for (const QString& t : run1)
        labels << t.section(u'=', 0, 0);
    QCOMPARE(texts(w, labels), run1);

    // A steeplechase at a racecourse outside the table, without name; its blank place, frame and first
    // corners show as read, with their prefixes and suffixes (trailing blanks are cut here).
    QCOMPARE(texts(w, {u"SouMe2"_qs, u"SouJou2"_qs, u"SouGra2"_qs, u"SouBasho2"_qs, u"SouBaba2"_qs, u"SouHon2"_qs,
                       u"SouHaron21"_qs, u"SouHaron22"_qs, u"SouHaron23"_qs, u"SouHaron24"_qs, u"SouChaku2"_qs,
                       u"SouNin2"_qs, u"SouWaku2"_qs}),
             QStringList({u8("SouMe2=芝3000m"), u8("SouJou2=障害"), u8("SouGra2=Ｇ１"), u8("SouBasho2="),
                          u8("SouBaba2=梢"), u8("SouHon2=一般"), u8("SouHaron21=H"), u8("SouHaron22="),
                          u8("SouHaron23=12"), u8("SouHaron24=00"), u8("SouChaku2=  着"), u8("SouNin2=人気"),
                          u8("SouWaku2= 枠")}));
    QCOMPARE(texts(w, {u"SouMe3"_qs, u"SouJou3"_qs, u"SouGra3"_qs, u"SouBasho3"_qs, u"SouBaba3"_qs, u"SouChaku3"_qs}),
             QStringList({u8("SouMe3=ダ1800m"), u8("SouJou3=未勝利"), u8("SouGra3=平場"), u8("SouBasho3=阪神"),
                          u8("SouBaba3=不"), u8("SouChaku3=19着")}));
}

void TestDetailsA::horsePanelSwitchAndRefill()
{
    fixture::FixtureRoot root;
    const model::RaceDay day = horseDay();
    QVERIFY(root.fileDay(day) && root.openDay(files(), day));
    const RaceView race = loadRace(files(), 2);
    flow().showHorse(race, 1);
    QWidget* w = topLevel("Form7");
    QVERIFY(w);
    QPushButton* sou2 = button(w, "Sou2");
    QPushButton* sou3 = button(w, "Sou3");
    QCOMPARE(sou2->text(), u8("二走前"));
    QCOMPARE(sou3->text(), u8("三走前"));

    QTest::mouseClick(sou2, Qt::LeftButton);
    QCOMPARE(sou2->text(), u8("四走前"));
    QCOMPARE(texts(w, {u"SouKai2"_qs, u"SouGra2"_qs, u"SouChaku2"_qs}),
             QStringList({u8("SouKai2=4回"), u8("SouGra2=特別"), u8("SouChaku2=01着")}));
    QTest::mouseClick(sou3, Qt::LeftButton);
    QCOMPARE(sou3->text(), u8("五走前"));
    QCOMPARE(texts(w, {u"SouKai3"_qs, u"SouGra3"_qs, u"SouChaku3"_qs}),
             QStringList({u8("SouKai3=5回"), u8("SouGra3=ＯＰ"), u8("SouChaku3=11着")}));
    QCOMPARE(text(w, "SouKai1"), u8("2回")); // panel 1 stays with run 1

    QTest::mouseClick(sou2, Qt::LeftButton);
    QCOMPARE(sou2->text(), u8("二走前"));
    QCOMPARE(texts(w, {u"SouMe2"_qs, u"SouGra2"_qs}), QStringList({u8("SouMe2=芝3000m"), u8("SouGra2=Ｇ１")}));

    // Another runner's name refills the open window: panels 2 and 3 show runs 2 and 3 while the
    // captions stay "四走前" and "五走前", and the next press goes on from the caption shown.
    QTest::mouseClick(sou2, Qt::LeftButton);
    QCOMPARE(sou2->text(), u8("四走前"));
    QCOMPARE(sou3->text(), u8("五走前"));
    flow().showHorse(race, 2);
    QCOMPARE(topLevel("Form7"), w);
    QCOMPARE(sou2->text(), u8("四走前"));
    QCOMPARE(sou3->text(), u8("五走前"));
    QCOMPARE(texts(w, {u"Babamei"_qs, u"Seibetu"_qs, u"Keiro"_qs, u"SouKai1"_qs, u"SouKai2"_qs, u"SouKai3"_qs}),
             QStringList({u8("Babamei=ベツノウマ"), u8("Seibetu=牝馬"), u8("Keiro="), u8("SouKai1=6回"),
                          u8("SouKai2=7回"), u8("SouKai3=8回")}));
    QTest::mouseClick(sou2, Qt::LeftButton);
    QCOMPARE(sou2->text(), u8("二走前"));
    QCOMPARE(text(w, "SouKai2"), u8("7回"));
    QTest::mouseClick(sou2, Qt::LeftButton);
    QCOMPARE(sou2->text(), u8("四走前"));
    QCOMPARE(text(w, "SouKai2"), u8("9回"));
    QTest::mouseClick(sou3, Qt::LeftButton);
    QCOMPARE(sou3->text(), u8("三走前"));
    QCOMPARE(text(w, "SouKai3"), u8("8回"));
}

// The yellow box behind each past-run panel has its outline at its designed left (200, 2480, 4760)
// and every line of the panel lies inside it, clear of the outline.
void TestDetailsA::horsePanelBoxes()
{
    fixture::FixtureRoot root;
    const fixture::RaceDay day = horseDay();
    QVERIFY(root.fileDay(day) && root.openDay(files(), day));
    flow().showHorse(loadRace(files(), 2), 1);
    QWidget* w = topLevel("Form7");
    QVERIFY(w);
    const QImage shot = w->grab().toImage();
    const int boxLeft[] = {200, 2480, 4760};
    for (int p = 1; p <= 3; ++p) {
        const int left = boxLeft[p - 1];
        const int x = ui::px(left), y = ui::px(4500);
        QCOMPARE(shot.pixelColor(x - 1, y), QColor(0, 192, 0));
        QCOMPARE(shot.pixelColor(x, y), QColor(Qt::black));
        QCOMPARE(shot.pixelColor(x + 1, y), QColor(255, 255, 0));
        const QRect box(ui::pt(left, 3440), ui::pt(left + 2040, 3440 + 2520));
        const QList<QLabel*> lines =
            w->findChildren<QLabel*>(QRegularExpression(u"^Sou[A-Za-z]+%1\\d?$"_qs.arg(p)));
        QCOMPARE(lines.size(), qsizetype(Form7::PanelTextCount));
        for (const QLabel* l : lines)
            QVERIFY2(l->geometry().left() > box.left() && l->geometry().right() < box.right(),
                     qPrintable(l->objectName()));
    }
}

// ---- Past-run details ----------------------------------------------------------------------

void TestDetailsA::pastRunCodes_data()
{
    QTest::addColumn<QStringList>("run"); // course, kai, nithi, track, distance, class, grade, corners 1-4
    QTest::addColumn<QStringList>("expected");
    const auto row = [](const char* tag, std::initializer_list<const char*> run, std::initializer_list<const char*> want) {
        QStringList r, w;
        for (const char* s : run)
            r << u8(s);
        for (const char* s : want)
            w << u8(s);
        QTest::newRow(tag) << r << w;
    };
    // expected: Kaisaibi, KyoriTrack, JoukenA, Corner1 ... Corner4
    row("dirt left", {"06", "3", "5", "23", "1700", "005", "F", "00", "00", "04", "00"},
        {"3回中山5日", "ダ左1700m", "500万", "-", "-", "4", "0"});
    row("special race", {"05", "2", "1", "17", "2000", "999", "E", "05", "02", "03", "01"},
        {"2回東京1日", "芝右2000m", "特別競争", "5", "2", "3", "1"});
    row("open, unknown grade", {"12", "1", "2", "11", "1600", "999", "X", "  ", "00", "00", "00"},
        {"1回他場2日", "芝左1600m", "オープン", "", "-", "0", "0"});
    row("steeplechase", {"08", "4", "8", "51", "3000", "703", "F", "10", "09", "08", "07"},
        {"4回京都8日", "障害3000m", "未勝利", "10", "9", "8", "7"});
    row("unknown class", {"10", "1", "1", "24", "1000", "123", "A", "01", "01", "01", "01"},
        {"1回小倉1日", "ダ右1000m", "", "1", "1", "1", "1"});
}

void TestDetailsA::pastRunCodes()
{
    QFETCH(QStringList, run);
    QFETCH(QStringList, expected);
    PastRun r;
    r.course = run[0];
    r.kai = run[1];
    r.nithi = run[2];
    r.track = run[3];
    r.distance = run[4];
    r.classCode = run[5];
    r.grade = run[6];
    r.corners = {run[7], run[8], run[9], run[10]};
    model::Runner h;
    h.runs = {PastRun{}, r};
    fixture::FixtureRoot root;
    const model::RaceDay day = dayOf({raceOf({h})});
    QVERIFY(root.fileDay(day) && root.openDay(files(), day));

    flow().showPastRun(loadRace(files(), 1), 1, 2);
    QWidget* w = topLevel("Form18");
    QVERIFY(w);
    const QStringList labels = {u"Kaisaibi"_qs, u"KyoriTrack"_qs, u"JoukenA"_qs, u"Corner1"_qs,
                                u"Corner2"_qs,  u"Corner3"_qs,    u"Corner4"_qs};
    QStringList want;
    for (qsizetype i = 0; i < labels.size(); ++i)
        want << labels[i] + u'=' + expected[i];
    QCOMPARE(texts(w, labels), want);
}

void TestDetailsA::pastRunCard()
{
    model::Runner a;
    a.name = u8("ハシルウマ");
    PastRun first; // the defaults
    PastRun second;
    second.place = u"19"_qs;
    second.popularity = u"ab"_qs;
    second.bodyWeight = u"512"_qs;
    a.runs = {first, second};
    model::Runner b;
    b.name = u8("ツギノウマ");
    PastRun third;
    third.kai = u"6"_qs;
    b.runs = {first, first, third};
    fixture::FixtureRoot root;
    const model::RaceDay day = dayOf({raceOf({a, b})});
    QVERIFY(root.fileDay(day) && root.openDay(files(), day));
    const RaceView race = loadRace(files(), 1);

    flow().showPastRun(race, 1, 1);
    auto* w = qobject_cast<Form18*>(topLevel("Form18"));
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), u8("1走前"));
    QCOMPARE(text(w, "Speed"), u"指数" + race.prediction.runner[1].run[1].text);
    QCOMPARE(texts(w, {u"Bamei"_qs, u"NenTuki"_qs, u"Kyosomei"_qs, u"BabaJoutai"_qs, u"TenkoJotai"_qs,
                       u"TorokuTou"_qs, u"WakuBan"_qs, u"UmaBan"_qs, u"Ninki"_qs, u"Chaku"_qs, u"Bataiju"_qs,
                       u"Label17"_qs, u"Tim"_qs, u"Haron"_qs, u"Kishu"_qs, u"Tim2"_qs, u"Bamei2"_qs}),
             QStringList({u8("Bamei=ハシルウマ"), u8("NenTuki=96年5月12日"), u8("Kyosomei=５００"),
                          u8("BabaJoutai=良"), u8("TenkoJotai=晴"), u8("TorokuTou=16頭"), u8("WakuBan=3枠"),
                          u8("UmaBan=05番"), u8("Ninki=03人気"), u8("Chaku=02着"), u8("Bataiju=55,0kg"),
                          u8("Label17=480kg"), u8("Tim=1.34.2秒"), u8("Haron=35.2秒"), u8("Kishu=ﾀﾅｶ ｲﾁﾛ"),
                          u8("Tim2=1.34.0秒"), u8("Bamei2=ｻｸﾗｽﾀｰ")}));
    QCOMPARE(text(w, "Tim"), u8("1.34.2秒 "));

    // Placed towards the right and the top of the screen, not centred.
    const QRect screen = w->screen()->availableGeometry();
    QVERIFY(w->frameGeometry().center().x() > screen.center().x());
    QVERIFY(w->frameGeometry().center().y() < screen.center().y());

    // Open, it is filled again with the next run clicked.
    flow().showPastRun(race, 1, 2);
    QCOMPARE(topLevel("Form18"), w);
    QCOMPARE(w->windowTitle(), u8("2走前"));
    QCOMPARE(texts(w, {u"Chaku"_qs, u"Ninki"_qs, u"Label17"_qs}),
             QStringList({u8("Chaku=19着"), u8("Ninki=ab人気"), u8("Label17=512kg")}));
    flow().showPastRun(race, 2, 3);
    QCOMPARE(topLevel("Form18"), w);
    QCOMPARE(w->windowTitle(), u8("3走前"));
    QCOMPARE(texts(w, {u"Bamei"_qs, u"Kaisaibi"_qs}), QStringList({u8("Bamei=ツギノウマ"), u8("Kaisaibi=6回東京1日")}));
}

// ---- Jockey and trainer details ------------------------------------------------------------

namespace {

struct People {
    std::vector<model::Person> jockeys, trainers;
};

People people()
{
    People p;
    model::Person j1 = model::person("0001", "佐々木", "次郎丸", "2");
    j1.stable = u"0101"_qs;
    j1.wins[0].year = u"95"_qs;
    j1.wins[0].kai = u"2"_qs;
    j1.wins[0].nithi = u"6"_qs;
    j1.wins[0].raceName = u8("東京優駿");
    j1.wins[0].horse = u8("テストホース");
    j1.thisYear[0] = {3, 2, 1, 4};
    j1.lastYear[0] = {0, 0, 0, 0};
    j1.thisYear[17] = {1, 0, 0, 0};
    j1.lastYear[17] = {1, 0, 3, 4};
    j1.thisYearDistances[0] = {2, 0, 0, 0};
    j1.lastYearDistances[0] = {1, 0, 3, 4};
    j1.thisYearDistances[5] = {0, 3, 0, 12};
    model::Person j2 = model::person("0002", "ﾏｲｹﾙ ﾛﾊﾞｰﾂ", "", "3"); // no stable
    j2.thisYear[0] = {0, 1, 0, 0};
    model::Person j3 = model::person("0003", "山田", "花子", "1");
    j3.stable = u"0999"_qs; // a stable the trainer file does not hold
    p.jockeys = {j1, j2, j3};

    model::Person t1 = model::person("0101", "長谷川", "太一郎", "1");
    t1.wins[0].year = u"94"_qs;
    t1.wins[0].course = u"11"_qs;
    t1.wins[0].grade = u"_"_qs;
    t1.wins[0].raceName = u8("一般戦");
    t1.wins[0].horse = u8("ヨソノウマ");
    t1.thisYear[2] = {1, 1, 1, 1};
    t1.lastYear[2] = {0, 1, 0, 0};
    p.trainers = {t1};
    return p;
}

// Runners 1 to 3 ridden by the jockeys above, runner 4 by codes in neither file.
model::RaceDay personDay()
{
    std::vector<model::Runner> runners(4);
    runners[0].jockeyCode = u"0001"_qs;
    runners[1].jockeyCode = u"0002"_qs;
    runners[2].jockeyCode = u"0003"_qs;
    runners[3].jockeyCode = u"9999"_qs;
    runners[3].trainerCode = u"8888"_qs;
    return dayOf({raceOf(runners)});
}

bool openPersonDay(fixture::FixtureRoot& root)
{
    const People p = people();
    const model::RaceDay day = personDay();
    return root.writeReferenceFiles(p.jockeys, p.trainers, fixture::sampleStandardTimes()) && root.fileDay(day)
           && root.openDay(files(), day);
}

QStringList rowTexts(QWidget* w, const char* stem, const char* suffix)
{
    QStringList labels;
    for (const char* part : {"Ren", "1", "2", "3", "4"})
        labels << QString::fromUtf8(stem) + QString::fromUtf8(part) + QString::fromUtf8(suffix);
    QStringList out;
    for (const QString& l : labels)
        out << text(w, l);
    return out;
}

const QString NoWin = u"------------  "_qs;

} // namespace

void TestDetailsA::jockey()
{
    fixture::FixtureRoot root;
    QVERIFY(openPersonDay(root));
    flow().showPerson(loadRace(files(), 1), 1, false);
    auto* w = qobject_cast<Form5*>(topLevel("Form5"));
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), u8("各馬関連詳細情報  (ﾀｰﾌｽｷｬﾝVer.1.5)"));
    QCOMPARE(texts(w, {u"NameX"_qs, u"TouzaiX"_qs, u"ChounameX"_qs, u"OmonaX1"_qs, u"OmonaY1"_qs, u"OmonaZ1"_qs}),
             QStringList({u8("NameX=佐々木　次郎丸"), u8("TouzaiX=関西"), u8("ChounameX=長谷川　太一郎厩舎所属"),
                          u8("OmonaX1=1995年2回東京6日11ＲＧ１"), u8("OmonaY1=東京優駿"),
                          u8("OmonaZ1=テストホース")}));
    // A win whose year is blank is not shown.
    for (const char* l : {"OmonaX2", "OmonaY2", "OmonaZ2", "OmonaX3", "OmonaY3", "OmonaZ3"})
        QCOMPARE(text(w, l), NoWin);

    QCOMPARE(rowTexts(w, "Sap", "X"), QStringList({u"50"_qs, u"3"_qs, u"2"_qs, u"1"_qs, u"4"_qs}));
    QCOMPARE(rowTexts(w, "KoD", "X"), QStringList({u"100"_qs, u"1"_qs, u"0"_qs, u"0"_qs, u"0"_qs}));
    QCOMPARE(rowTexts(w, "Hak", "X"), QStringList({u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs}));
    QCOMPARE(rowTexts(w, "Siba16", "K"), QStringList({u"100"_qs, u"2"_qs, u"0"_qs, u"0"_qs, u"0"_qs}));
    QCOMPARE(rowTexts(w, "Dart23", "K"), QStringList({u"20"_qs, u"0"_qs, u"3"_qs, u"0"_qs, u"12"_qs}));

    // Each button switches its own table between this year and last year and names the year shown.
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    QCOMPARE(w->Command2->text(), u8("前年度場別成績"));
    QCOMPARE(rowTexts(w, "Sap", "X"), QStringList({u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs}));
    QCOMPARE(rowTexts(w, "KoD", "X"), QStringList({u"12"_qs, u"1"_qs, u"0"_qs, u"3"_qs, u"4"_qs}));
    QCOMPARE(text(w, "Siba16RenK"), u"100"_qs);
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    QCOMPARE(w->Command1->text(), u8("前年度距離別成績"));
    QCOMPARE(rowTexts(w, "Siba16", "K"), QStringList({u"12"_qs, u"1"_qs, u"0"_qs, u"3"_qs, u"4"_qs}));
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    QCOMPARE(w->Command2->text(), u8("本年度場別成績"));
    QCOMPARE(text(w, "SapRenX"), u"50"_qs);
    QCOMPARE(text(w, "Siba16RenK"), u"12"_qs);
}

// A day of 2020: the birth year and the graded wins by the century rule, each past run's class by
// the names of its own date.
void TestDetailsA::yearsOfThe2000s()
{
    fixture::FixtureRoot root;
    model::RaceDay day = fixture::movedYears(horseDay(), 24); // born 2017, runs of 2020
    day.races[1].runners[0].runs[2].year = u"18"_qs;          // a maiden race of 2018
    day.races[1].runners[0].runs[2].classCode = u"009"_qs;
    QVERIFY(root.fileDay(day) && root.openDay(files(), day));
    flow().showHorse(loadRace(files(), 2), 1);
    QWidget* horse = topLevel("Form7");
    QVERIFY(horse);
    QCOMPARE(texts(horse, {u"Seireki"_qs, u"SouJou1"_qs, u"SouJou3"_qs}),
             QStringList({u8("Seireki=2017年"), u8("SouJou1=1勝"), u8("SouJou3=1000万")}));
    flow().closeDetails();

    People p = people();
    p.jockeys[0].wins[0].year = u"19"_qs;
    p.trainers[0].wins[0].year = u"68"_qs;
    fixture::FixtureRoot people2;
    const model::RaceDay pday = fixture::movedYears(personDay(), 24);
    QVERIFY(people2.writeReferenceFiles(p.jockeys, p.trainers, fixture::sampleStandardTimes()) && people2.fileDay(pday)
            && people2.openDay(files(), pday));
    const RaceView race = loadRace(files(), 1);
    flow().showPerson(race, 1, false);
    QCOMPARE(text(topLevel("Form5"), "OmonaX1"), u8("2019年2回東京6日11ＲＧ１"));
    flow().showPerson(race, 1, true);
    QCOMPARE(text(topLevel("Form5"), "OmonaX1"), u8("2068年1回1日11Ｒ一般"));
}

// On a day of 2020 every label that shows a class shows it whole, on one line: the board's, the
// race-day card's and the result details' names of the bands, the short "1勝" to "3勝" of the horse
// details' and the past-run window's runs.
void TestDetailsA::classLabelsOfToday()
{
    const QStringList codes = {u"005"_qs, u"009"_qs, u"015"_qs};
    model::Runner runner; // runs 1 to 3 in races of the three bands, in May 2020
    for (const QString& code : codes) {
        model::PastRun run;
        run.year = u"20"_qs;
        run.classCode = code;
        runner.runs.push_back(run);
    }
    std::vector<model::Race> races;
    for (const QString& code : codes) {
        model::Race race = raceOf({runner, model::Runner{}});
        race.classCode = code;
        races.push_back(race);
    }
    model::RaceDay day = dayOf(races);
    day.year = u"20"_qs;
    fixture::FixtureRoot root;
    QVERIFY(root.fileDay(day, std::vector<model::RaceResult>(races.size())) && root.openDay(files(), day));

    // The label shows the text, whole on one line.
    const auto shows = [](QWidget* window, const QString& name, const QString& text) {
        auto* l = window ? window->findChild<ui::Label*>(name) : nullptr;
        return l && l->text() == text && l->captionLines() == QStringList{text};
    };
    flow().showRaceCard();
    for (int r = 1; r <= 3; ++r)
        QVERIFY2(shows(topLevel("Form2"), u"Jouken"_qs + QString::number(r), u8("%1勝クラス").arg(r)), qPrintable(QString::number(r)));
    flow().showHorse(loadRace(files(), 1), 1);
    for (int k = 1; k <= 3; ++k)
        QVERIFY2(shows(topLevel("Form7"), u"SouJou"_qs + QString::number(k), u8("%1勝").arg(k)), qPrintable(QString::number(k)));
    for (int k = 1; k <= 3; ++k) {
        flow().showPastRun(loadRace(files(), 1), 1, k);
        QVERIFY2(shows(topLevel("Form18"), u"JoukenA"_qs, u8("%1勝").arg(k)), qPrintable(QString::number(k)));
    }
    const QString fullWidth[] = {u8("１勝クラス"), u8("２勝クラス"), u8("３勝クラス")};
    board::Form14* board = flow().showBoard();
    QVERIFY(board);
    for (int r = 1; r <= 3; ++r) {
        board->selectRace(r);
        QVERIFY2(shows(board, u"Jouken"_qs, u8("%1勝クラス").arg(r)), qPrintable(QString::number(r)));
        flow().showRaceResults(loadRace(files(), r));
        QVERIFY2(shows(topLevel("Form10"), u"Jouken"_qs, fullWidth[r - 1]), qPrintable(QString::number(r)));
    }
}

void TestDetailsA::trainer()
{
    fixture::FixtureRoot root;
    QVERIFY(openPersonDay(root));
    const RaceView race = loadRace(files(), 1);
    // A jockey first, so that figures by distance are there to be wrongly kept.
    flow().showPerson(race, 1, false);
    flow().showPerson(race, 1, true);
    auto* w = qobject_cast<Form5*>(topLevel("Form5"));
    QVERIFY(w);
    QCOMPARE(texts(w, {u"NameX"_qs, u"TouzaiX"_qs, u"ChounameX"_qs, u"OmonaX1"_qs, u"OmonaY1"_qs}),
             QStringList({u8("NameX=長谷川　太一郎"), u8("TouzaiX=関東"), u8("ChounameX="),
                          u8("OmonaX1=1994年1回1日11Ｒ一般"), u8("OmonaY1=一般戦")}));
    QCOMPARE(rowTexts(w, "FuS", "X"), QStringList({u"50"_qs, u"1"_qs, u"1"_qs, u"1"_qs, u"1"_qs}));
    QCOMPARE(rowTexts(w, "Sap", "X"), QStringList({u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs}));

    // Trainers have no figures by distance, in either year.
    const QStringList dashes = {u"--"_qs, u"-"_qs, u"-"_qs, u"-"_qs, u"-"_qs};
    for (const char* stem : {"Siba16", "Dart16", "Siba22", "Dart22", "Siba23", "Dart23"})
        QCOMPARE(rowTexts(w, stem, "K"), dashes);
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    QCOMPARE(w->Command1->text(), u8("前年度距離別成績"));
    QCOMPARE(rowTexts(w, "Siba16", "K"), dashes);
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    QCOMPARE(rowTexts(w, "FuS", "X"), QStringList({u"100"_qs, u"0"_qs, u"1"_qs, u"0"_qs, u"0"_qs}));
}

void TestDetailsA::personRefillAndUnknownCodes()
{
    fixture::FixtureRoot root;
    QVERIFY(openPersonDay(root));
    const RaceView race = loadRace(files(), 1);

    // A code in neither file on a window just opened: no wins, the designed empty texts.
    flow().showPerson(race, 4, false);
    auto* w = qobject_cast<Form5*>(topLevel("Form5"));
    QVERIFY(w);
    QCOMPARE(texts(w, {u"NameX"_qs, u"TouzaiX"_qs, u"ChounameX"_qs, u"OmonaX1"_qs}),
             QStringList({u8("NameX="), u8("TouzaiX="), u8("ChounameX="), u"OmonaX1=" + NoWin.trimmed()}));
    QCOMPARE(rowTexts(w, "Sap", "X"), QStringList(5, QString()));

    flow().showPerson(race, 1, false);
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    QTest::mouseClick(w->Command2, Qt::LeftButton);

    // Another jockey: the open window refilled with this year's figures while the captions keep
    // naming last year; the next press goes on from the caption shown.
    flow().showPerson(race, 2, false);
    QCOMPARE(topLevel("Form5"), w);
    QCOMPARE(w->Command1->text(), u8("前年度距離別成績"));
    QCOMPARE(w->Command2->text(), u8("前年度場別成績"));
    QCOMPARE(texts(w, {u"NameX"_qs, u"TouzaiX"_qs, u"ChounameX"_qs, u"OmonaX1"_qs, u"SapRenX"_qs, u"Siba16RenK"_qs}),
             QStringList({u8("NameX=ﾏｲｹﾙ ﾛﾊﾞｰﾂ"), u8("TouzaiX=招待"), u8("ChounameX=フリー"), u"OmonaX1=" + NoWin.trimmed(),
                          u8("SapRenX=100"), u8("Siba16RenK=0")}));
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    QCOMPARE(w->Command2->text(), u8("本年度場別成績"));
    QCOMPARE(text(w, "SapRenX"), u"100"_qs);
    QTest::mouseClick(w->Command2, Qt::LeftButton);
    QCOMPARE(w->Command2->text(), u8("前年度場別成績"));
    QCOMPARE(text(w, "SapRenX"), u"0"_qs);

    flow().showPerson(race, 3, false);
    QCOMPARE(text(w, "ChounameX"), u8("－－　－－－厩舎所属"));

    // Codes in neither file: the person shown before stays, with what the buttons switch between;
    // only the wins are reset.
    for (const bool asTrainer : {false, true}) {
        flow().showPerson(race, 1, false);
        QCOMPARE(w->Command2->text(), u8("前年度場別成績"));
        flow().showPerson(race, 4, asTrainer);
        QCOMPARE(texts(w, {u"NameX"_qs, u"TouzaiX"_qs, u"ChounameX"_qs}),
                 QStringList({u8("NameX=佐々木　次郎丸"), u8("TouzaiX=関西"), u8("ChounameX=長谷川　太一郎厩舎所属")}));
        for (const char* l : {"OmonaX1", "OmonaY1", "OmonaZ1"})
            QCOMPARE(text(w, l), NoWin);
        QCOMPARE(rowTexts(w, "Sap", "X"), QStringList({u"50"_qs, u"3"_qs, u"2"_qs, u"1"_qs, u"4"_qs}));
        QCOMPARE(rowTexts(w, "Siba16", "K"), QStringList({u"100"_qs, u"2"_qs, u"0"_qs, u"0"_qs, u"0"_qs}));
        // Both captions name last year: a press shows this year, the next one last year's kept figures.
        for (QPushButton* b : {w->Command1, w->Command2}) {
            QTest::mouseClick(b, Qt::LeftButton);
            QTest::mouseClick(b, Qt::LeftButton);
        }
        QCOMPARE(rowTexts(w, "KoD", "X"), QStringList({u"12"_qs, u"1"_qs, u"0"_qs, u"3"_qs, u"4"_qs}));
        QCOMPARE(rowTexts(w, "Siba16", "K"), QStringList({u"12"_qs, u"1"_qs, u"0"_qs, u"3"_qs, u"4"_qs}));
    }
}

// ---- Shared behaviour ----------------------------------------------------------------------

void TestDetailsA::closingByClick_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("target"); // a label's name; empty for the background
    QTest::addColumn<bool>("closes");
    QTest::newRow("horse: background") << u"Form7"_qs << QString() << true;
    QTest::newRow("horse: a label") << u"Form7"_qs << u"Babamei"_qs << false;
    QTest::newRow("horse: a statistics cell") << u"Form7"_qs << u"SibaMigiRen"_qs << false;
    QTest::newRow("person: background") << u"Form5"_qs << QString() << true;
    QTest::newRow("person: a label") << u"Form5"_qs << u"NameX"_qs << false;
    QTest::newRow("past run: the frame") << u"Form18"_qs << u"Frame1"_qs << true;
    QTest::newRow("past run: a label") << u"Form18"_qs << u"Kishu"_qs << true;
}

void TestDetailsA::closingByClick()
{
    QFETCH(QString, window);
    QFETCH(QString, target);
    QFETCH(bool, closes);
    fixture::FixtureRoot root;
    QVERIFY(openPersonDay(root));
    const RaceView race = loadRace(files(), 1);
    if (window == u"Form7")
        flow().showHorse(race, 1);
    else if (window == u"Form5")
        flow().showPerson(race, 1, false);
    else
        flow().showPastRun(race, 1, 1);
    QPointer<QWidget> w = topLevel(window.toLatin1().constData());
    QVERIFY(w);

    QWidget* at = target.isEmpty() ? w.data() : w->findChild<QWidget*>(target);
    QVERIFY(at);
    // The window's own background: a point no control covers (below the name box).
    const QPoint point = target.isEmpty() ? QPoint(4, w->height() - 2) : QPoint(at->width() / 2, at->height() / 2);
    QTest::mouseClick(at, Qt::LeftButton, {}, point);
    settle();
    QCOMPARE(w.isNull(), closes);
}

// These windows give no bold font: every text of theirs is in regular weight.
void TestDetailsA::regularWeight_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("race-day card") << u"Form2"_qs;
    QTest::newRow("horse") << u"Form7"_qs;
    QTest::newRow("person") << u"Form5"_qs;
    QTest::newRow("past run") << u"Form18"_qs;
}

void TestDetailsA::regularWeight()
{
    QFETCH(QString, window);
    fixture::FixtureRoot root;
    QVERIFY(openPersonDay(root));
    const RaceView race = loadRace(files(), 1);
    if (window == u"Form2")
        flow().showRaceCard();
    else if (window == u"Form7")
        flow().showHorse(race, 1);
    else if (window == u"Form5")
        flow().showPerson(race, 1, false);
    else
        flow().showPastRun(race, 1, 1);
    QWidget* w = topLevel(window.toLatin1().constData());
    QVERIFY(w);
    const QList<QWidget*> controls = w->findChildren<QWidget*>();
    QVERIFY(controls.size() > 10);
    for (const QWidget* c : controls)
        if (qobject_cast<const QLabel*>(c) || qobject_cast<const QPushButton*>(c))
            QVERIFY2(!c->font().bold(), qPrintable(c->objectName()));
}

void TestDetailsA::boardClosesEveryDetailWindow()
{
    fixture::FixtureRoot root;
    QVERIFY(openPersonDay(root));
    const RaceView race = loadRace(files(), 1);
    flow().showRaceCard();
    flow().showHorse(race, 1);
    flow().showPastRun(race, 1, 1);
    flow().showPerson(race, 1, false);
    const char* const names[] = {"Form2", "Form7", "Form18", "Form5"};
    for (const char* n : names)
        QVERIFY2(topLevel(n), n);

    flow().closeDetails();
    settle();
    for (const char* n : names)
        QVERIFY2(!topLevel(n), n);
    // Modoru closes the two windows that have it.
    flow().showHorse(race, 1);
    flow().showPerson(race, 1, true);
    QTest::mouseClick(button(topLevel("Form7"), "Modoru"), Qt::LeftButton);
    QTest::mouseClick(button(topLevel("Form5"), "Modoru"), Qt::LeftButton);
    settle();
    QVERIFY(!topLevel("Form7") && !topLevel("Form5"));
}

QTEST_MAIN(TestDetailsA)
#include "tst_details_a.moc"
