// The runner board on the sample race day: its toolbar, race selection, frame numbers and colours,
// rows, column views, hints, lists, payouts, the commands that open other windows, going back and
// leaving the program.
#include "analysis/raceview.h"
#include "analysis/ui/form14.h"
#include "analysis/ui/picturebutton.h"
#include "platform/filetable.h"
#include "platform/text.h"
#include "platform/ui/geometry.h"
#include "platform/ui/layout.h"
#include "platform/ui/messages.h"
#include "shell/ui/windowflow.h"
#include "support/fixtureroot.h"
#include "support/ui/windows.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace ts;
using board::Form14;
using board::PictureButton;

namespace {

using fixture::topLevel;

// The race of the sample day with `runners` runners.
int raceOfSize(const model::RaceDay& day, int runners)
{
    for (std::size_t i = 0; i < day.races.size(); ++i)
        if (int(day.races[i].runners.size()) == runners)
            return int(i) + 1;
    return 0;
}

// A data root with `day` filed and opened, and the board shown on it by the program's window flow.
struct Board {
    fixture::FixtureRoot root;
    shell::WindowFlow flow;
    bool opened = false;
    QPointer<Form14> w;

    explicit Board(const model::RaceDay& day = fixture::sampleDay(),
                   const std::vector<model::RaceResult>* results = &fixture::sampleResults())
    {
        opened = root.isValid() && (results ? root.fileDay(day, *results) : root.fileDay(day))
              && root.openDay(flow.files(), day);
        w = flow.showBoard();
    }
    ~Board() { fixture::closeWindowsExcept(); }

    QWidget* widget(const QString& name) const { return w->findChild<QWidget*>(name); }
    QLabel* label(const char* name) const { return w->findChild<QLabel*>(u8(name)); }
    QLabel* label(const char* group, int n) const { return w->findChild<QLabel*>(ui::member(group, n)); }
    PictureButton* button(const QString& name) const { return w->findChild<PictureButton*>(name); }
    PictureButton* button(const char* name) const { return button(u8(name)); }
    PictureButton* raceButton(int k) const { return button(u"Button" + QString::number(k)); }
    QPushButton* heading(const char* name) const { return w->findChild<QPushButton*>(u8(name)); }
    QString hint() const { return label("MoveHyouji")->text(); }
    QStringList column(const char* group, int runners) const
    {
        QStringList out;
        for (int n = 1; n <= runners; ++n)
            out << label(group, n)->text();
        return out;
    }
};

bool showsGrey(const PictureButton* b) { return b->shownPicture().cacheKey() == b->pictures().deep.cacheKey(); }

QColor background(const QWidget* w) { return w->palette().color(QPalette::Window); }
QColor foreground(const QWidget* w) { return w->palette().color(QPalette::WindowText); }
QColor rgb(prediction::Rgb c) { return QColor(c.r, c.g, c.b); }

} // namespace

class TstRunnerBoard : public QObject {
    Q_OBJECT

    std::optional<fixture::MessageLog> m_messages;

private Q_SLOTS:
    void init() { m_messages.emplace(); }
    void cleanup()
    {
        m_messages.reset();
        qunsetenv("TURFSCAN_PRINT_TO");
    }

    void beforeARaceIsChosen()
    {
        Board b;
        QVERIFY(b.opened);
        QCOMPARE(b.w->windowTitle(), u8("出馬表画面 (ﾀｰﾌｽｷｬﾝ Ver.1.5)"));
        QCOMPARE(b.w->centralWidget()->size(), ui::size(8850, 5940));
        QCOMPARE(b.label("Jikoku")->text(), QDate::currentDate().toString(u"yyyy/MM/dd"_qs));
        for (int k : {1, 12, 15})
            QVERIFY(b.label("Label3", k)->isVisible());
        QCOMPARE(b.label("Label3", 1)->text(), u"TURF SCAN"_qs);
        for (int f = 1; f <= 11; ++f)
            QVERIFY(!b.widget(u"Frame" + QString::number(f))->isVisible());
        for (const char* h : {"BameiButton", "SeiButton", "SekiButton", "KishuButton"})
            QVERIFY(!b.heading(h)->isEnabled());
        for (const char* c : {"ButtonBaken", "ButtonSeiseki", "ButtonGraph", "ButtonCopy", "ButtonRP"}) {
            QVERIFY2(!b.button(c)->isAvailable(), c);
            QVERIFY(showsGrey(b.button(c)));
        }
        for (const char* c : {"ButtonFile", "ReturnButton", "ButtonHelp", "ButtonExit"})
            QVERIFY(b.button(c)->isAvailable());
        for (int k = 1; k <= 12; ++k)
            QVERIFY(b.raceButton(k)->isAvailable());
        // A grey command does nothing.
        QTest::mouseClick(b.button("ButtonCopy"), Qt::LeftButton);
        QVERIFY(m_messages->seen.empty());
    }

    void nineRaceDay()
    {
        model::RaceDay day = fixture::sampleDay();
        day.races.resize(9);
        std::vector<model::RaceResult> results = fixture::sampleResults();
        results.resize(9);
        Board b(day, &results);
        QVERIFY(b.opened);
        QVERIFY(QTest::qWaitForWindowExposed(b.w));
        for (int k = 1; k <= 12; ++k)
            QCOMPARE(b.raceButton(k)->isAvailable(), k <= 9);
        for (int k = 10; k <= 12; ++k) {
            QVERIFY(showsGrey(b.raceButton(k)));
            QTest::mouseClick(b.raceButton(k), Qt::LeftButton);
            QVERIFY(!b.w->race());
            QTest::mouseMove(b.raceButton(k));
            QCOMPARE(b.hint(), u"◆ " + QString::number(k) + u8("R の出馬表 表示 ◆"));
        }
        QTest::mouseClick(b.raceButton(9), Qt::LeftButton);
        QVERIFY(b.w->race());
        QCOMPARE(b.w->race()->race, 9);
    }

    void raceMissingFromAShortDay()
    {
        // Races 1 to 8 can always be chosen; one the card file lacks shows an empty board.
        model::RaceDay day = fixture::sampleDay();
        day.races.resize(6);
        Board b(day, nullptr);
        QVERIFY(b.opened);
        QVERIFY(b.raceButton(8)->isAvailable());
        b.w->selectRace(8);
        QVERIFY(b.w->race());
        QCOMPARE(b.w->race()->runners, 0);
        for (int row = 1; row <= 18; ++row)
            QVERIFY(!b.label("Bamei", row)->isVisible());
        QVERIFY(!b.button("ButtonSeiseki")->isAvailable());
        b.w->selectRace(6);
        QCOMPARE(b.w->race()->runners, int(day.races[5].runners.size()));
    }

    void selectingARace()
    {
        Board b;
        QVERIFY(b.opened);
        QTest::mouseClick(b.raceButton(1), Qt::LeftButton);
        QVERIFY(b.w->race());
        const int n = int(fixture::sampleDay().races[0].runners.size());
        QCOMPARE(b.w->race()->runners, n);

        QCOMPARE(b.label("Basho")->text(), u8("東京"));
        QCOMPARE(b.label("KaiNithi")->text(), u8("4回1日1R"));
        QCOMPARE(b.label("Tousuu")->text(), QString::number(n).rightJustified(2, u'0') + u8("頭"));
        QVERIFY(b.w->windowTitle().startsWith(u8("4回東京1日1R")));
        const RaceView& v = *b.w->race();
        QCOMPARE(b.label("Hondai")->text(), v.hondai);
        QCOMPARE(b.label("TrackKyori")->text(), v.trackKyori);
        QCOMPARE(b.label("Jouken")->text(), v.jouken);
        QCOMPARE(b.label("Shubethu")->text(), v.shubethu);
        QCOMPARE(b.label("Juu")->text(), v.juu);

        for (int k : {1, 12, 15})
            QVERIFY(!b.label("Label3", k)->isVisible());
        for (const char* h : {"BameiButton", "SeiButton", "SekiButton", "KishuButton"})
            QVERIFY(b.heading(h)->isEnabled());
        for (const char* c : {"ButtonBaken", "ButtonSeiseki", "ButtonGraph", "ButtonCopy", "ButtonRP"})
            QVERIFY2(b.button(c)->isAvailable(), c);
        for (int f = 1; f <= 11; ++f) {
            QWidget* frame = b.widget(u"Frame" + QString::number(f));
            QVERIFY(frame->isVisible());
            QCOMPARE(frame->height(), ui::px(241 * n));
        }
        for (int row = 1; row <= 18; ++row)
            for (const char* g : {"Waku", "Uma", "Sirusi", "Bamei", "Sei", "Seki", "Kishu", "Sou1", "Sou5"})
                QCOMPARE(b.label(g, row)->isVisible(), row <= n);
    }

    // Every row, mark, score cell and list shows what the race view holds, each in its own column.
    void rowsAndListsShowTheRace()
    {
        Board b;
        QVERIFY(b.opened);
        const int race = raceOfSize(fixture::sampleDay(), 18);
        b.w->selectRace(race);
        const RaceView v = loadRace(b.flow.files(), race);
        const prediction::Result& p = v.prediction;
        int scored = 0;
        for (int n = 1; n <= 18; ++n) {
            const RunnerView& r = v.at(n);
            QCOMPARE(b.label("Uma", n)->text(), QString::number(n));
            QCOMPARE(b.label("Bamei", n)->text(), r.bamei);
            QCOMPARE(b.label("Sei", n)->text(), r.sei);
            QCOMPARE(b.label("Seki", n)->text(), r.seki);
            QCOMPARE(b.label("Kishu", n)->text(), r.kishu);
            QCOMPARE(b.label("Sirusi", n)->text(), p.mark[n]);
            for (int k = 1; k <= 5; ++k) {
                const prediction::RunCell& cell = p.runner[n].run[k];
                const QLabel* sou = b.label(("Sou" + std::to_string(k)).c_str(), n);
                QCOMPARE(sou->text(), cell.text);
                QCOMPARE(foreground(sou), rgb(cell.color));
                QCOMPARE(background(sou), rgb(cell.background));
                scored += cell.score > 0;
            }
        }
        QVERIFY2(scored > 40, "the sample race should have scored runs");
        QStringList marks = b.column("Sirusi", 18);
        marks.removeAll(QString());
        QCOMPARE(marks.size(), 8);
        QCOMPARE(marks.count(u8("◎")), 1);

        const std::array<const std::array<int, 7>*, 4> lists = {&p.av1, &p.av2, &p.av3, &p.av4};
        for (int i = 0; i < 4; ++i)
            for (int place = 1; place <= 6; ++place) {
                const int runner = (*lists[i])[place];
                QCOMPARE(b.label(("AV" + std::to_string(i + 1)).c_str(), place)->text(),
                         runner ? QString::number(runner) : QString());
            }
        QCOMPARE(b.label("AV2", 1)->text(), QString::number(p.recommended[1]));
        QCOMPARE(b.label("Sirusi", p.recommended[1])->text(), u8("◎"));
    }

    void frameNumbersAndColours_data()
    {
        QTest::addColumn<int>("runners");
        QTest::addColumn<QString>("frames");
        QTest::newRow("3: one a frame") << 3 << u"1 2 3"_qs;
        QTest::newRow("9") << 9 << u"1 2 3 4 5 6 7 8 8"_qs;
        QTest::newRow("12") << 12 << u"1 2 3 4 5 5 6 6 7 7 8 8"_qs;
        QTest::newRow("16") << 16 << u"1 1 2 2 3 3 4 4 5 5 6 6 7 7 8 8"_qs;
        QTest::newRow("17") << 17 << u"1 1 2 2 3 3 4 4 5 5 6 6 7 7 8 8 8"_qs;
        QTest::newRow("18") << 18 << u"1 1 2 2 3 3 4 4 5 5 6 6 7 7 7 8 8 8"_qs;
    }
    void frameNumbersAndColours()
    {
        QFETCH(int, runners);
        QFETCH(QString, frames);
        model::RaceDay day = fixture::sampleDay();
        int race = raceOfSize(day, runners);
        if (!race) { // a small field: the first race cut down
            race = 1;
            day.races[0].runners.resize(std::size_t(runners));
        }
        Board b(day, nullptr);
        QVERIFY(b.opened);
        b.w->selectRace(race);
        QCOMPARE(b.column("Waku", runners).join(u' '), frames);
        QVERIFY(!b.label("Waku", runners + 1) || !b.label("Waku", runners + 1)->isVisible());

        // Background and text colour by frame number.
        const std::array<std::pair<QColor, QColor>, 9> colours = {{
            {},
            {Qt::white, Qt::black},
            {Qt::black, Qt::white},
            {QColor(255, 0, 0), Qt::black},
            {QColor(0, 0, 255), Qt::white},
            {QColor(255, 255, 0), Qt::black},
            {QColor(0, 255, 0), Qt::black},
            {QColor(255, 128, 0), Qt::black},
            {QColor(255, 0, 255), Qt::black},
        }};
        for (int n = 1; n <= runners; ++n) {
            const QLabel* waku = b.label("Waku", n);
            const int frame = waku->text().toInt();
            QCOMPARE(background(waku), colours[frame].first);
            QCOMPARE(foreground(waku), colours[frame].second);
        }
    }

    void columnViews_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QStringList>("captions"); // the cycle from the first view back to it
        QTest::addColumn<QStringList>("hints");
        QTest::newRow("horse name, sire, owner")
            << u"BameiButton"_qs << u"Bamei"_qs << QStringList{u8("馬名"), u8("父馬"), u8("馬主"), u8("馬名")}
            << QStringList(4, u8("※◆クリック◆ 各馬詳細情報が表示されます"));
        QTest::newRow("sex, affiliation, age")
            << u"SeiButton"_qs << u"Sei"_qs << QStringList{u8("性"), u8("所"), u8("年"), u8("性")}
            << QStringList{u8("◆ 性別 ◆"), u8("◆ 所属場所 ◆  "), u8("◆ 年齢 ◆"), u8("◆ 性別 ◆")};
        QTest::newRow("carried weight, coat")
            << u"SekiButton"_qs << u"Seki"_qs << QStringList{u8("斤量"), u8("毛色"), u8("斤量")}
            << QStringList{u8("◆ 斤量 ◆"), u8("◆ 毛色 ◆  "), u8("◆ 斤量 ◆")};
        QTest::newRow("jockey, trainer")
            << u"KishuButton"_qs << u"Kishu"_qs << QStringList{u8("騎手"), u8("調教師"), u8("騎手")}
            << QStringList{u8("※◆クリック◆ 騎手詳細情報が表示されます"), u8("※◆クリック◆ 調教師詳細情報が表示されます"),
                           u8("※◆クリック◆ 騎手詳細情報が表示されます")};
    }
    void columnViews()
    {
        QFETCH(QString, button);
        QFETCH(QString, group);
        QFETCH(QStringList, captions);
        QFETCH(QStringList, hints);
        Board b;
        QVERIFY(b.opened);
        QVERIFY(QTest::qWaitForWindowExposed(b.w));
        const int race = raceOfSize(fixture::sampleDay(), 16);
        b.w->selectRace(race);
        const RaceView& v = *b.w->race();
        const auto texts = [&](const QString& caption) {
            QStringList out;
            for (const RunnerView& r : v.runner) {
                const std::map<QString, QString> byCaption = {
                    {u8("馬名"), r.bamei}, {u8("父馬"), r.fuba},   {u8("馬主"), r.banusi},
                    {u8("性"), r.sei},     {u8("所"), r.shozoku},  {u8("年"), QString::number(r.nenrei)},
                    {u8("斤量"), r.seki},  {u8("毛色"), r.keiro},  {u8("騎手"), r.kishu},
                    {u8("調教師"), r.choukyoushi}};
                out << byCaption.at(caption);
            }
            return out;
        };
        QPushButton* heading = b.w->findChild<QPushButton*>(button);
        const QByteArray g = group.toUtf8();
        for (qsizetype i = 0; i < captions.size(); ++i) {
            if (i > 0)
                QTest::mouseClick(heading, Qt::LeftButton);
            QCOMPARE(heading->text(), captions[i]);
            QCOMPARE(b.column(g.constData(), v.runners), texts(captions[i]));
            QTest::mouseMove(b.label(g.constData(), int(i) + 1)); // a fresh spot, so that the pointer moves
            QCOMPARE(b.hint(), hints[i]);
        }
        QVERIFY2(texts(captions[0]) != texts(captions[1]), "the sample views should differ");

        // At the column's last view (owners under "馬主"), another race shows the first view while
        // the caption stays, and so does the hint of that view; the next press goes on from the
        // caption shown, back to the first view.
        const qsizetype last = captions.size() - 2;
        for (qsizetype i = 0; i < last; ++i)
            QTest::mouseClick(heading, Qt::LeftButton);
        QCOMPARE(heading->text(), captions[last]);
        QVERIFY(race != 1);
        b.w->selectRace(1);
        QCOMPARE(v.race, 1);
        QCOMPARE(heading->text(), captions[last]);
        QCOMPARE(b.column(g.constData(), v.runners), texts(captions[0]));
        QVERIFY(texts(captions[0]) != texts(captions[last]));
        QTest::mouseMove(b.label(g.constData(), 2));
        QCOMPARE(b.hint(), hints[last]);
        QTest::mouseClick(heading, Qt::LeftButton);
        QCOMPARE(heading->text(), captions[0]);
        QCOMPARE(b.column(g.constData(), v.runners), texts(captions[0]));
        QTest::mouseClick(heading, Qt::LeftButton);
        QCOMPARE(heading->text(), captions[1]);
        QCOMPARE(b.column(g.constData(), v.runners), texts(captions[1]));
    }

    void hints_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("hint");
        QTest::newRow("Bamei") << u"Bamei(3)"_qs << u8("※◆クリック◆ 各馬詳細情報が表示されます");
        QTest::newRow("Sou1") << u"Sou1(3)"_qs << u8("※◆クリック◆ 前走詳細情報が表示されます｡");
        QTest::newRow("Sou2") << u"Sou2(3)"_qs << u8("※◆クリック◆ ２走前詳細情報が表示されます");
        QTest::newRow("Sou3") << u"Sou3(3)"_qs << u8("※◆クリック◆ ３走前詳細情報が表示されます");
        QTest::newRow("Sou4") << u"Sou4(3)"_qs << u8("※◆クリック◆ ４走前詳細情報が表示されます");
        QTest::newRow("Sou5") << u"Sou5(3)"_qs << u8("※◆クリック◆ ５走前詳細情報が表示されます");
        QTest::newRow("Kishu") << u"Kishu(3)"_qs << u8("※◆クリック◆ 騎手詳細情報が表示されます");
        QTest::newRow("Sei") << u"Sei(3)"_qs << u8("◆ 性別 ◆");
        QTest::newRow("Seki") << u"Seki(3)"_qs << u8("◆ 斤量 ◆");
        QTest::newRow("Button1") << u"Button1"_qs << u8("◆ １R の出馬表 表示 ◆");
        QTest::newRow("Button9") << u"Button9"_qs << u8("◆ ９R の出馬表 表示 ◆");
        QTest::newRow("Button12") << u"Button12"_qs << u8("◆ 12R の出馬表 表示 ◆");
        QTest::newRow("ButtonFile") << u"ButtonFile"_qs << u8("◆ 他開催ファイル選択 ◆");
        QTest::newRow("ButtonBaken") << u"ButtonBaken"_qs << u8("◆ 推奨馬券表示 ◆");
        QTest::newRow("ButtonSeiseki") << u"ButtonSeiseki"_qs << u8("◆ 成績詳細表示 ◆");
        QTest::newRow("ButtonGraph") << u"ButtonGraph"_qs << u8("◆ グラフ表示 ◆");
        QTest::newRow("ButtonRP") << u"ButtonRP"_qs << u8("◆ ﾚｰｼﾝｸﾞﾌﾟﾛｸﾞﾗﾑ ◆");
        QTest::newRow("ReturnButton") << u"ReturnButton"_qs << u8("◆ 初期画面に戻る ◆");
        QTest::newRow("ButtonCopy") << u"ButtonCopy"_qs << u8("◆ 印刷 ◆");
        QTest::newRow("ButtonHelp") << u"ButtonHelp"_qs << u8("◆ ヘルプ ◆");
        QTest::newRow("ButtonExit") << u"ButtonExit"_qs << u8("◆ 終了 ◆");
        // Every other label clears the hint.
        for (const char* other : {"Basho", "Hondai", "Sirusi(3)", "Waku(3)", "Uma(3)", "AV2(1)", "Label4(9)",
                                  "HyouziTan(2)", "HyouziUma(1)", "Jikoku", "MoveHyouji", "Label2(3)"})
            QTest::newRow(other) << u8(other) << QString();
    }
    void hints()
    {
        QFETCH(QString, control);
        QFETCH(QString, hint);
        Board b;
        QVERIFY(b.opened);
        QVERIFY(QTest::qWaitForWindowExposed(b.w));
        b.w->selectRace(2);
        QTest::mouseMove(b.button("ButtonExit"));
        QCOMPARE(b.hint(), u8("◆ 終了 ◆"));
        QWidget* w = b.widget(control);
        QVERIFY(w);
        QTest::mouseMove(w, QPoint(w->width() / 2, w->height() / 2));
        QCOMPARE(b.hint(), hint);
    }

    void pictureButtonStates()
    {
        Board b;
        QVERIFY(b.opened);
        QVERIFY(QTest::qWaitForWindowExposed(b.w));
        PictureButton* button = b.raceButton(3);
        const auto shows = [&](const QPixmap& p) { return button->shownPicture().cacheKey() == p.cacheKey(); };
        QVERIFY(shows(button->pictures().up));
        QTest::mousePress(button, Qt::LeftButton);
        QVERIFY(shows(button->pictures().down));
        QCOMPARE(button->grab().toImage().convertToFormat(QImage::Format_RGB32),
                 button->pictures().down.toImage().convertToFormat(QImage::Format_RGB32));
        QTest::mouseMove(button, QPoint(-20, 40)); // held, off the button: released picture
        QVERIFY(shows(button->pictures().up));
        QTest::mouseMove(button, QPoint(5, 5));
        QVERIFY(shows(button->pictures().down));
        QVERIFY(!b.w->race());
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(shows(button->pictures().up));
        QVERIFY(b.w->race());
        QCOMPARE(b.w->race()->race, 3);

        // The three pictures differ, and each race button shows its own number.
        const PictureButton* other = b.raceButton(4);
        QVERIFY(button->pictures().up.toImage() != button->pictures().down.toImage());
        QVERIFY(button->pictures().up.toImage() != button->pictures().deep.toImage());
        QVERIFY(button->pictures().up.toImage() != other->pictures().up.toImage());
        QCOMPARE(button->size(), QSize(24, 22));
    }

    void payouts_data()
    {
        QTest::addColumn<bool>("deadHeat");
        QTest::newRow("one winner") << false;
        QTest::newRow("dead heat") << true;
    }
    void payouts()
    {
        QFETCH(bool, deadHeat);
        const std::vector<model::RaceResult>& results = fixture::sampleResults();
        int race = 0;
        for (std::size_t i = 0; i < results.size() && !race; ++i)
            if ((results[i].win2.first != 0) == deadHeat)
                race = int(i) + 1;
        QVERIFY(race);
        const model::RaceResult& r = results[std::size_t(race - 1)];
        Board b;
        QVERIFY(b.opened);
        b.w->selectRace(race);

        // Numbers and amounts as the file stores them: horse numbers "07", frames "3", the amount with
        // its leading blanks, which stand before the "¥" so that the sign keeps apart from a pair.
        const auto pay = [](long long yen, int width) -> QString {
            return QString(QChar(0x00A5) + QString::number(yen)).rightJustified(width + 1, u' ');
        };
        const auto horse = [](int n) -> QString { return model::digitsOf(n, 2); };
        const auto pair = [](const model::Pay& p, int width) -> QString {
            return model::digitsOf(p.first, width) + u'-' + model::digitsOf(p.second, width);
        };
        QCOMPARE(b.label("HyouziTan", 1)->text(), horse(r.win.first));
        QCOMPARE(b.label("HyouziTan", 2)->text(), pay(r.win.yen, 7));
        QCOMPARE(b.label("HyouziTan", 3)->text(), deadHeat ? horse(r.win2.first) : QString());
        QCOMPARE(b.label("HyouziTan", 4)->text(), deadHeat ? pay(r.win2.yen, 7) : QString());
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(b.label("HyouziFuku", 2 * i + 1)->text(), horse(r.place[std::size_t(i)].first));
            QCOMPARE(b.label("HyouziFuku", 2 * i + 2)->text(), pay(r.place[std::size_t(i)].yen, 7));
        }
        QCOMPARE(b.label("HyouziWaku", 1)->text(), pair(r.bracket, 1));
        QCOMPARE(b.label("HyouziWaku", 2)->text(), pay(r.bracket.yen, 7));
        QCOMPARE(b.label("HyouziUma", 1)->text(), pair(r.quinella, 2));
        QCOMPARE(b.label("HyouziUma", 2)->text(), pay(r.quinella.yen, 8));
        QVERIFY(b.button("ButtonSeiseki")->isAvailable());
        // Every number and amount shows whole, on one line of its label.
        for (const auto& [group, count] : {std::pair{"HyouziTan", 4}, {"HyouziFuku", 6}, {"HyouziWaku", 4}, {"HyouziUma", 4}})
            for (int k = 1; k <= count; ++k) {
                const auto* label = qobject_cast<const ui::Label*>(b.label(group, k));
                QVERIFY(label);
                QVERIFY2(label->captionLines().size() <= 1, qPrintable(label->captionLines().join(u'/')));
            }

        // The next race clears what this one showed.
        const int next = race == 1 ? 2 : 1;
        b.w->selectRace(next);
        if (results[std::size_t(next - 1)].win2.first == 0)
            QCOMPARE(b.label("HyouziTan", 3)->text(), QString());
    }

    void dayWithoutResults()
    {
        Board b(fixture::sampleDay(), nullptr);
        QVERIFY(b.opened);
        b.w->selectRace(1);
        QVERIFY(!b.button("ButtonSeiseki")->isAvailable());
        QVERIFY(showsGrey(b.button("ButtonSeiseki")));
        for (const char* c : {"ButtonBaken", "ButtonGraph", "ButtonCopy", "ButtonRP"})
            QVERIFY2(b.button(c)->isAvailable(), c);
        for (const auto& [group, count] : {std::pair{"HyouziTan", 4}, {"HyouziFuku", 6}, {"HyouziWaku", 4}, {"HyouziUma", 4}})
            for (int k = 1; k <= count; ++k)
                QCOMPARE(b.label(group, k)->text(), QString());
        QVERIFY(!b.w->race()->payouts);
    }

    // The commands and cells that open other windows, and a new race closing them again.
    void openingDetailWindows_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("window");
        QTest::newRow("horse") << u"Bamei(2)"_qs << u"Form7"_qs;
        QTest::newRow("jockey") << u"Kishu(2)"_qs << u"Form5"_qs;
        QTest::newRow("tickets") << u"ButtonBaken"_qs << u"Form12"_qs;
        QTest::newRow("results") << u"ButtonSeiseki"_qs << u"Form10"_qs;
        QTest::newRow("graph") << u"ButtonGraph"_qs << u"Form11"_qs;
        QTest::newRow("race-day card") << u"ButtonRP"_qs << u"Form2"_qs;
    }
    void openingDetailWindows()
    {
        QFETCH(QString, control);
        QFETCH(QString, window);
        Board b;
        QVERIFY(b.opened);
        QVERIFY(QTest::qWaitForWindowExposed(b.w));
        b.w->selectRace(raceOfSize(fixture::sampleDay(), 16));
        QTest::mouseClick(b.widget(control), Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY2(topLevel(window.toLatin1().constData()), qPrintable(window + u" not shown"_qs));
        b.w->selectRace(1);
        QVERIFY(!topLevel(window.toLatin1().constData()));
    }

    // Built on a table of its own, the board reads the day from it and only asks for other windows:
    // each request names the race on display and the row clicked.
    void boardAsksForWindows()
    {
        fixture::FixtureRoot root;
        QVERIFY(root.isValid() && root.fileDay(fixture::sampleDay(), fixture::sampleResults())
                && root.openDay(fixture::sampleDay()));
        Form14 board(root.files());
        board.show();
        QVERIFY(QTest::qWaitForWindowExposed(&board));
        QStringList asked;
        connect(&board, &Form14::raceChanging, this, [&] { asked << u"changing"_qs; });
        connect(&board, &Form14::horseRequested, this,
                [&](const RaceView& r, int runner) { asked << u"horse %1/%2"_qs.arg(r.race).arg(runner); });
        connect(&board, &Form14::personRequested, this, [&](const RaceView& r, int runner, bool trainer) {
            asked << u"person %1/%2/%3"_qs.arg(r.race).arg(runner).arg(trainer);
        });
        connect(&board, &Form14::graphRequested, this, [&](const RaceView& r) { asked << u"graph %1"_qs.arg(r.race); });
        connect(&board, &Form14::backRequested, this, [&] { asked << u"back"_qs; });

        board.selectRace(3);
        QCOMPARE(board.race()->caption, loadRace(root.files(), 3).caption);
        QTest::mouseClick(board.findChild<QLabel*>(ui::member("Bamei", 2)), Qt::LeftButton);
        QTest::mouseClick(board.findChild<QWidget*>(u"KishuButton"_qs), Qt::LeftButton);
        QTest::mouseClick(board.findChild<QLabel*>(ui::member("Kishu", 4)), Qt::LeftButton);
        QTest::mouseClick(board.findChild<QWidget*>(u"ButtonGraph"_qs), Qt::LeftButton, {}, QPoint(4, 4));
        board.selectRace(5);
        QTest::mouseClick(board.findChild<QWidget*>(u"ReturnButton"_qs), Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(asked, (QStringList{u"changing"_qs, u"horse 3/2"_qs, u"person 3/4/1"_qs, u"graph 3"_qs, u"changing"_qs,
                                     u"back"_qs}));
        // Nothing else happened: no window opened, the board stays, the day stays open.
        QCOMPARE(fixture::windowsExcept(u"Form14"_qs), QStringList());
        QVERIFY(board.isVisible());
        QVERIFY(root.files().isOpen(CardFileNo));
    }

    // The person window shows the jockey or the trainer as the column does.
    void personByColumnView()
    {
        Board b;
        QVERIFY(b.opened);
        QVERIFY(QTest::qWaitForWindowExposed(b.w));
        b.w->selectRace(raceOfSize(fixture::sampleDay(), 16));
        const auto shownName = [] {
            QWidget* w = topLevel("Form5");
            return w ? w->findChild<QLabel*>(u"NameX"_qs)->text() : QString();
        };
        b.flow.showPerson(*b.w->race(), 2, false);
        const QString jockey = shownName();
        b.flow.showPerson(*b.w->race(), 2, true);
        const QString trainer = shownName();
        QVERIFY(!jockey.isEmpty() && jockey != trainer);

        QTest::mouseClick(b.label("Kishu", 2), Qt::LeftButton);
        QCOMPARE(shownName(), jockey);
        QTest::mouseClick(b.heading("KishuButton"), Qt::LeftButton);
        QTest::mouseClick(b.label("Kishu", 2), Qt::LeftButton);
        QCOMPARE(shownName(), trainer);
    }

    void pastRunCells()
    {
        Board b;
        QVERIFY(b.opened);
        QVERIFY(QTest::qWaitForWindowExposed(b.w));
        struct Cell {
            int race = 0, row = 0, run = 0;
        } usable, cream; // the first cell of each kind on the day
        for (int r = 1; r <= 12; ++r) {
            const RaceView v = loadRace(b.flow.files(), r);
            for (int n = 1; n <= v.runners; ++n)
                for (int k = 1; k <= 5; ++k) {
                    Cell& first = v.prediction.runner[n].run[k].usable() ? usable : cream;
                    if (!first.race)
                        first = {r, n, k};
                }
        }
        QVERIFY(usable.race && cream.race);
        const auto click = [&](const Cell& c) {
            b.w->selectRace(c.race);
            QTest::mouseClick(b.label(("Sou" + std::to_string(c.run)).c_str(), c.row), Qt::LeftButton);
        };
        click(cream); // no usable run: nothing opens
        QVERIFY(!topLevel("Form18"));
        click(usable);
        QVERIFY(topLevel("Form18"));
        b.w->selectRace(usable.race);
        QVERIFY(!topLevel("Form18"));
    }

    void menusAndShortcuts_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QKeySequence>("key");
        QTest::newRow("FileOpen") << u"FileOpen"_qs << u8("ﾌｧｲﾙを開く") << QKeySequence(u"Ctrl+F"_qs);
        QTest::newRow("End") << u"End"_qs << u8("終了") << QKeySequence(u"Ctrl+E"_qs);
        QTest::newRow("RP") << u"RP"_qs << u8("ﾚｰｼﾝｸﾞﾌﾟﾛｸﾞﾗﾑ") << QKeySequence(u"Ctrl+R"_qs);
        QTest::newRow("Mokuji") << u"Mokuji"_qs << u8("目次") << QKeySequence(u"Ctrl+H"_qs);
        QTest::newRow("Varjon") << u"Varjon"_qs << u8("ﾊﾞｰｼﾞｮﾝ情報") << QKeySequence(u"Ctrl+V"_qs);
    }
    void menusAndShortcuts()
    {
        QFETCH(QString, action);
        QFETCH(QString, text);
        QFETCH(QKeySequence, key);
        Board b;
        const QAction* a = b.w->findChild<QAction*>(action);
        QVERIFY(a);
        QCOMPARE(a->text(), text);
        QCOMPARE(a->shortcut(), key);
    }

    void shortcutOpensTheRaceCardAndVersion()
    {
        Board b;
        QVERIFY(b.opened);
        QApplication::setActiveWindow(b.w);
        QVERIFY(QTest::qWaitForWindowActive(b.w));
        QTest::keyClick(b.w, Qt::Key_R, Qt::ControlModifier); // no race needed for the day's card
        QVERIFY(topLevel("Form2"));
        b.w->findChild<QAction*>(u"Varjon"_qs)->trigger();
        QWidget* version = topLevel("Form16");
        QVERIFY(version);
        QCOMPARE(version->windowModality(), Qt::ApplicationModal);
    }

    void backToTheMainWindow_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("ReturnButton") << u"ReturnButton"_qs;
        QTest::newRow("ButtonFile") << u"ButtonFile"_qs;
        QTest::newRow("menu FileOpen") << u"FileOpen"_qs;
    }
    void backToTheMainWindow()
    {
        QFETCH(QString, command);
        Board b;
        QVERIFY(b.opened);
        b.w->selectRace(2);
        QTest::mouseClick(b.button("ButtonGraph"), Qt::LeftButton);
        QVERIFY(topLevel("Form11"));
        if (auto* a = b.w->findChild<QAction*>(command))
            a->trigger();
        else
            QTest::mouseClick(b.button(command), Qt::LeftButton);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!b.w);
        QVERIFY(topLevel("Form1"));
        QVERIFY(!topLevel("Form11"));
        for (int n : {CardFileNo, HorseFileNo, StandardTimeFileNo, JockeyFileNo, TrainerFileNo, ResultsFileNo})
            QVERIFY(!b.flow.files().isOpen(n));
    }

    void exitAsksFirst_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("ButtonExit") << u"ButtonExit"_qs;
        QTest::newRow("menu End") << u"End"_qs;
    }
    void exitAsksFirst()
    {
        QFETCH(QString, command);
        Board b;
        QVERIFY(b.opened);
        const auto run = [&] {
            if (auto* a = b.w->findChild<QAction*>(command))
                a->trigger();
            else
                QTest::mouseClick(b.button(command), Qt::LeftButton);
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        m_messages->answer = false;
        run();
        QCOMPARE(m_messages->seen.size(), 1u);
        QCOMPARE(m_messages->seen[0].text, u8("終了しますか？"));
        QCOMPARE(m_messages->seen[0].title, u8("ターフスキャン"));
        QCOMPARE(m_messages->seen[0].icon, ui::Icon::Information);
        QCOMPARE(m_messages->seen[0].buttons, ui::Buttons::OkCancel);
        QVERIFY(b.w && b.w->isVisible());
        QVERIFY(b.flow.files().isOpen(CardFileNo));

        m_messages->answer = true;
        run();
        QVERIFY(!b.w);
        QVERIFY(!b.flow.files().isOpen(CardFileNo));
        QVERIFY(!b.flow.files().isOpen(JockeyFileNo));
    }

    void printsTheRaceOnDisplay()
    {
        Board b;
        QVERIFY(b.opened);
        b.w->selectRace(2);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(u"race.pdf"_qs);
        qputenv("TURFSCAN_PRINT_TO", pdf.toLocal8Bit());
        m_messages->answer = false;
        QTest::mouseClick(b.button("ButtonCopy"), Qt::LeftButton);
        QCOMPARE(m_messages->seen.size(), 1u);
        QCOMPARE(m_messages->seen[0].text, u8("印刷を開始しますか？"));
        QVERIFY(!QFile::exists(pdf));

        m_messages->answer = true;
        QTest::mouseClick(b.button("ButtonCopy"), Qt::LeftButton);
        QProcess p;
        p.start(u"pdftotext"_qs, {pdf, u"-"_qs});
        QVERIFY(p.waitForFinished(30000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput()).simplified();
        QVERIFY2(text.contains(u8("東京 4回 1日2Ｒ")), qPrintable(text));
        QVERIFY(text.contains(QString::number(b.w->race()->runners) + u8("頭立て")));
    }
};

QTEST_MAIN(TstRunnerBoard)
#include "tst_runnerboard.moc"
