// Result details (Form10), recommended tickets (Form12) and the graph (Form11), each opened on a
// race day filed in a fixture root and read through the open data set, as the board opens them.
#include "analysis/raceview.h"
#include "analysis/ui/form10.h"
#include "analysis/ui/form11.h"
#include "analysis/ui/form12.h"
#include "datastore/results.h"
#include "platform/text.h"
#include "platform/ui/geometry.h"
#include "platform/ui/layout.h"
#include "shell/ui/windowflow.h"
#include "support/fixtureroot.h"
#include "support/ui/windows.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QTest>

#include <algorithm>

using namespace ts;

namespace {

// A race of `runners` whose jockeys and trainers are in the sample reference files.
model::Race raceOf(int runners)
{
    model::Race race;
    for (int n = 1; n <= runners; ++n) {
        model::Runner r;
        r.name = u8("テストホース") + QString::number(n);
        r.sex = QString::number(1 + n % 3);
        r.jockeyCode = fixture::sampleJockeys().at(std::size_t(n)).code;
        r.trainerCode = fixture::sampleTrainers().at(std::size_t(n)).code;
        race.runners.push_back(r);
    }
    return race;
}

// Results in horse-number order: runner n finishes n-th.
model::RaceResult resultOf(int runners)
{
    model::RaceResult res;
    for (int n = 1; n <= runners; ++n) {
        model::ResultLine l;
        l.frame = QString::number(frameOf(runners, n));
        l.place = model::digitsOf(n, 2);
        l.popularity = model::digitsOf(n, 2);
        res.lines.push_back(l);
    }
    res.win = {1, 0, 350};
    res.place = {{{1, 0, 150}, {2, 0, 210}, {3, 0, 300}}};
    res.bracket = {1, 2, 820};
    res.quinella = {1, 2, 1230};
    return res;
}

model::RaceDay dayOf(const model::Race& race)
{
    model::RaceDay day;
    day.races = {race};
    return day;
}

using fixture::files;
using fixture::flow;

QString textOf(QWidget* w, const QString& name)
{
    auto* l = w->findChild<QLabel*>(name);
    return l ? l->text() : u"<missing "_qs + name + u'>';
}
QString textOf(QWidget* w, const char* group, int index) { return textOf(w, ui::member(group, index)); }
bool shownIn(QWidget* w, const char* group, int index)
{
    auto* c = w->findChild<QWidget*>(ui::member(group, index));
    return c && !c->isHidden();
}

// A day filed in a fresh root and opened as the selection window opens it.
struct OpenDay {
    fixture::FixtureRoot root;
    RaceView view;

    OpenDay(const model::RaceDay& day, const std::vector<model::RaceResult>& results, int race = 1)
    {
        if (!root.isValid() || !root.fileDay(day, results) || !root.openDay(files(), day))
            qFatal("cannot open the fixture day");
        view = loadRace(files(), race);
    }
    OpenDay(const model::Race& race, const model::RaceResult& result) : OpenDay(dayOf(race), {result}) {}
};

RaceView withOrder(RaceView v, const QList<int>& order)
{
    v.prediction.recommended.fill(prediction::NoRunner);
    for (int p = 1; p <= order.size() && p <= 8; ++p)
        v.prediction.recommended[std::size_t(p)] = order.at(p - 1);
    return v;
}

// The graph's texts on row k, by x.
QMap<int, QString> rowTexts(const std::vector<GraphStroke>& strokes, int k)
{
    QMap<int, QString> out;
    for (const GraphStroke& s : strokes)
        if (s.kind == GraphStroke::Text && s.y1 == 240 * k + 40 && s.x1 >= 3000)
            out.insert(s.x1, s.text);
    return out;
}

std::vector<GraphStroke> strokesOf(const std::vector<GraphStroke>& all, GraphStroke::Kind kind, QColor color)
{
    std::vector<GraphStroke> out;
    for (const GraphStroke& s : all)
        if (s.kind == kind && s.color == color)
            out.push_back(s);
    return out;
}

// Scores of runs 1 to 5 and the overall average of runner k.
void setScores(RaceView& v, int k, std::array<int, 5> runs, int average)
{
    for (std::size_t j = 0; j < 5; ++j)
        v.prediction.runner[std::size_t(k)].run[j + 1].score = runs[j];
    v.prediction.runner[std::size_t(k)].avgAll = average;
}

const QColor Blue(0, 0, 255);
const QColor Yellow(255, 255, 0);
const QColor LightGreen(128, 255, 128);

} // namespace

class TstDetailsB : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { fixture::startFlow(); }
    void cleanup() { fixture::endFlow(); }

    // ---- Form10: result details ----

    void resultsFillFromTheDay()
    {
        model::Race race = raceOf(6);
        race.category = u"13"_qs;
        race.classCode = u"005"_qs;
        model::RaceResult res = resultOf(6);
        res.edition = u"055"_qs;
        res.going = u"2"_qs;
        // Runner 5 wins; the others keep their order behind it.
        const QStringList places = {u"03"_qs, u"06"_qs, u"02"_qs, u"05"_qs, u"01"_qs, u"04"_qs};
        for (int n = 0; n < 6; ++n)
            res.lines[std::size_t(n)].place = places.at(n);
        res.lines[4].time = u"1342"_qs;
        res.lines[4].popularity = u"03"_qs;
        res.lines[4].last3f = u"351"_qs;
        res.lines[4].bodyWeight = u"462"_qs;
        res.lines[4].weight = u"570"_qs;
        res.win = {5, 0, 450};
        OpenDay day(race, res);
        QVERIFY(!day.view.at(5).kishu.isEmpty() && !day.view.at(5).choukyoushi.isEmpty());

        flow().showRaceResults(day.view);
        auto* w = fixture::topLevel<Form10>("Form10");
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), u8("成績詳細 (ﾀｰﾌｽｷｬﾝ Ver.1.5)"));
        QCOMPARE(w->Tukihi->text(), u8("06月01日"));
        QCOMPARE(w->DaiKai->text(), u8("第055回"));
        QCOMPARE(w->Daimei->text().trimmed(), u8("テスト特別"));
        QCOMPARE(w->KaiNiti->text(), u8("3回東京1日01Ｒ"));
        QCOMPARE(w->Jouken->text(), u8("５００万以下"));
        QCOMPARE(w->Class->text(), u8("４歳以上"));
        QCOMPARE(w->Teiryo->text(), u8("定量"));
        QCOMPARE(w->Corce->text(), u8(" 芝   左1600M"));
        QCOMPARE(w->Tenko->text(), u8("晴,稍重,06頭立て"));

        // Row 1 holds the winner, horse number 5, with its own texts.
        const RunnerView& five = day.view.at(5);
        const QStringList row1 = {u"1"_qs, u"5"_qs, u"5"_qs, five.bamei, five.sei, QString::number(five.nenrei) + u8("歳"),
                                  u"570"_qs, five.kishu, five.choukyoushi, u"3"_qs, u"1.34.2"_qs,
                                  u"-"_qs, u"-"_qs, u"1"_qs, u"1"_qs, u"35.1"_qs, u8("462㎏")};
        QStringList shown;
        for (QLabel* l : w->Frame1[1].cell)
            shown << l->text();
        QCOMPARE(shown, row1);
        QCOMPARE(five.nenrei, 4);
        for (int p = 1; p <= 6; ++p)
            QCOMPARE(textOf(w, "UmaB", p), QString::number(places.indexOf(model::digitsOf(p, 2)) + 1));
        QCOMPARE(textOf(w, "Bamei", 2), day.view.at(3).bamei);
        QVERIFY(shownIn(w, "Frame1", 6));
        QVERIFY(!shownIn(w, "Frame1", 7));

        QCOMPARE(textOf(w, "TanA", 1), u"05"_qs);
        QCOMPARE(textOf(w, "TanA", 2), u8("¥    450"));
        QCOMPARE(textOf(w, "TanA", 3), QString());
        QCOMPARE(textOf(w, "TanA", 4), QString());
        const QStringList fuku = {u"01"_qs, u8("¥    150"), u"02"_qs, u8("¥    210"), u"03"_qs, u8("¥    300"), {}, {}};
        for (int i = 1; i <= 8; ++i)
            QCOMPARE(textOf(w, "Fuku", i), fuku.at(i - 1));
        const QStringList waku = {u"1"_qs, u"2"_qs, u8("¥    820"), {}, {}, {}};
        const QStringList uma = {u"01"_qs, u"02"_qs, u8("¥    1230"), {}, {}, {}};
        for (int i = 1; i <= 6; ++i) {
            QCOMPARE(textOf(w, "WakuA", i), waku.at(i - 1));
            QCOMPARE(textOf(w, "UmaA", i), uma.at(i - 1));
        }
    }

    // The widest texts of the table and the heading show whole, each on one line of its label: a
    // jockey's and a trainer's name as the board shows it (four full-width characters and a blank,
    // five full-width characters, an initial and a dot, the dashes of a code not on file), the body
    // weight with its unit, the carried weight's heading and both classes that end in "以下".
    void resultsWidestTextsShowWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("four and a blank") << u8("橋本 光男");
        QTest::newRow("five") << u8("佐々木康之");
        QTest::newRow("five, another") << u8("長谷川和也");
        QTest::newRow("initial and dot") << u8("Ｄ．オルセ");
        QTest::newRow("not on file") << u8("－－－－－");
    }
    void resultsWidestTextsShowWhole()
    {
        QFETCH(QString, name);
        fixture::Race race = raceOf(6);
        race.classCode = u"015"_qs;
        OpenDay day(race, resultOf(6));
        day.view.runner[0].kishu = name;
        day.view.runner[0].choukyoushi = name;
        flow().showRaceResults(day.view);
        auto* w = fixture::topLevel<Form10>("Form10");
        QVERIFY(w);
        QCOMPARE(w->Jouken->text(), u8("１５００万以下"));
        const auto whole = [](QLabel* l) {
            auto* label = qobject_cast<ui::Label*>(l);
            return label && label->captionLines() == QStringList{l->text()};
        };
        const Form10::Row& row = w->Frame1[1];
        QCOMPARE(row.cell[Form10::Kishu]->text(), name);
        for (QLabel* l : {row.cell[Form10::Kishu], row.cell[Form10::Cho], row.cell[Form10::Juryo], w->Jouken,
                          w->findChild<QLabel*>(ui::member("Label15", 22))})
            QVERIFY2(whole(l), qPrintable(l->objectName() + u": "_qs + qobject_cast<ui::Label*>(l)->captionLines().join(u'/')));
        QVERIFY(row.cell[Form10::Juryo]->text().endsWith(u8("㎏")));
        w->Jouken->setText(u8("５００万以下"));
        QVERIFY(whole(w->Jouken));
    }

    // A text wider than its label shows from its first character (a race name padded to its 30
    // characters with full-width blanks); a jockey's name of five full-width characters shows
    // whole. The ink of each lies clear of both sides of its label, at whatever pixel ratio.
    void resultsLongTextsShowTheirStart()
    {
        fixture::Race race = raceOf(6);
        race.classCode = u"015"_qs;
        fixture::RaceResult res = resultOf(6);
        res.name = u8("夕月特別") + QString(26, QChar(0x3000));
        OpenDay day(race, res);
        day.view.runner[0].kishu = u8("佐々木康之");
        flow().showRaceResults(day.view);
        auto* w = fixture::topLevel<Form10>("Form10");
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->Jouken->text(), u8("１５００万以下"));

        struct Case {
            QLabel* label;
            QString firstLine;
        };
        const Case cases[] = {
            {w->Daimei, u8("夕月特別")},
            {w->Frame1[1].cell[Form10::Kishu], u8("佐々木康之")},
        };
        for (const Case& c : cases) {
            auto* label = qobject_cast<ui::Label*>(c.label);
            QVERIFY(label);
            QCOMPARE(label->captionLines().value(0), c.firstLine);
            // Its ink lies clear of both sides: no character is cut at either end.
            const QImage shot = label->grab().toImage();
            const qreal ratio = shot.devicePixelRatio();
            const QRect logical = label->contentsRect();
            const QRect inside(QPoint(int(logical.left() * ratio), int(logical.top() * ratio)),
                               QPoint(int((logical.right() + 1) * ratio) - 1, int((logical.bottom() + 1) * ratio) - 1));
            int first = -1, last = -1;
            for (int x = inside.left(); x <= inside.right(); ++x)
                for (int y = inside.top(); y <= inside.bottom(); ++y)
                    if (qGray(shot.pixel(x, y)) < 96) {
                        first = first < 0 ? x : first;
                        last = x;
                        break;
                    }
            const QString where = label->captionLines().join(u'/') + u": ink "_qs + QString::number(first) + u".."_qs + QString::number(last)
                                  + u" in "_qs + QString::number(inside.left()) + u".."_qs + QString::number(inside.right());
            QVERIFY2(first > inside.left() && last < inside.right(), qPrintable(where));
            if (c.label == w->Daimei) // centred without its padding
                QVERIFY2(std::abs((first - inside.left()) - (inside.right() - last)) <= 2 * ratio, qPrintable(where));
        }
    }

    void resultsSecondEntries()
    {
        model::RaceResult res = resultOf(8);
        res.lines[1].place = u"01"_qs; // a dead heat for first
        res.win2 = {2, 0, 380};
        res.bracket2 = {2, 2, 1540};
        res.quinella2 = {1, 3, 2210};
        OpenDay day(raceOf(8), res);
        flow().showRaceResults(day.view);
        auto* w = fixture::topLevel<Form10>("Form10");
        QVERIFY(w);
        QCOMPARE(textOf(w, "TanA", 3), u"02"_qs);
        QCOMPARE(textOf(w, "TanA", 4), u8("¥    380"));
        const QStringList waku = {u"1"_qs, u"2"_qs, u8("¥    820"), u"2"_qs, u"2"_qs, u8("¥   1540")};
        const QStringList uma = {u"01"_qs, u"02"_qs, u8("¥    1230"), u"01"_qs, u"03"_qs, u8("¥    2210")};
        for (int i = 1; i <= 6; ++i) {
            QCOMPARE(textOf(w, "WakuA", i), waku.at(i - 1));
            QCOMPARE(textOf(w, "UmaA", i), uma.at(i - 1));
        }
        // Both winners read place 1: the later line takes the row, row 2 stays empty.
        QCOMPARE(textOf(w, "UmaB", 1), u"2"_qs);
        QCOMPARE(textOf(w, "UmaB", 2), QString());
    }

    void resultsHeading_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("classCode");
        QTest::addColumn<QString>("track");
        QTest::addColumn<QString>("weightRule");
        QTest::addColumn<QString>("edition");
        QTest::addColumn<QString>("weather");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("expected");
        auto row = [](const char* name, const char* category, const char* classCode, const char* track, const char* rule,
                      const char* edition, const char* weather, const char* control, const char* expected) {
            QTest::newRow(name) << u8(category) << u8(classCode) << u8(track) << u8(rule) << u8(edition) << u8(weather)
                                << u8(control) << u8(expected);
        };
        row("edition 000", "13", "005", "11", "4", "000", "1", "DaiKai", "");
        row("edition 100", "13", "005", "11", "4", "100", "1", "DaiKai", "第100回");
        row("category 18", "18", "999", "11", "4", "000", "1", "Class", "　障害");
        row("category 18 no class", "18", "999", "11", "4", "000", "1", "Jouken", "");
        row("category 20", "20", "999", "11", "4", "000", "1", "Class", "　アラブ");
        row("12 with 015", "12", "015", "11", "4", "000", "1", "Jouken", "１５００万以下");
        row("11 with 015", "11", "015", "11", "4", "000", "1", "Jouken", "");
        row("14 with 701", "14", "701", "11", "4", "000", "1", "Jouken", "");
        row("11 open", "11", "999", "11", "4", "000", "1", "Jouken", "オープン");
        row("handicap", "13", "005", "11", "1", "000", "1", "Teiryo", "ハンデ");
        row("rule 5", "13", "005", "11", "5", "000", "1", "Teiryo", "");
        row("turf right", "13", "005", "17", "4", "000", "1", "Corce", " 芝   右1600M");
        row("dirt right", "13", "005", "24", "4", "000", "1", "Corce", "ダート右1600M");
        row("track 25", "13", "005", "25", "4", "000", "1", "Corce", "1600M");
        row("weather 7", "13", "005", "11", "4", "000", "7", "Tenko", ",良,06頭立て");
    }
    void resultsHeading()
    {
        QFETCH(QString, category);
        QFETCH(QString, classCode);
        QFETCH(QString, track);
        QFETCH(QString, weightRule);
        QFETCH(QString, edition);
        QFETCH(QString, weather);
        QFETCH(QString, control);
        QFETCH(QString, expected);
        model::Race race = raceOf(6);
        race.category = category;
        race.classCode = classCode;
        race.class87 = race.class90 = race.class93 = classCode; // every class field, whichever the category selects
        race.track = track;
        race.weightRule = weightRule;
        model::RaceResult res = resultOf(6);
        res.edition = edition;
        res.weather = weather;
        OpenDay day(race, res);
        flow().showRaceResults(day.view);
        auto* w = fixture::topLevel<Form10>("Form10");
        QVERIFY(w);
        QCOMPARE(textOf(w, control), expected);
    }

    void resultsGoingUnknown()
    {
        model::RaceResult res = resultOf(6);
        res.weather = u"0"_qs;
        res.going = u"9"_qs;
        OpenDay day(raceOf(6), res);
        flow().showRaceResults(day.view);
        QCOMPARE(fixture::topLevel<Form10>("Form10")->Tenko->text(), u8(",,06頭立て"));
    }

    // The horse number shown on rows 0 (the template row) to 6 for the place field of each runner.
    void resultsPlaces_data()
    {
        QTest::addColumn<QStringList>("places");
        QTest::addColumn<QStringList>("rows");
        auto list = [](std::initializer_list<const char*> l) {
            QStringList out;
            for (const char* s : l)
                out << QString::fromUtf8(s);
            return out;
        };
        QTest::newRow("in order") << list({"01", "02", "03", "04", "05", "06"}) << list({"", "1", "2", "3", "4", "5", "6"});
        QTest::newRow("reversed") << list({"06", "05", "04", "03", "02", "01"}) << list({"", "6", "5", "4", "3", "2", "1"});
        QTest::newRow("place 00") << list({"01", "00", "02", "03", "04", "05"}) << list({"2", "1", "3", "4", "5", "6", ""});
        QTest::newRow("tie for third") << list({"01", "02", "03", "03", "05", "06"}) << list({"", "1", "2", "4", "", "5", "6"});
        QTest::newRow("blank place") << list({"01", "  ", "03", "04", "05", "06"}) << list({"", "1", "", "3", "4", "5", "6"});
        QTest::newRow("letters") << list({"01", "0A", "03", "04", "05", "06"}) << list({"", "1", "", "3", "4", "5", "6"});
        QTest::newRow("place 19") << list({"01", "19", "03", "04", "05", "06"}) << list({"", "1", "", "3", "4", "5", "6"});
    }
    void resultsPlaces()
    {
        QFETCH(QStringList, places);
        QFETCH(QStringList, rows);
        model::RaceResult res = resultOf(6);
        for (int n = 0; n < 6; ++n)
            res.lines[std::size_t(n)].place = places.at(n);
        OpenDay day(raceOf(6), res);
        flow().showRaceResults(day.view);
        auto* w = fixture::topLevel<Form10>("Form10");
        QVERIFY(w);
        for (int p = 0; p <= 6; ++p) {
            QCOMPARE(textOf(w, "UmaB", p), rows.at(p));
            // A row shows one runner throughout: the name is that runner's.
            const int n = rows.at(p).toInt();
            QCOMPARE(textOf(w, "Bamei", p), n ? day.view.at(n).bamei : QString());
        }
        // The template row lies below the window's visible area.
        QVERIFY(w->Frame1[0].frame->geometry().top() >= w->height());
    }

    void resultsCornersAndNumbers()
    {
        model::RaceResult res = resultOf(6);
        res.lines[0].corners = {u"00"_qs, u"00"_qs, u"00"_qs, u"00"_qs};
        res.lines[1].corners = {u"  "_qs, u"0x"_qs, u"  "_qs, u"12"_qs};
        res.lines[1].frame = u" "_qs;
        res.lines[1].popularity = u"  "_qs;
        res.lines[2].corners = {u"03"_qs, u"04"_qs, u"05"_qs, u"06"_qs};
        res.lines[2].popularity = u"12"_qs;
        OpenDay day(raceOf(6), res);
        flow().showRaceResults(day.view);
        auto* w = fixture::topLevel<Form10>("Form10");
        QVERIFY(w);
        auto corners = [&](int p) {
            QStringList out;
            for (int c = Form10::Tuka1; c <= Form10::Tuka4; ++c)
                out << w->Frame1[p].cell[c]->text();
            return out;
        };
        // The first two corners are not run in every race: 0 there shows "-".
        QCOMPARE(corners(1), (QStringList{u"-"_qs, u"-"_qs, u"0"_qs, u"0"_qs}));
        QCOMPARE(corners(2), (QStringList{{}, {}, {}, u"12"_qs}));
        QCOMPARE(corners(3), (QStringList{u"3"_qs, u"4"_qs, u"5"_qs, u"6"_qs}));
        QCOMPARE(w->Frame1[2].cell[Form10::Waku]->text(), QString());
        QCOMPARE(w->Frame1[2].cell[Form10::Ninki]->text(), QString());
        QCOMPARE(w->Frame1[3].cell[Form10::Ninki]->text(), u"12"_qs);
        QCOMPARE(w->Frame1[3].cell[Form10::Waku]->text(), u"3"_qs);
    }

    void resultsRowsByField_data()
    {
        QTest::addColumn<int>("runners");
        QTest::newRow("4") << 4;
        QTest::newRow("5") << 5;
        QTest::newRow("11") << 11;
        QTest::newRow("18") << 18;
    }
    void resultsRowsByField()
    {
        QFETCH(int, runners);
        // Lines beyond the field are not read: had they been, they would take row 1.
        model::RaceResult res = resultOf(runners);
        res.lines.resize(18);
        OpenDay day(raceOf(runners), res);
        flow().showRaceResults(day.view);
        auto* w = fixture::topLevel<Form10>("Form10");
        QVERIFY(w);
        for (int p = 1; p <= 18; ++p) {
            QCOMPARE(shownIn(w, "Frame1", p), p <= runners);
            QCOMPARE(textOf(w, "UmaB", p), p <= runners ? QString::number(p) : QString());
        }
        // An extra gap after every fifth row.
        QCOMPARE(w->Frame1[5].frame->geometry().top(), ui::px(1800));
        QCOMPARE(w->Frame1[6].frame->geometry().top(), ui::px(2040));
        QCOMPARE(w->Frame1[18].frame->geometry().top(), ui::px(4620));
    }

    void resultsTruncatedFile()
    {
        const model::RaceDay day = dayOf(raceOf(6));
        fixture::FixtureRoot root;
        QVERIFY(root.fileDay(day, {resultOf(6)}));
        // The record ends after the frame number of horse number 3.
        const QByteArray all = model::resultsFile(day, {resultOf(6)});
        QVERIFY(model::writeBytes(root.resultsPath(day), all.left(results::LinesStart + 2 * results::LineSize)));
        QVERIFY(root.openDay(files(), day));
        flow().showRaceResults(loadRace(files(), 1));
        auto* w = fixture::topLevel<Form10>("Form10");
        QVERIFY(w);
        QCOMPARE(textOf(w, "UmaB", 2), u"2"_qs);
        for (int p = 3; p <= 6; ++p)
            QCOMPARE(textOf(w, "UmaB", p), QString());
        QCOMPARE(textOf(w, "TanA", 1), u"01"_qs);
        QCOMPARE(w->Tenko->text(), u8("晴,良,06頭立て"));
    }

    void resultsRaisedWhenOpen()
    {
        OpenDay day(raceOf(6), resultOf(6));
        flow().showRaceResults(day.view);
        QPointer<Form10> first = fixture::topLevel<Form10>("Form10");
        QVERIFY(first);
        flow().showRaceResults(day.view);
        QCOMPARE(fixture::topLevel<Form10>("Form10"), first.data());
        flow().closeDetails();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
    }

    // ---- Form12: recommended tickets ----

    void ticketsFillFromTheDay()
    {
        OpenDay day(fixture::sampleDay(), fixture::sampleResults(), 3);
        const auto& order = day.view.prediction.recommended;
        QCOMPARE(day.view.runners, 16);
        QVERIFY(order[7] != prediction::NoRunner);
        flow().showTickets(day.view);
        auto* w = fixture::topLevel<Form12>("Form12");
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), u8("推奨馬券 (ﾀｰﾌｽｷｬﾝ Ver.1.5)"));
        QCOMPARE(w->Basho->text(), u8("東京"));
        QCOMPARE(w->RaceBan->text(), u"3"_qs);
        QCOMPARE(w->Nen1->text(), u"'96"_qs);
        QCOMPARE(w->Kai1->text(), u"4"_qs);
        QCOMPARE(w->Niti1->text(), u"1"_qs);
        QCOMPARE(w->Tan1->text(), QString::number(order[1]));
        QCOMPARE(w->Tan2->text(), QString::number(order[2]));
        const std::array<std::pair<int, int>, 12> places = {{{1, 2}, {1, 3}, {2, 3}, {1, 4}, {3, 4}, {1, 5},
                                                            {1, 6}, {1, 7}, {2, 4}, {2, 5}, {2, 6}, {2, 7}}};
        for (int k = 1; k <= 12; ++k) {
            const int a = order[std::size_t(places[std::size_t(k - 1)].first)];
            const int b = order[std::size_t(places[std::size_t(k - 1)].second)];
            QVERIFY(!w->Baken1[k]->isHidden());
            QCOMPARE(w->Baken1[k]->text(), QString::number(std::min(a, b)));
            QCOMPARE(w->Baken2[k]->text(), QString::number(std::max(a, b)));
        }
    }

    void ticketsPairsByField_data()
    {
        QTest::addColumn<int>("runners");
        QTest::addColumn<int>("pairs"); // pairs 1 to `pairs` shown
        QTest::newRow("4") << 4 << 0;
        QTest::newRow("5") << 5 << 1;
        QTest::newRow("6") << 6 << 2;
        QTest::newRow("7") << 7 << 2;
        QTest::newRow("8") << 8 << 3;
        QTest::newRow("9") << 9 << 5;
        QTest::newRow("10") << 10 << 6;
        QTest::newRow("13") << 13 << 9;
        QTest::newRow("15") << 15 << 11;
        QTest::newRow("16") << 16 << 12;
        QTest::newRow("18") << 18 << 12;
    }
    void ticketsPairsByField()
    {
        QFETCH(int, runners);
        QFETCH(int, pairs);
        OpenDay day(raceOf(runners), resultOf(runners));
        // Best first from the highest number down, so that every pair has its larger number first.
        QList<int> order;
        for (int p = 1; p <= std::min(runners, 8); ++p)
            order << runners + 1 - p;
        flow().showTickets(withOrder(day.view, order));
        auto* w = fixture::topLevel<Form12>("Form12");
        QVERIFY(w);
        QCOMPARE(w->Tan1->text(), QString::number(runners));
        QCOMPARE(w->Tan2->text(), QString::number(runners - 1));
        for (int k = 1; k <= 12; ++k) {
            QCOMPARE(!w->Baken1[k]->isHidden(), k <= pairs);
            QCOMPARE(!w->Baken2[k]->isHidden(), k <= pairs);
        }
        if (pairs >= 1) {
            QCOMPARE(w->Baken1[1]->text(), QString::number(runners - 1));
            QCOMPARE(w->Baken2[1]->text(), QString::number(runners));
        }
    }

    void ticketsEmptyAndRepeatedPlaces()
    {
        OpenDay day(raceOf(16), resultOf(16));
        // Four valued runners; the places after them are empty.
        flow().showTickets(withOrder(day.view, {9, 2, 14, 2}));
        auto* w = fixture::topLevel<Form12>("Form12");
        QVERIFY(w);
        const QList<int> shown = {1, 2, 3, 4, 5, 9};
        for (int k = 1; k <= 12; ++k)
            QCOMPARE(!w->Baken1[k]->isHidden(), shown.contains(k));
        QCOMPARE(w->Baken1[1]->text() + u'-' + w->Baken2[1]->text(), u"2-9"_qs);
        QCOMPARE(w->Baken1[3]->text() + u'-' + w->Baken2[3]->text(), u"2-14"_qs);
        // A repeated number stays as it is, also within one pair.
        QCOMPARE(w->Baken1[9]->text() + u'-' + w->Baken2[9]->text(), u"2-2"_qs);

        flow().closeDetails();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        flow().showTickets(withOrder(day.view, {}));
        w = fixture::topLevel<Form12>("Form12");
        QVERIFY(w);
        QCOMPARE(w->Tan1->text(), QString());
        QCOMPARE(w->Tan2->text(), QString());
        for (int k = 1; k <= 12; ++k)
            QVERIFY(w->Baken1[k]->isHidden());
    }

    void ticketsBackgroundLettering()
    {
        OpenDay day(raceOf(6), resultOf(6));
        flow().showTickets(day.view);
        auto* w = fixture::topLevel<Form12>("Form12");
        QVERIFY(w);
        const QImage img = w->grab().toImage();
        // "TURFSCAN" in the window's light green shows between the labels of the first line.
        int lettering = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                lettering += img.pixelColor(x, y) == QColor(192, 255, 192);
        QVERIFY2(lettering > 100, qPrintable(QString::number(lettering)));
        // The dash of a pair lies between its two places, black and three pixels thick.
        QCOMPARE(img.pixelColor(ui::px(615), ui::px(1200)), QColor(Qt::black));
        QCOMPARE(img.pixelColor(ui::px(615), ui::px(1200) + 3), QColor(255, 255, 224));
    }

    // ---- Form11: graph ----

    void graphFillFromTheDay()
    {
        OpenDay day(fixture::sampleDay(), fixture::sampleResults(), 3);
        const std::vector<GraphStroke> strokes = graphStrokes(day.view);
        QCOMPARE(strokesOf(strokes, GraphStroke::Box, LightGreen).size(), std::size_t(16));
        // Every row writes runs 1 to 5 under their headings and as many bars as runners have values.
        int bars = 0;
        for (int k = 1; k <= 16; ++k) {
            const prediction::RunnerScores& r = day.view.prediction.runner[std::size_t(k)];
            const QMap<int, QString> texts = rowTexts(strokes, k);
            QCOMPARE(texts.size(), 8);
            const int s1 = r.run[1].score > 200 || r.run[1].score < 0 ? 0 : r.run[1].score;
            const QString run1 = texts.value(4120) + texts.value(4220) + texts.value(4250); // one of the three
            QCOMPARE(run1.trimmed(), QString::number(s1));
            bars += std::any_of(r.run.begin() + 1, r.run.end(), [](const prediction::RunCell& c) { return c.score > 0 && c.score <= 200; });
        }
        QVERIFY(bars > 8);
        QCOMPARE(strokesOf(strokes, GraphStroke::Box, Blue).size(), std::size_t(bars));
    }

    void graphValueTexts_data()
    {
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("x"); // run 1 is headed at 4200
        QTest::newRow("87") << 87 << u" 87"_qs << 4220;
        QTest::newRow("1") << 1 << u" 1"_qs << 4220;
        QTest::newRow("99") << 99 << u" 99"_qs << 4220;
        QTest::newRow("100") << 100 << u"100"_qs << 4120;
        QTest::newRow("105") << 105 << u"105"_qs << 4120;
        QTest::newRow("200") << 200 << u"200"_qs << 4120;
        QTest::newRow("0") << 0 << u"  0"_qs << 4250;
        QTest::newRow("201") << 201 << u"  0"_qs << 4250;
        QTest::newRow("-3") << -3 << u"  0"_qs << 4250;
    }
    void graphValueTexts()
    {
        QFETCH(int, score);
        QFETCH(QString, text);
        QFETCH(int, x);
        OpenDay day(raceOf(6), resultOf(6));
        RaceView v = day.view;
        setScores(v, 1, {score, 0, 0, 0, 0}, 0);
        const QMap<int, QString> texts = rowTexts(graphStrokes(v), 1);
        QCOMPARE(texts.value(x), text);
        // A value out of range is no value: no bar, and Max shows it as 0.
        const bool valued = score >= 1 && score <= 200;
        QCOMPARE(texts.value(valued ? x - 1080 : 3170), valued ? text : u"  0"_qs);
    }

    void graphRowFigures()
    {
        OpenDay day(raceOf(6), resultOf(6));
        RaceView v = day.view;
        setScores(v, 1, {0, 95, 102, 0, 88}, 95);
        setScores(v, 2, {0, 0, 0, 0, 0}, 0);
        setScores(v, 3, {120, 130, 190, 250, 110}, 120);
        const std::vector<GraphStroke> strokes = graphStrokes(v);

        const QMap<int, QString> one = rowTexts(strokes, 1);
        const QMap<int, QString> expected = {{3040, u"102"_qs}, {3500, u" 88"_qs}, {3860, u" 95"_qs},
                                             {4250, u"  0"_qs}, {4580, u" 95"_qs}, {4840, u"102"_qs},
                                             {5330, u"  0"_qs}, {5660, u" 88"_qs}};
        QCOMPARE(one, expected);
        const QMap<int, QString> zero = rowTexts(strokes, 2);
        QCOMPARE(zero.keys(), (QList<int>{3170, 3530, 3890, 4250, 4610, 4970, 5330, 5690}));
        for (const QString& t : zero)
            QCOMPARE(t, u"  0"_qs);

        const auto bars = strokesOf(strokes, GraphStroke::Box, Blue);
        QCOMPARE(bars.size(), std::size_t(2)); // none for the runner without values
        QCOMPARE((QList<int>{bars[0].x1, bars[0].y1, bars[0].x2, bars[0].y2}), (QList<int>{1200, 320, 1480, 400}));
        // 250 counts as no value; the bar reaches past the chart into the Max column.
        QCOMPARE((QList<int>{bars[1].x1, bars[1].x2}), (QList<int>{graphX(110), graphX(190)}));
        QVERIFY(bars[1].x2 > 3040);
        QCOMPARE(rowTexts(strokes, 3).value(3040), u"190"_qs);

        const auto circles = strokesOf(strokes, GraphStroke::Circle, Yellow);
        QCOMPARE(circles.size(), std::size_t(2));
        QCOMPARE((QList<int>{circles[0].x1, circles[0].y1, circles[0].x2}), (QList<int>{graphX(95), 360, 63}));
        QCOMPARE(circles[1].x1, 1840);
        // The circle lies over the bar, the bar over the middle line.
        auto indexOf = [&](const GraphStroke& g) {
            return std::find_if(strokes.begin(), strokes.end(), [&](const GraphStroke& s) {
                       return s.kind == g.kind && s.x1 == g.x1 && s.y1 == g.y1 && s.color == g.color;
                   }) - strokes.begin();
        };
        const auto middle = std::find_if(strokes.begin(), strokes.end(), [](const GraphStroke& s) {
            return s.kind == GraphStroke::Line && s.y1 == 360 && s.y2 == 360 && s.x1 == 240;
        });
        QVERIFY(middle != strokes.end());
        QVERIFY(middle - strokes.begin() < indexOf(bars[0]));
        QVERIFY(indexOf(bars[0]) < indexOf(circles[0]));
    }

    void graphRows_data()
    {
        QTest::addColumn<int>("runners");
        QTest::newRow("3") << 3;
        QTest::newRow("5") << 5;
        QTest::newRow("9") << 9;
        QTest::newRow("18") << 18;
    }
    void graphRows()
    {
        QFETCH(int, runners);
        OpenDay day(raceOf(runners), resultOf(runners));
        const std::vector<GraphStroke> strokes = graphStrokes(day.view);
        QCOMPARE(strokesOf(strokes, GraphStroke::Box, LightGreen).size(), std::size_t(runners));
        // The vertical grid ends under the last row; the rule below it closes the table.
        int bottom = 0;
        QStringList names;
        for (const GraphStroke& s : strokes) {
            if (s.kind == GraphStroke::Line && s.x1 == s.x2)
                bottom = std::max(bottom, s.y2);
            if (s.kind == GraphStroke::Text && s.x1 == 0 && s.y1 > 0)
                names << s.text;
        }
        QCOMPARE(bottom, 240 * runners + 240);
        QCOMPARE(names.size(), runners);
        QCOMPARE(names.last(), QString::number(runners).rightJustified(2, u' '));
        const auto closing = std::find_if(strokes.rbegin(), strokes.rend(), [](const GraphStroke& s) {
            return s.kind == GraphStroke::Line && s.x1 == 0 && s.x2 == 240;
        });
        QVERIFY(closing != strokes.rend());
        QCOMPARE(closing->y1, 240 * runners + 240);
    }

    void graphWindowDrawsAndClosesOnClick()
    {
        OpenDay day(raceOf(6), resultOf(6));
        RaceView v = day.view;
        setScores(v, 1, {0, 95, 102, 0, 88}, 95);
        flow().showGraph(v);
        QPointer<Form11> w = fixture::topLevel<Form11>("Form11");
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), u8("グラフ  (ﾀｰﾌｽｷｬﾝ Ver.1.5)"));
        flow().showGraph(v);
        QCOMPARE(fixture::topLevel<Form11>("Form11"), w.data());

        const QImage img = w->grab().toImage();
        QCOMPARE(img.pixelColor(ui::px(1440), ui::px(340)), Blue);                  // the bar
        QCOMPARE(img.pixelColor(ui::px(graphX(95)), ui::px(360)), Yellow);          // the average
        QCOMPARE(img.pixelColor(ui::px(600), ui::px(2 * 240 + 60)), LightGreen);    // row 2's chart
        QCOMPARE(img.pixelColor(ui::px(600), ui::px(8 * 240 + 60)), QColor(255, 255, 224)); // no row 8

        QTest::mouseClick(w.data(), Qt::LeftButton, {}, QPoint(200, 150));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w.isNull());
    }

    void boardClosesAllThree()
    {
        OpenDay day(raceOf(8), resultOf(8));
        flow().showRaceResults(day.view);
        flow().showTickets(day.view);
        flow().showGraph(day.view);
        QPointer<QWidget> a = fixture::topLevel<QWidget>("Form10"), b = fixture::topLevel<QWidget>("Form12"), c = fixture::topLevel<QWidget>("Form11");
        QVERIFY(a && b && c);
        flow().closeDetails();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(a.isNull() && b.isNull() && c.isNull());
    }
};

QTEST_MAIN(TstDetailsB)
#include "tst_details_b.moc"
