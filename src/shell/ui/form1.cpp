#include "shell/ui/form1.h"

#include "platform/text.h"
#include "platform/ui/canvas.h"
#include "platform/ui/colors.h"
#include "platform/ui/fonts.h"
#include "platform/ui/layout.h"
#include "platform/ui/window.h"

#include <QMenuBar>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace ts::shell {

namespace {
using namespace ui::colors;
using namespace ts::ui;

// In tab order; `Kankyou` comes before `Kaitou2`, which is created after it and so covers it.
std::vector<Spec> buttons()
{
    return {
        {Kind::Button, u"Hiraku"_s, 5880, 360, 1365, 645, u"予想"_s},
        {Kind::Button, u"Shuuryou"_s, 5880, 4140, 1335, 615, u"終了"_s},
        {Kind::Button, u"Kankyou"_s, 5880, 2340, 1335, 615, u"環境設定"_s},
        {Kind::Button, u"Kaitou2"_s, 5880, 2340, 1335, 675, u"成績解凍"_s},
        {Kind::Button, u"Kaitou"_s, 5880, 1350, 1365, 675, u"競争解凍"_s},
        {Kind::Button, u"Command1"_s, 5880, 3270, 1335, 615, u"環境設定"_s},
    };
}

// One raised panel behind a button: a box with grey inner left and top edges and white outer
// bottom and right edges.
struct Panel {
    int y, h;
    int greyLeftY1, greyLeftY2, greyTopY;
    int whiteBottomY, whiteRightY1, whiteRightY2;
};
constexpr Panel panels[] = {
    {240, 870, 270, 1080, 270, 1140, 1140, 240},
    {1230, 870, 1260, 2070, 1260, 2150, 2150, 1230},
    {2220, 870, 2250, 3060, 2250, 3120, 3120, 2250},
    {3180, 800, 3210, 3930, 3210, 4000, 4000, 3180},
    {4050, 800, 4080, 4800, 4080, 4880, 4880, 4080},
};

struct Line {
    int x1, y1, x2, y2;
    QColor color;
};
const Line frameLines[] = {
    // The etched frame around the whole window.
    {120, 120, 120, 4920, Black},
    {120, 120, 7440, 120, Black},
    {120, 4920, 7440, 4920, Black},
    {7440, 4920, 7440, 120, Black},
    {150, 150, 150, 4890, White},
    {150, 150, 7410, 150, White},
    {120, 4950, 7470, 4950, White},
    {7470, 4950, 7470, 120, White},
    // The light edge right of and below the card's shadow.
    {5660, 300, 5660, 4880, White},
    {300, 4880, 5660, 4880, White},
};

// Each large text is written twice, the second time further left in dark blue, for a shadow.
struct CardText {
    const char* text;
    double points;
    QColor color;
    int x, y;
};
const CardText cardTexts[] = {
    {"【中央競馬予想ソフト】", 15, Black, 400, 360},
    {"Turf", 100, LightBlue, 1200, 500},
    {"Turf", 100, DarkBlue, 1170, 500},
    {"SCAN", 95, LightBlue, 300, 2100},
    {"SCAN", 95, DarkBlue, 270, 2100},
    {"Ver.1.5 For Windows ", 24, Black, 500, 3800},
    {"Ver.1.5 For Windows", 24, DarkBlue, 480, 3800},
};
} // namespace

Form1::Form1()
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                               | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    buildMenus();
    const WindowParts window =
        setUp(this, {u"Form1"_s, u"ﾀｰﾌｽｷｬﾝ Ver.1.5"_s, 7560, 5055, {Mincho, 13.5, true}, {}, {}, {}, true, {}, Grey});
    m_client = window.client;
    m_canvas = window.canvas;
    paintTitleCard();

    const Controls c = build(m_client, buttons());
    Hiraku = c.get<QPushButton>("Hiraku");
    Shuuryou = c.get<QPushButton>("Shuuryou");
    Kankyou = c.get<QPushButton>("Kankyou");
    Kaitou2 = c.get<QPushButton>("Kaitou2");
    Kaitou = c.get<QPushButton>("Kaitou");
    Command1 = c.get<QPushButton>("Command1");
    Hiraku->setFocus();

    auto openDay = [this] { Q_EMIT openDayRequested(); };
    auto raceData = [this] { Q_EMIT raceDataRequested(); };
    auto results = [this] { Q_EMIT resultsRequested(); };
    auto settingsNotModal = [this] { Q_EMIT settingsRequested(false); };
    connect(Hiraku, &QPushButton::clicked, this, openDay);
    connect(Yosou2, &QAction::triggered, this, openDay);
    connect(Kaitou, &QPushButton::clicked, this, raceData);
    connect(Kyousou, &QAction::triggered, this, raceData);
    connect(Kaitou2, &QPushButton::clicked, this, results);
    connect(Seiseki, &QAction::triggered, this, results);
    connect(Kankyou, &QPushButton::clicked, this, settingsNotModal);
    connect(KIFA, &QAction::triggered, this, settingsNotModal);
    connect(Command1, &QPushButton::clicked, this, [this] { Q_EMIT settingsRequested(true); });
    connect(mokuji, &QAction::triggered, this, &Form1::helpRequested);
    connect(Varjion, &QAction::triggered, this, &Form1::versionRequested);
    connect(Shuuryou, &QPushButton::clicked, this, &Form1::endRequested);
}

void Form1::buildMenus()
{
    auto menu = [this](const char* name, const char* title) {
        QMenu* m = menuBar()->addMenu(u8(title));
        m->setObjectName(u8(name));
        return m;
    };
    auto item = [](QMenu* m, const char* name, const char* text, QKeySequence key) {
        QAction* a = m->addAction(u8(text));
        a->setObjectName(u8(name));
        a->setShortcut(key);
        return a;
    };
    Yosou = menu("Yosou", "予想(&Y)");
    Yosou2 = item(Yosou, "Yosou2", "予想(F1)", Qt::Key_F1);
    Backtest = item(Yosou, "Backtest", "バックテスト…", Qt::CTRL | Qt::Key_B);
    connect(Backtest, &QAction::triggered, this, &Form1::backtestRequested);
    Ledger = item(Yosou, "Ledger", "収支…", Qt::CTRL | Qt::Key_L);
    connect(Ledger, &QAction::triggered, this, &Form1::ledgerRequested);
    Stats = item(Yosou, "Stats", "条件別成績…", Qt::CTRL | Qt::Key_J);
    connect(Stats, &QAction::triggered, this, &Form1::statsRequested);
    KAIT = menu("KAIT", "解凍(&K)");
    Kyousou = item(KAIT, "Kyousou", "競争解凍(F2)", Qt::Key_F2);
    Seiseki = item(KAIT, "Seiseki", "成績解凍(F3)", Qt::Key_F3);
    CsvImport = item(KAIT, "CsvImport", "CSV取り込み…", {});
    connect(CsvImport, &QAction::triggered, this, &Form1::csvImportRequested);
    DIRE = menu("DIRE", "ﾃﾞｨﾚｸﾄﾘｰ (&D)");
    KIFA = item(DIRE, "KIFA", "騎手､調教師ﾌｧｲﾙ(F4)", Qt::Key_F4);
    StandardTimes = item(DIRE, "StandardTimes", "基準タイムの算出…", {});
    connect(StandardTimes, &QAction::triggered, this, &Form1::standardTimesRequested);
    hlp = menu("hlp", "ﾍﾙﾌﾟ(&H)");
    mokuji = item(hlp, "mokuji", "目次(&H)", Qt::CTRL | Qt::Key_H);
    mnu = hlp->addSeparator();
    mnu->setObjectName(u"mnu"_s);
    Varjion = item(hlp, "Varjion", "ﾊﾞｰｼﾞｮﾝ情報(&A)", Qt::CTRL | Qt::Key_A);
}

void Form1::paintTitleCard()
{
    Canvas& c = *m_canvas;
    c.setFillColor(Cream);
    for (const Panel& p : panels) {
        c.box(5760, p.y, 7320, p.y + p.h);
        c.line(5790, p.greyLeftY1, 5790, p.greyLeftY2, Grey);
        c.line(5790, p.greyTopY, 7290, p.greyTopY, Grey);
        c.line(5760, p.whiteBottomY, 7350, p.whiteBottomY, White);
        c.line(7350, p.whiteRightY1, 7350, p.whiteRightY2, White);
    }
    for (const Line& l : frameLines)
        c.line(l.x1, l.y1, l.x2, l.y2, l.color);
    c.setFillColor(Yellow);
    c.box(350, 300, 5630, 4860);
    c.setFillColor(Cream);
    c.box(240, 240, 5520, 4800);
    for (const CardText& t : cardTexts)
        c.text(t.x, t.y, u8(t.text), ui::font(Mincho, t.points, true), t.color);
}

} // namespace ts::shell
