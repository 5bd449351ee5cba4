#include "analysis/ui/form14.h"

#include "analysis/ui/boardownmarks.h"

#include "analysis/ui/detailparts.h"
#include "analysis/ui/picturebutton.h"
#include "analysis/ui/racesheet.h"
#include "platform/filetable.h"
#include "platform/text.h"
#include "platform/ui/busy.h"
#include "platform/ui/colors.h"
#include "platform/ui/fonts.h"
#include "platform/ui/geometry.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"

#include <QDate>
#include <QLabel>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace ts::board {

namespace {

using namespace ui::colors;

using ui::Kind;
using ui::Spec;

QColor toColor(prediction::Rgb c) { return QColor(c.r, c.g, c.b); }

constexpr int Width = 8850;
constexpr int Height = 5940;
constexpr int MaxRows = 18;
constexpr int RowsTop = 1260;
constexpr int RowStep = 240;
constexpr int RowHeight = 255;
constexpr int FramePerRow = 241; // a row frame is 241 * N high, so that exactly N rows show

// Background and text of Waku(n) by frame number 1 to 8.
struct FrameColours {
    QColor background, text;
};
const std::array<FrameColours, 9> FrameTable = {{
    {Cream, Black},
    {White, Black},
    {Black, White},
    {Red, Black},
    {Blue, White},
    {Yellow, Black},
    {Lime, Black},
    {Orange, Black},
    {Magenta, Black},
}};

// The switchable columns: each heading button steps through its views.
struct View {
    const char* caption;
    const char* hint;
    QString (*text)(const RunnerView&);
};
struct ColumnSpec {
    const char* button;
    const char* group;
    std::vector<View> views;
};
const std::array<ColumnSpec, Form14::ColumnCount>& columns()
{
    static const std::array<ColumnSpec, Form14::ColumnCount> table = {{
        {"BameiButton", "Bamei",
         {{"馬名", "※◆クリック◆ 各馬詳細情報が表示されます", [](const RunnerView& r) { return r.bamei; }},
          {"父馬", "※◆クリック◆ 各馬詳細情報が表示されます", [](const RunnerView& r) { return r.fuba; }},
          {"馬主", "※◆クリック◆ 各馬詳細情報が表示されます", [](const RunnerView& r) { return r.banusi; }}}},
        {"SeiButton", "Sei",
         {{"性", "◆ 性別 ◆", [](const RunnerView& r) { return r.sei; }},
          {"所", "◆ 所属場所 ◆  ", [](const RunnerView& r) { return r.shozoku; }},
          {"年", "◆ 年齢 ◆", [](const RunnerView& r) { return QString::number(r.nenrei); }}}},
        {"SekiButton", "Seki",
         {{"斤量", "◆ 斤量 ◆", [](const RunnerView& r) { return r.seki; }},
          {"毛色", "◆ 毛色 ◆  ", [](const RunnerView& r) { return r.keiro; }}}},
        {"KishuButton", "Kishu",
         {{"騎手", "※◆クリック◆ 騎手詳細情報が表示されます", [](const RunnerView& r) { return r.kishu; }},
          {"調教師", "※◆クリック◆ 調教師詳細情報が表示されます", [](const RunnerView& r) { return r.choukyoushi; }}}},
    }};
    return table;
}

// Score columns left to right: runs 5 to 1.
constexpr std::array<int, 5> SouRuns = {5, 4, 3, 2, 1};
const std::array<const char*, 6> SouHints = {
    "",
    "※◆クリック◆ 前走詳細情報が表示されます｡",
    "※◆クリック◆ ２走前詳細情報が表示されます",
    "※◆クリック◆ ３走前詳細情報が表示されます",
    "※◆クリック◆ ４走前詳細情報が表示されます",
    "※◆クリック◆ ５走前詳細情報が表示されます",
};
constexpr std::array<const char*, 6> SouGroups = {"", "Sou1", "Sou2", "Sou3", "Sou4", "Sou5"};

// One row frame holding a column of 18 labels (two for Frame4).
struct RowColumn {
    const char* group;
    int left, width; // inside the frame
    ui::FontSpec font;
    QColor background;
    unsigned align;
};
struct RowFrame {
    const char* name;
    int left, width;
    std::vector<RowColumn> columns;
};
const std::vector<RowFrame>& rowFrames()
{
    static const ui::FontSpec gothic{ui::Gothic, 10.5};
    static const ui::FontSpec system{ui::SystemFont, 13.5};
    static const std::vector<RowFrame> table = {
        {"Frame1", 0, 240, {{"Waku", 0, 240, system, Cream, ui::Center}}},
        {"Frame2", 240, 300, {{"Uma", 0, 300, system, LightYellow, ui::Center}}},
        {"Frame11", 540, 240, {{"Sirusi", 0, 240, gothic, Cream, ui::Center}}},
        {"Frame3", 780, 2160, {{"Bamei", 0, 2160, {ui::Mincho, 10.5}, Cream, 0}}},
        {"Frame4", 2940, 1080, {{"Sei", 0, 360, gothic, Cream, ui::Center}, {"Seki", 360, 720, gothic, Cream, ui::Center}}},
        {"Frame5", 4020, 1080, {{"Kishu", 0, 1080, gothic, Cream, 0}}},
        {"Frame6", 5100, 480, {{"Sou5", 0, 480, gothic, Cream, ui::Center}}},
        {"Frame7", 5580, 480, {{"Sou4", 0, 480, gothic, Cream, ui::Center}}},
        {"Frame8", 6060, 480, {{"Sou3", 0, 480, gothic, Cream, ui::Center}}},
        {"Frame9", 6540, 480, {{"Sou2", 0, 480, gothic, Cream, ui::Center}}},
        {"Frame10", 7020, 480, {{"Sou1", 0, 480, gothic, Cream, ui::Center}}},
    };
    return table;
}

// The four top-six lists, top to bottom, and the payout groups with their number of lines.
struct ListSpec {
    int heading; // Label4(k)
    const char* title;
    const char* group;
};
constexpr std::array<ListSpec, 4> Lists = {{
    {9, "1走平均順", "AV1"},
    {4, "3走平均順", "AV2"},
    {1, "5走平均順", "AV3"},
    {8, "全走平均順", "AV4"},
}};
struct PayoutSpec {
    QString heading; // object name of the heading label
    const char* title;
    const char* group;
    int lines;
    std::vector<PayoutLine> BoardPayouts::*paid;
};
const std::array<PayoutSpec, 4>& payoutGroups()
{
    static const std::array<PayoutSpec, 4> table = {{
        {ui::member("HyouziTan", 0), "単勝", "HyouziTan", 2, &BoardPayouts::tan},
        {ui::member("Label4", 2), "複勝式", "HyouziFuku", 3, &BoardPayouts::fuku},
        {ui::member("Label4", 11), "枠番連勝", "HyouziWaku", 2, &BoardPayouts::waku},
        {ui::member("Label4", 12), "馬番連勝", "HyouziUma", 2, &BoardPayouts::uma},
    }};
    return table;
}

std::vector<Spec> controlTable()
{
    const ui::FontSpec heading{ui::Mincho, 12};
    const ui::FontSpec columnHeading{ui::Mincho, 10.5};
    const ui::FontSpec small{ui::Gothic, 9};
    const ui::FontSpec tiny{ui::Gothic, 7.5};
    const ui::FontSpec status{ui::Gothic, 10.5};
    const unsigned box = ui::Opaque | ui::Border | ui::Center;
    std::vector<Spec> s = {
        {Kind::Frame, u"Picture1"_s, 0, 0, Width, 405, {}, {}, {}, Grey, ui::Border},

        {Kind::Label, u"Basho"_s, 30, 420, 600, 270, {}, heading},
        {Kind::Label, u"KaiNithi"_s, 660, 420, 1290, 270, {}, heading},
        {Kind::Label, u"Shubethu"_s, 1980, 420, 990, 270, {}, heading},
        {Kind::Label, u"Juu"_s, 3000, 420, 630, 270, {}, heading},
        {Kind::Label, u"Hondai"_s, 3660, 390, 3870, 330, {}, {ui::Mincho, 15}},
        {Kind::Label, u"TrackKyori"_s, 0, 660, 1560, 270, {}, heading},
        {Kind::Label, u"Jouken"_s, 1590, 660, 1350, 270, {}, heading},
        {Kind::Label, u"Tousuu"_s, 2970, 690, 600, 270, {}, heading},

        {Kind::Label, ui::member("Label2", 7), 0, 930, 240, 330, u"枠"_s, columnHeading, {}, Grey, box},
        {Kind::Label, ui::member("Label2", 6), 240, 930, 300, 330, u"馬"_s, columnHeading, {}, Grey, box},
        {Kind::Label, ui::member("Label2", 2), 540, 930, 270, 330, u"印"_s, columnHeading, {}, Grey, box},
        {Kind::Button, u"BameiButton"_s, 810, 930, 2145, 330, {}, columnHeading, {}, {}, ui::Disabled | ui::NoFocus},
        {Kind::Button, u"SeiButton"_s, 2940, 930, 390, 330, {}, columnHeading, {}, {}, ui::Disabled | ui::NoFocus},
        {Kind::Button, u"SekiButton"_s, 3330, 930, 720, 330, {}, columnHeading, {}, {}, ui::Disabled | ui::NoFocus},
        {Kind::Button, u"KishuButton"_s, 4050, 930, 1050, 330, {}, columnHeading, {}, {}, ui::Disabled | ui::NoFocus},
        {Kind::Label, ui::member("Label2", 0), 5100, 930, 480, 330, u"5前"_s, columnHeading, {}, Grey, box},
        {Kind::Label, ui::member("Label2", 1), 5580, 930, 480, 330, u"4前"_s, columnHeading, {}, Grey, box},
        {Kind::Label, ui::member("Label2", 5), 6060, 930, 480, 330, u"3前"_s, columnHeading, {}, Grey, box},
        {Kind::Label, ui::member("Label2", 4), 6540, 930, 480, 330, u"2前"_s, columnHeading, {}, Grey, box},
        {Kind::Label, ui::member("Label2", 3), 7020, 930, 480, 330, u"1前"_s, columnHeading, {}, Grey, box},

        // The logo panel behind the rows.
        {Kind::Label, u"Label5"_s, 0, RowsTop, 7515, 4335, {}, {}, {}, PaleGreen, ui::Opaque},
        {Kind::Label, ui::member("Label3", 15), 450, 1950, 2100, 1290, u"TS"_s, {ui::Mincho, 49.5},
         DarkGreen, {}, ui::Center},
        {Kind::Label, ui::member("Label3", 1), 2550, 2250, 4800, 870, u"TURF SCAN"_s, {ui::Mincho, 34.5},
         Navy, {}, ui::Center},
        {Kind::Label, ui::member("Label3", 12), 5550, 3150, 1500, 360, u"Ver.1.5"_s, {ui::Mincho, 13.5},
         Navy, {}, ui::Center},
    };

    for (const RowFrame& f : rowFrames()) {
        const QString frame = u8(f.name);
        s.push_back({Kind::Frame, frame, f.left, RowsTop, f.width, FramePerRow * MaxRows, {}, {}, {}, {}, ui::Hidden});
        for (const RowColumn& c : f.columns)
            for (int n = 1; n <= MaxRows; ++n)
                s.push_back({Kind::Label, ui::member(c.group, n), c.left, (n - 1) * RowStep, c.width, RowHeight,
                             u8(c.group) == u"Uma" ? QString::number(n) : QString(), c.font, {},
                             c.background, ui::Opaque | ui::Border | c.align, frame});
    }

    // The four top-six lists: a heading, then places 1 to 6 in two lines of three.
    s.push_back({Kind::Frame, u"Frame13"_s, 7560, 420, 1260, 2730});
    for (std::size_t i = 0; i < Lists.size(); ++i) {
        const int top = int(i) * 690;
        s.push_back({Kind::Label, ui::member("Label4", Lists[i].heading), 0, top, 1260, 225, u8(Lists[i].title),
                     small, Yellow, Blue, box, u"Frame13"_s});
        for (int place = 1; place <= 6; ++place) {
            const int left = ((place - 1) % 3) * 420;
            const int y = top + 240 + ((place - 1) / 3) * 225;
            s.push_back({Kind::Label, ui::member(Lists[i].group, place).replace(u"AV"_s, u"AVNo"_s), left, y, 150,
                         210, QString::number(place), tiny, Black, Yellow, ui::Opaque | ui::Center, u"Frame13"_s});
            s.push_back({Kind::Label, ui::member(Lists[i].group, place), left + 150, y, 255, 210, {}, small, {}, White,
                         box, u"Frame13"_s});
        }
    }

    // The payouts: each group a heading and its lines of numbers and amounts.
    s.push_back({Kind::Frame, u"Frame12"_s, 7560, 3180, 1260, 2730});
    int y = 0;
    for (const PayoutSpec& g : payoutGroups()) {
        s.push_back({Kind::Label, g.heading, 0, y, 1260, 210, u8(g.title), small, Yellow, Blue, box, u"Frame12"_s});
        y += 210;
        for (int line = 0; line < g.lines; ++line, y += 210) {
            // Wide enough for a quinella pair as stored ("07-08") and the widest amount ("¥" and 8 digits).
            s.push_back({Kind::Label, ui::member(g.group, 2 * line + 1), 0, y, 450, 210, {}, small, {}, White,
                         ui::Opaque | ui::Center, u"Frame12"_s});
            s.push_back({Kind::Label, ui::member(g.group, 2 * line + 2), 450, y, 810, 210, {}, small, {}, White,
                         ui::Opaque | ui::Right, u"Frame12"_s});
        }
    }

    // The status line.
    s.push_back({Kind::Frame, u"Picture2"_s, 0, 5610, 7515, 315, {}, {}, {}, Grey, ui::Border});
    s.push_back({Kind::Label, u"Label6"_s, 30, 30, 300, 255, u"TS"_s, {ui::Mincho, 10.5}, White,
                 Teal, ui::Opaque | ui::Center, u"Picture2"_s});
    s.push_back({Kind::Label, u"MoveHyouji"_s, 360, 0, 5955, 285, {}, status, {}, {}, 0, u"Picture2"_s});
    s.push_back({Kind::Label, u"Jikoku"_s, 6330, 30, 1140, 255, {}, status, {}, {}, 0, u"Picture2"_s});
    return s;
}

// The toolbar: race buttons 1 to 12, then the commands.
struct Tool {
    QString name;
    int left;
    Glyph glyph;
    int race; // 0 for a command
    QString hint;
};
std::vector<Tool> tools()
{
    std::vector<Tool> t;
    for (int k = 1; k <= 12; ++k) {
        const QString number = k < 10 ? QString(QChar(0xFF10 + k)) : QString::number(k); // "１" ... "９", "10"
        t.push_back({u"Button" + QString::number(k), 30 + (k - 1) * 390, Glyph::Race, k,
                     u"◆ " + number + u"R の出馬表 表示 ◆"});
    }
    const auto command = [&](const char* name, int left, Glyph g, const char* hint) {
        t.push_back({u8(name), left, g, 0, u8(hint)});
    };
    command("ButtonFile", 4710, Glyph::File, "◆ 他開催ファイル選択 ◆");
    command("ButtonBaken", 5100, Glyph::Tickets, "◆ 推奨馬券表示 ◆");
    command("ButtonSeiseki", 5490, Glyph::Results, "◆ 成績詳細表示 ◆");
    command("ButtonGraph", 5880, Glyph::Graph, "◆ グラフ表示 ◆");
    command("ButtonRP", 6270, Glyph::Card, "◆ ﾚｰｼﾝｸﾞﾌﾟﾛｸﾞﾗﾑ ◆");
    command("ReturnButton", 6660, Glyph::Return, "◆ 初期画面に戻る ◆");
    command("ButtonCopy", 7050, Glyph::Print, "◆ 印刷 ◆");
    command("ButtonHelp", 7470, Glyph::Help, "◆ ヘルプ ◆");
    command("ButtonExit", 8400, Glyph::Exit, "◆ 終了 ◆");
    return t;
}

// Commands that need a race on display.
constexpr std::array<const char*, 5> RaceCommands = {"ButtonBaken", "ButtonSeiseki", "ButtonGraph", "ButtonCopy",
                                                     "ButtonRP"};

} // namespace

Form14::Form14(const FileTable& files, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_files(files)
{
    buildMenu();
    QWidget* content =
        ui::setUp(this, {u"Form14"_s, u"出馬表画面 (ﾀｰﾌｽｷｬﾝ Ver.1.5)"_s, Width, Height, {ui::Mincho, 13.5}, {}, Grey, Grey})
            .client;

    m_ui = ui::build(content, controlTable());
    m_moveHyouji = m_ui.get<QLabel>("MoveHyouji");
    m_ui.get<QLabel>("Jikoku")->setText(QDate::currentDate().toString(u"yyyy/MM/dd"_s));
    details::centreLabelsVertically(content);
    for (int c = 0; c < ColumnCount; ++c) {
        auto* b = m_ui.get<QPushButton>(columns()[c].button);
        b->setText(u8(columns()[c].views[0].caption));
        connect(b, &QPushButton::clicked, this, [this, c] { nextView(Column(c)); });
    }

    buildToolbar();
    watchLabels();
    std::array<QLabel*, board::OwnMarkRows + 1> names{};
    for (int n = 1; n <= MaxRows; ++n)
        names[std::size_t(n)] = m_ui.get<QLabel>("Bamei", n);
    m_ownView = std::make_unique<OwnMarksView>(content, names, [this, content](int n) {
        const QWidget* first = m_ui.widget(ui::member("Waku", n));
        const QWidget* last = m_ui.widget(ui::member("Sou1", n));
        return QRect(first->mapTo(content, QPoint(0, 0)), last->mapTo(content, QPoint(last->width(), last->height())))
            .adjusted(0, 0, -1, -1);
    });
}

Form14::~Form14() = default;

void Form14::showOwnMarks(const std::map<int, own::Mark>& marks) { m_ownView->setMarks(marks); }

void Form14::buildToolbar()
{
    auto* bar = m_ui.widget(u"Picture1"_s);
    for (const Tool& t : tools()) {
        auto* b = new PictureButton(toolbarPictures(t.glyph, t.race), t.hint, bar);
        b->setObjectName(t.name);
        b->setGeometry(ui::rect(t.left, 30, 360, 330));
        m_ui.add(t.name, b);
        connect(b, &PictureButton::hinted, this, &Form14::setHint);
        if (t.race) {
            b->setAvailable(raceSelectable(m_files, t.race));
            connect(b, &PictureButton::clicked, this, [this, r = t.race] { selectRace(r); });
        }
    }
    for (const char* name : RaceCommands)
        button(name)->setAvailable(false);

    const auto on = [this](const char* name, auto command) { connect(button(name), &PictureButton::clicked, this, command); };
    on("ButtonFile", &Form14::backRequested);
    on("ReturnButton", &Form14::backRequested);
    on("ButtonExit", [this] { exitProgram(); });
    on("ButtonHelp", &Form14::helpRequested);
    on("ButtonRP", &Form14::raceCardRequested);
    on("ButtonCopy", [this] { print(); });
    on("ButtonBaken", [this] { Q_EMIT ticketsRequested(*m_race); });
    on("ButtonSeiseki", [this] { Q_EMIT resultsRequested(*m_race); });
    on("ButtonGraph", [this] { Q_EMIT graphRequested(*m_race); });
}

void Form14::buildMenu()
{
    const auto action = [this](QMenu* menu, const char* name, const char* text, QKeyCombination key, auto run) {
        QAction* a = menu->addAction(u8(text));
        a->setObjectName(u8(name));
        a->setShortcut(QKeySequence(key));
        connect(a, &QAction::triggered, this, run);
        return a;
    };
    QMenu* file = menuBar()->addMenu(u"ﾌｧｲﾙ(&F)"_s);
    action(file, "FileOpen", "ﾌｧｲﾙを開く", Qt::CTRL | Qt::Key_F, &Form14::backRequested);
    action(file, "End", "終了", Qt::CTRL | Qt::Key_E, [this] { exitProgram(); });
    QMenu* show = menuBar()->addMenu(u"表示(&O)"_s);
    action(show, "RP", "ﾚｰｼﾝｸﾞﾌﾟﾛｸﾞﾗﾑ", Qt::CTRL | Qt::Key_R, &Form14::raceCardRequested);
    action(show, "Backtest", "バックテスト…", Qt::CTRL | Qt::Key_B, &Form14::backtestRequested);
    action(show, "OwnMarks", "自分の印・メモ・馬券…", Qt::CTRL | Qt::Key_M, &Form14::ownMarksRequested);
    action(show, "Ledger", "収支…", Qt::CTRL | Qt::Key_L, &Form14::ledgerRequested);
    action(show, "Stats", "条件別成績…", Qt::CTRL | Qt::Key_J, &Form14::statsRequested);
    QMenu* help = menuBar()->addMenu(u"ﾍﾙﾌﾟ(&H)"_s);
    action(help, "Mokuji", "目次", Qt::CTRL | Qt::Key_H, &Form14::helpRequested);
    help->addSeparator();
    action(help, "Varjon", "ﾊﾞｰｼﾞｮﾝ情報", Qt::CTRL | Qt::Key_V, &Form14::versionRequested);
}

// Every label writes or clears the hint as the pointer moves over it; the row labels also take clicks.
void Form14::watchLabels()
{
    for (QLabel* l : centralWidget()->findChildren<QLabel*>()) {
        l->setMouseTracking(true);
        l->installEventFilter(this);
        m_targets.insert(l, {});
    }
    const auto mark = [this](const char* group, Cell cell, int run) {
        for (int n = 1; n <= MaxRows; ++n)
            m_targets[m_ui.widget(ui::member(group, n))] = {cell, n, run};
    };
    // Every label of a row selects the row for the user's marks; the other cells take no click.
    for (const char* group : {"Waku", "Uma", "Sirusi"})
        mark(group, Cell::Other, 0);
    mark("Bamei", Cell::Bamei, 0);
    mark("Sei", Cell::Sei, 0);
    mark("Seki", Cell::Seki, 0);
    mark("Kishu", Cell::Kishu, 0);
    for (int run : SouRuns)
        mark(SouGroups[run], Cell::Sou, run);
}

PictureButton* Form14::button(const char* name) const { return m_ui.get<PictureButton>(name); }

bool Form14::eventFilter(QObject* watched, QEvent* event)
{
    const auto it = m_targets.constFind(watched);
    if (it == m_targets.cend())
        return QMainWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove: setHint(hintFor(*it)); break;
    case QEvent::MouseButtonPress: {
        const auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            m_pressed = watched; // taking the press makes the label receive its release
            return true;
        }
        if (e->button() == Qt::RightButton && it->row >= 1 && m_race && it->row <= m_race->runners) {
            ownMarkMenu(it->row)->popup(e->globalPosition().toPoint());
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton && std::exchange(m_pressed, nullptr) == watched &&
            static_cast<QWidget*>(watched)->rect().contains(e->position().toPoint())) {
            clicked(*it);
            return true;
        }
        break;
    }
    default: break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void Form14::setHint(const QString& text) { m_moveHyouji->setText(text); }

QString Form14::hintFor(const Target& t) const
{
    switch (t.cell) {
    case Cell::Bamei: return u8(columns()[BameiColumn].views[m_view[BameiColumn]].hint);
    case Cell::Sei: return u8(columns()[SeiColumn].views[m_view[SeiColumn]].hint);
    case Cell::Seki: return u8(columns()[SekiColumn].views[m_view[SekiColumn]].hint);
    case Cell::Kishu: return u8(columns()[KishuColumn].views[m_view[KishuColumn]].hint);
    case Cell::Sou: return u8(SouHints[t.run]);
    case Cell::Other: break;
    }
    return {};
}

void Form14::clicked(const Target& t)
{
    if (!m_race || t.row < 1 || t.row > m_race->runners)
        return;
    select(t.row);
    switch (t.cell) {
    case Cell::Bamei: Q_EMIT horseRequested(*m_race, t.row); break;
    case Cell::Kishu: Q_EMIT personRequested(*m_race, t.row, m_view[KishuColumn] == 1); break;
    case Cell::Sou:
        if (m_race->prediction.runner[t.row].run[t.run].usable())
            Q_EMIT pastRunRequested(*m_race, t.row, t.run);
        break;
    default: break;
    }
}

void Form14::select(int row)
{
    m_selected = row;
    m_ownView->setSelected(row);
    Q_EMIT runnerSelected(row);
}

QMenu* Form14::ownMarkMenu(int runner)
{
    select(runner);
    return board::ownMarkMenu(this, m_ownView->markOf(runner), [this, runner](own::Mark mark) {
        if (m_race)
            Q_EMIT ownMarkRequested(*m_race, runner, mark);
    });
}

void Form14::keyPressEvent(QKeyEvent* event)
{
    if (m_race && m_selected >= 1 && m_selected <= m_race->runners)
        if (const std::optional<own::Mark> mark = ownMarkOfKey(*event)) {
            Q_EMIT ownMarkRequested(*m_race, m_selected, *mark);
            return;
        }
    QMainWindow::keyPressEvent(event);
}

void Form14::selectRace(int race)
{
    const PictureButton* b = m_ui.get<PictureButton>(u"Button" + QString::number(race));
    if (!b || !b->isAvailable())
        return;
    ui::BusyCursor busy;
    Q_EMIT raceChanging();
    clearPayouts();
    m_race = loadRace(m_files, race);
    const RaceView& v = *m_race;

    for (const RowFrame& f : rowFrames())
        m_ui.widget(u8(f.name))->show();
    for (const ColumnSpec& c : columns())
        m_ui.widget(u8(c.button))->setEnabled(true);
    for (int k : {1, 12, 15})
        m_ui.widget(ui::member("Label3", k))->hide();

    m_ui.get<QLabel>("Basho")->setText(v.basho);
    m_ui.get<QLabel>("KaiNithi")->setText(v.kaiNithi);
    m_ui.get<QLabel>("Hondai")->setText(v.hondai);
    m_ui.get<QLabel>("TrackKyori")->setText(v.trackKyori);
    m_ui.get<QLabel>("Tousuu")->setText(v.tousuu);
    m_ui.get<QLabel>("Juu")->setText(v.juu);
    m_ui.get<QLabel>("Shubethu")->setText(v.shubethu);
    m_ui.get<QLabel>("Jouken")->setText(v.jouken);
    setWindowTitle(v.caption);
    if (!v.notice.isEmpty())
        m_moveHyouji->setText(v.notice);

    // Every selection fills the switchable columns with their first view; the heading buttons keep
    // their captions, and the next press goes on from the caption shown.
    fillRows();
    for (int c = 0; c < ColumnCount; ++c)
        fillColumn(Column(c), 0);
    fillLists();
    for (const char* name : RaceCommands)
        button(name)->setAvailable(true);
    fillPayouts();

    for (const RowFrame& f : rowFrames()) {
        QWidget* frame = m_ui.widget(u8(f.name));
        frame->resize(frame->width(), ui::px(FramePerRow * v.runners));
    }
    m_selected = 0;
    m_ownView->setSelected(0);
    m_ownView->setMarks({}); // the flow gives the race's own marks when it is shown
    Q_EMIT raceShown(v);
}

void Form14::nextView(Column c)
{
    m_view[c] = (m_view[c] + 1) % int(columns()[c].views.size());
    m_ui.get<QPushButton>(columns()[c].button)->setText(u8(columns()[c].views[m_view[c]].caption));
    fillColumn(c, m_view[c]);
}

void Form14::fillColumn(Column c, int view)
{
    const ColumnSpec& column = columns()[c];
    for (int n = 1; n <= MaxRows; ++n)
        m_ui.get<QLabel>(column.group, n)->setText(m_race && n <= m_race->runners ? column.views[view].text(m_race->at(n))
                                                                                  : QString());
}

void Form14::fillRows()
{
    const RaceView& v = *m_race;
    for (int n = 1; n <= MaxRows; ++n) {
        const bool shown = n <= v.runners;
        for (const RowFrame& f : rowFrames())
            for (const RowColumn& c : f.columns)
                m_ui.widget(ui::member(c.group, n))->setVisible(shown);

        auto* waku = m_ui.get<QLabel>("Waku", n);
        const int frame = shown ? v.at(n).waku : 0;
        const FrameColours& colours = FrameTable[frame >= 1 && frame <= 8 ? frame : 0];
        waku->setText(shown ? QString::number(frame) : QString());
        ui::setColors(waku, colours.text, colours.background);

        m_ui.get<QLabel>("Sirusi", n)->setText(v.prediction.mark[n]);
        for (int run : SouRuns) {
            const prediction::RunCell& cell = v.prediction.runner[n].run[run];
            auto* sou = m_ui.get<QLabel>(SouGroups[run], n);
            sou->setText(cell.text);
            ui::setColors(sou, toColor(cell.color), toColor(cell.background));
        }
    }
}

void Form14::fillLists()
{
    const prediction::Result& p = m_race->prediction;
    const std::array<const std::array<int, 7>*, 4> places = {&p.av1, &p.av2, &p.av3, &p.av4};
    for (std::size_t i = 0; i < Lists.size(); ++i)
        for (int place = 1; place <= 6; ++place) {
            const int runner = (*places[i])[place];
            m_ui.get<QLabel>(Lists[i].group, place)
                ->setText(prediction::runnerText(runner));
        }
}

void Form14::clearPayouts()
{
    for (const PayoutSpec& g : payoutGroups())
        for (int k = 1; k <= 2 * g.lines; ++k)
            m_ui.get<QLabel>(g.group, k)->clear();
}

void Form14::fillPayouts()
{
    button("ButtonSeiseki")->setAvailable(m_race->payouts.has_value());
    if (!m_race->payouts)
        return;
    // Numbers and amounts as stored, leading zeros and blanks included. A pair ("07-08") and an
    // amount fill the column's width between them, so the amount's leading blanks go before the
    // yen sign: the sign stands by its digits, apart from the pair.
    const QChar yen(0x00A5); // the code page's 0x5C as the screen shows it
    for (const PayoutSpec& g : payoutGroups()) {
        const std::vector<PayoutLine>& paid = (*m_race->payouts).*g.paid;
        for (int line = 0; line < g.lines && line < int(paid.size()); ++line) {
            const QString& pay = paid[line].pay;
            qsizetype blanks = 0;
            while (blanks < pay.size() && pay.at(blanks) == u' ')
                ++blanks;
            m_ui.get<QLabel>(g.group, 2 * line + 1)->setText(paid[line].shown);
            m_ui.get<QLabel>(g.group, 2 * line + 2)->setText(pay.left(blanks) + yen + pay.mid(blanks));
        }
    }
}

void Form14::exitProgram()
{
    if (ui::confirm(this, u"終了しますか？"_s))
        Q_EMIT endRequested();
}

void Form14::print()
{
    if (m_race)
        racesheet::print(this, *m_race);
}

} // namespace ts::board
