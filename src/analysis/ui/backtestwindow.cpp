#include "analysis/ui/backtestwindow.h"

#include "analysis/ui/backtestcharts.h"

#include "analysis/backtest/report.h"
#include "analysis/ui/filterparts.h"
#include "platform/datatree.h"
#include "platform/filetable.h"
#include "platform/ui/fonts.h"
#include "platform/ui/geometry.h"
#include "platform/ui/help.h"
#include "platform/text.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeAxis>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QValueAxis>

#include <atomic>
#include <cmath>
#include <tuple>

using namespace Qt::StringLiterals;

namespace ts::backtest {

namespace {

// The breakdowns the bar chart offers, in the order of Keys.
constexpr std::array<const char*, Keys.size()> KeyTitles = {"競馬場", "芝・ダート", "距離", "クラス",
                                                            "頭数",   "馬場状態",   "月",   "年"};

// The filters that pick one group of a breakdown.
struct GroupFilter {
    const char* caption;
    Key key;
    QComboBox* BacktestWindow::*combo;
    std::optional<int> Filter::*field;
};
// buildFilters() and options() both walk this table, one storing a combo box in the window's
// member, the other reading it into the filter's field. A further group filter of this kind
// therefore needs a row here besides its two members.
constexpr std::array<GroupFilter, 3> GroupFilters = {{
    {"芝・ダート", Key::Surface, &BacktestWindow::surface, &Filter::surface},
    {"距離", Key::Distance, &BacktestWindow::distance, &Filter::distance},
    {"クラス", Key::Class, &BacktestWindow::raceClass, &Filter::raceClass},
}};




// Room between a cell's text and its borders, on either side.
constexpr int CellPadding = 4;

// Cells drawn with their text CellPadding in from the borders.
class PaddedCells : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The base class draws into a copy of the option narrowed on both sides, so a 60 px column
    // leaves 48 px for the cell. fillTable() widens the columns by the same amount, or the text
    // would be cut short.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem inset = option;
        inset.rect.adjust(CellPadding, 0, -CellPadding, 0);
        QStyledItemDelegate::paint(painter, inset, index);
    }
};

// Rebuilds the table from scratch on each call; the widget owns the items and deletes those they
// replace. Each row must have a cell for every heading. The first column holds names and is
// aligned left, the others hold figures and are aligned right.
void fillTable(QTableWidget* t, const Table& table)
{
    t->setColumnCount(int(table.headings.size()));
    t->setRowCount(int(table.rows.size()));
    t->setHorizontalHeaderLabels(table.headings);
    for (int r = 0; r < int(table.rows.size()); ++r)
        for (int c = 0; c < int(table.headings.size()); ++c) {
            auto* item = new QTableWidgetItem(table.rows[std::size_t(r)][c]);
            item->setTextAlignment(Qt::AlignVCenter | (c == 0 ? Qt::AlignLeft : Qt::AlignRight));
            t->setItem(r, c, item);
        }
    // The widths must be final before the fixed size is set below, since that size is the sum of
    // the header's sections plus the frame.
    t->resizeColumnsToContents();
    for (int c = 0; c < t->columnCount(); ++c) // the headings' room as well as the cells'
        t->setColumnWidth(c, t->columnWidth(c) + 2 * CellPadding);
    // The whole table and no more: a run never adds rows.
    t->setFixedSize(t->horizontalHeader()->length() + 2 * t->frameWidth(),
                    t->horizontalHeader()->sizeHint().height() + t->verticalHeader()->length() + 2 * t->frameWidth());
}

QTableWidget* newTable(const QString& name)
{
    auto* t = new QTableWidget;
    t->setObjectName(name);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::NoSelection);
    t->setFocusPolicy(Qt::NoFocus);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setFont(textFont());
    // fillTable() makes the widget as large as its contents, so scroll bars would have nothing to
    // scroll and would only take room from the cells.
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
    // A view does not take ownership of its delegate; the table as parent is what deletes it.
    t->setItemDelegate(new PaddedCells(t));
    return t;
}

QLabel* caption(const char* text, QWidget* buddy = nullptr)
{
    auto* l = new QLabel(u8(text));
    l->setBuddy(buddy);
    return l;
}

// A column of a table's caption, the table and the lines under it.
QVBoxLayout* tableColumn(const char* title, QTableWidget* table, QLabel* under)
{
    // The layout is returned without a parent; the caller must add it to another layout, which
    // then takes it over along with its widgets.
    auto* column = new QVBoxLayout;
    column->addWidget(caption(title, table));
    column->addWidget(table);
    if (under)
        column->addWidget(under);
    return column;
}

constexpr qreal DayMs = 24.0 * 60 * 60 * 1000;

// Where race `race` of the day `date` (yyyymmdd) stands on the returns chart: its day's start and
// a thirteenth of the day a race, so that a day's twelve races keep their order.
qreal raceX(int date, int race)
{
    const QDate d(date / 10000, date / 100 % 100, date % 100);
    return qreal(QDateTime(d, QTime(0, 0)).toMSecsSinceEpoch()) + race * DayMs / 13;
}

// "2000/01/01" of yyyymmdd.
QString dateTitle(int date) { return QString::asprintf("%04d/%02d/%02d", date / 10000, date / 100 % 100, date % 100); }

// The parts of a split as the window names them: "2000/01/01 前" and "2000/01/01 以降".
std::array<QString, 2> splitTitles(int split)
{
    return {dateTitle(split) + u8(" 前"), dateTitle(split) + u8(" 以降")};
}

// A hint in place of what is not there yet.
QLabel* hintLabel(const QString& name, const QString& text)
{
    auto* l = new QLabel(text);
    l->setObjectName(name);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignCenter);
    l->setMargin(24);
    return l;
}

QWidget* page(QLayout* layout)
{
    auto* w = new QWidget;
    w->setLayout(layout);
    return w;
}

// A tab's page of tables, scrolling only when the window is smaller than the tables.
QScrollArea* scrolled(QLayout* layout)
{
    auto* area = new QScrollArea;
    area->setWidget(page(layout));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    return area;
}

QLabel* linesLabel(const QString& name)
{
    auto* l = new QLabel;
    l->setObjectName(name);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

} // namespace

// What the thread and the window share: the window sets the options and reads the rest once the
// thread has finished; while it runs, only the atomics are touched by both.
struct BacktestWindow::Run {
    Options options;
    std::atomic<bool> stop = false;
    std::atomic<int> done = 0, total = 0;
    openday::ReferenceResult result = openday::ReferenceResult::Opened;
    Report report;
    std::optional<ownmarks::Counter> own; // made by the window, used on the run's thread only
    std::array<QList<QPointF>, LineCount> points;
    std::vector<RaceMoney> money; // of every race, for the band
    QList<qreal> raceX;           // of every race, where its points stand
    std::array<QList<QPointF>, 2> band;
    Groups groups;
};

BacktestWindow::BacktestWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(u"BacktestWindow"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u8("バックテスト (ﾀｰﾌｽｷｬﾝ Ver.1.5)"));
    setFont(textFont());

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(8, 8, 8, 8); // the widest table's room at 2× on 2560 pixels
    auto* filters = new QHBoxLayout;
    buildFilters(filters);
    top->addLayout(filters);

    auto* runOptions = new QHBoxLayout;
    buildRunOptions(runOptions);
    top->addLayout(runOptions);

    // 成績: the marks, then the tickets with the lines against the favourites.
    marks = newTable(u"marks"_s);
    tickets = newTable(u"tickets"_s);
    parts = newTable(u"parts"_s);
    versus = linesLabel(u"versus"_s);
    partsVersus = linesLabel(u"partsVersus"_s);
    auto* figures = new QVBoxLayout;
    figures->addLayout(tableColumn("印別成績", marks, nullptr));
    figures->addSpacing(8);
    figures->addLayout(tableColumn("馬券別成績", tickets, versus));
    figures->addStretch();

    // 分割前後: the parts of a split and their lines, or what a split is for.
    m_partsPanel = new QWidget;
    auto* partsColumn = tableColumn("分割前後の成績", parts, partsVersus);
    partsColumn->setContentsMargins(0, 0, 0, 0);
    m_partsPanel->setLayout(partsColumn);
    m_partsPanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); // its tables' height, no more
    partsHint = hintLabel(u"partsHint"_s,
                          u8("「分割」に印を付けて実行すると、その日より前と、その日以降を分けて数えた成績がここに並びます。"
                             "前の期間で見つけた傾向が後の期間でも続くかを確かめられます。"));
    auto* partsPage = new QVBoxLayout;
    partsPage->addWidget(m_partsPanel);
    partsPage->addWidget(partsHint);
    partsPage->addStretch();

    // 自分の印: the user's own marks against the program's over the races the user marked.
    ownMarks = newTable(u"ownMarks"_s);
    ownWins = newTable(u"ownWins"_s);
    ownSummary = new QLabel(ownmarks::summaryText({}));
    ownSummary->setObjectName(u"ownSummary"_s);
    auto* ownPage = new QVBoxLayout;
    ownPage->addWidget(ownSummary);
    ownPage->addWidget(ownMarks);
    ownPage->addSpacing(8);
    ownPage->addWidget(caption("◎の単勝", ownWins));
    ownPage->addWidget(ownWins);
    ownPage->addStretch();

    // 回収率の推移: the lines by date, the band, break-even and the split.
    returns = newChart(u"returns"_s, u8("回収率の推移（日付順・累計）"));
    const Table ticketRows = ticketsTable({}, {});
    auto* dates = new QDateTimeAxis;
    dates->setFormat(u"yyyy/MM/dd"_s);
    dates->setTitleText(u8("日付"));
    auto* rate = valueAxis(u8("回収率 (%)"));
    rate->setLabelFormat(u"%d"_s);
    returns->chart()->addAxis(dates, Qt::AlignBottom);
    returns->chart()->addAxis(rate, Qt::AlignLeft);
    // Under the lines: the band of 単勝 推奨 in its own colour made pale, and the break-even line.
    returnBand = new QAreaSeries(new QLineSeries(this), new QLineSeries(this));
    returnBand->setName(ticketRows.rows[0][0] + u8(" 95%区間"));
    returnBand->setPen(Qt::NoPen);
    breakEven = new QLineSeries;
    breakEven->setName(u8("損益分岐 100%"));
    breakEven->setPen(QPen(Qt::black, 1, Qt::DashLine));
    splitLine = new QLineSeries;
    splitLine->setName(u8("分割"));
    splitLine->setPen(QPen(Qt::darkGray, 2, Qt::DashDotLine));
    returns->chart()->addSeries(returnBand);
    returns->chart()->addSeries(breakEven);
    returns->chart()->addSeries(splitLine);
    for (int l = 0; l < LineCount; ++l) {
        returnLines[l] = new QLineSeries;
        returnLines[l]->setName(ticketRows.rows[std::size_t(l)][0]);
        returns->chart()->addSeries(returnLines[l]);
    }
    for (QAbstractSeries* series : returns->chart()->series()) {
        series->attachAxis(dates);
        series->attachAxis(rate);
    }
    QColor pale = returnLines[WinLine]->color();
    pale.setAlpha(60);
    returnBand->setBrush(pale);
    setAxisFonts(returns->chart());

    // 区分別: the breakdown's chooser above the chart it drives.
    breakdown = new QComboBox;
    breakdown->setObjectName(u"breakdown"_s);
    for (std::size_t k = 0; k < Keys.size(); ++k)
        breakdown->addItem(u8(KeyTitles[k]), int(k));
    auto* choose = new QHBoxLayout;
    choose->addWidget(caption("区分", breakdown));
    choose->addWidget(breakdown);
    choose->addStretch();
    rates = newChart(u"rates"_s, u8("◎の成績（区分別）"));
    rateBars = new QBarSeries;
    const QStringList breakdownHeadings = breakdownTable({}).headings;
    for (const int column : {3, 5}) // ◎1着率, ◎3着内率
        rateBars->append(new QBarSet(breakdownHeadings[column]));
    rates->chart()->addSeries(rateBars);
    auto* groups = new QBarCategoryAxis;
    auto* share = valueAxis(u8("率 (%)"));
    share->setRange(0, 100);
    share->setLabelFormat(u"%d"_s);
    rates->chart()->addAxis(groups, Qt::AlignBottom);
    rates->chart()->addAxis(share, Qt::AlignLeft);
    rateBars->attachAxis(groups);
    rateBars->attachAxis(share);
    setAxisFonts(rates->chart());
    m_whiskers = new Whiskers(rates->chart(), rateBars);
    auto* ratesPage = new QVBoxLayout;
    ratesPage->addLayout(choose);
    ratesPage->addWidget(rates, 1);

    // The results on tabs, each table page scrolling should a large font need more than its room.
    resultTabs = new QTabWidget;
    resultTabs->setObjectName(u"resultTabs"_s);
    resultTabs->addTab(scrolled(figures), u8("成績"));
    resultTabs->addTab(scrolled(partsPage), u8("分割前後"));
    resultTabs->addTab(returns, u8("回収率の推移"));
    resultTabs->addTab(page(ratesPage), u8("区分別"));
    resultTabs->addTab(scrolled(ownPage), u8("自分の印"));
    emptyHint = hintLabel(u"emptyHint"_s,
                          u8("条件を選んで「実行」を押すと、整理済みの開催日のうち成績のあるすべてのレースで、"
                             "予想印と推奨馬券の成績を数えます。結果は「成績」「分割前後」「回収率の推移」「区分別」"
                             "「自分の印」のタブに分かれて並びます。"));
    results = new QStackedWidget;
    results->setObjectName(u"results"_s);
    results->addWidget(emptyHint);
    results->addWidget(resultTabs);
    top->addWidget(results, 1);

    auto* bottom = new QHBoxLayout;
    progress = new QProgressBar;
    progress->setObjectName(u"progress"_s);
    progress->setFormat(u8("%v / %m 日"));
    progress->setValue(0);
    progress->setMaximumWidth(ui::px(3000));
    progress->hide(); // until a run starts
    status = new QLabel(u8("「実行」で集計を始めます"));
    status->setObjectName(u"status"_s);
    bottom->addWidget(progress);
    bottom->addWidget(status, 1);
    top->addLayout(bottom);

    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(100);
    connect(m_progressTimer, &QTimer::timeout, this, &BacktestWindow::showProgress);
    connect(runButton, &QPushButton::clicked, this, &BacktestWindow::start);
    connect(stopButton, &QPushButton::clicked, this, &BacktestWindow::stop);
    connect(breakdown, &QComboBox::currentIndexChanged, this, &BacktestWindow::showRates);

    showTables();
    // As large as it is worth, within the screen it opens on.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize room = screen ? screen->availableGeometry().size() - QSize(16, 48) : QSize(1280, 720);
    resize(QSize(1280, 800).boundedTo(room).expandedTo(minimumSizeHint()));
}

void BacktestWindow::buildFilters(QBoxLayout* into)
{
    const filters::Period p = filters::periodFilter();
    std::tie(period, from, to) = std::tie(p.box, p.from, p.to);
    filters::addPeriod(into, p);
    into->addSpacing(12);

    course = filters::courseCombo();
    into->addWidget(caption("競馬場", course));
    into->addWidget(course);
    for (const GroupFilter& f : GroupFilters) {
        QComboBox* c = filters::allCombo(keyName(f.key));
        for (const GroupOf& g : groupsOf(f.key))
            c->addItem(g.label, g.order);
        this->*f.combo = c;
        into->addSpacing(8);
        into->addWidget(caption(f.caption, c));
        into->addWidget(c);
    }
    into->addStretch();
}

void BacktestWindow::buildRunOptions(QBoxLayout* into)
{
    splitAt = new QCheckBox(u8("分割"));
    splitAt->setObjectName(u"splitAt"_s);
    split = filters::dateField(u"split"_s, QDate(2000, 1, 1));
    split->setDateRange(QDate(1950, 1, 1), QDate(2049, 12, 31));
    split->setEnabled(false);
    split->setToolTip(u8("この日より前の日とこの日以降の日を分けても集計します"));
    connect(splitAt, &QCheckBox::toggled, split, &QWidget::setEnabled);
    // Until the user picks a date, the split halves the filed days.
    connect(split, &QDateEdit::dateChanged, this, [this] { m_splitChosen = m_splitChosen || !m_settingSplit; });
    connect(splitAt, &QCheckBox::toggled, this, [this](bool on) {
        if (on && !m_splitChosen)
            splitInTheMiddle();
    });
    into->addWidget(splitAt);
    into->addWidget(split);
    into->addSpacing(12);

    otherStandard = new QCheckBox(u8("基準Ｔﾌｧｲﾙ"));
    otherStandard->setObjectName(u"otherStandard"_s);
    otherStandard->setToolTip(u8("データルートの基準Ｔ.yesの代わりに読む基準タイム表（元のﾌｧｲﾙは変えません）"));
    standardFile = new QLineEdit;
    standardFile->setObjectName(u"standardFile"_s);
    standardFile->setMinimumWidth(ui::px(4500));
    standardFile->setMaximumWidth(ui::px(7500));
    standardFile->setEnabled(false);
    browseStandard = new QPushButton(u8("参照…"));
    browseStandard->setObjectName(u"browseStandard"_s);
    browseStandard->setAutoDefault(false);
    browseStandard->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{standardFile, browseStandard})
        connect(otherStandard, &QCheckBox::toggled, w, &QWidget::setEnabled);
    connect(browseStandard, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, u8("基準Ｔﾌｧｲﾙ"), standardFile->text());
        if (!path.isEmpty())
            standardFile->setText(path);
    });
    into->addWidget(otherStandard);
    into->addWidget(standardFile);
    into->addWidget(browseStandard);
    into->addStretch();
    runButton = new QPushButton(u8("実行"));
    runButton->setObjectName(u"run"_s);
    stopButton = new QPushButton(u8("中止"));
    stopButton->setObjectName(u"stop"_s);
    stopButton->setEnabled(false);
    helpButton = ui::helpButton(this, [this] { Q_EMIT helpRequested(); });
    for (QPushButton* b : {runButton, stopButton, helpButton}) {
        b->setAutoDefault(false);
        into->addWidget(b);
    }
}

// The disconnect comes first so that no finished signal reaches a window being destroyed. Then the
// stop flag is set and the thread awaited, which can take until it next asks for the flag and has
// worked out its band. The thread object is a child of the window and is deleted after this body;
// deleting it while still running would abort the program.
BacktestWindow::~BacktestWindow()
{
    if (m_thread) {
        disconnect(m_thread, nullptr, this, nullptr);
        m_run->stop = true;
        m_thread->wait();
    }
}

// Reads the controls at the moment of the call, so changes made during a run have no effect on it.
// Choices that are not ticked leave their fields at the defaults.
Options BacktestWindow::options() const
{
    Options o;
    if (period->isChecked()) {
        o.filter.from = filters::dateKeyOf(from->date());
        o.filter.to = filters::dateKeyOf(to->date());
    }
    o.filter.course = course->currentData().toString();
    if (splitAt->isChecked())
        o.filter.split = filters::dateKeyOf(split->date());
    // Made absolute here, so that a later change of the working directory cannot make the run read
    // another file.
    if (otherStandard->isChecked())
        o.filter.standardTimes = QFileInfo(standardFile->text()).absoluteFilePath();
    for (const GroupFilter& f : GroupFilters) {
        const QVariant group = (this->*f.combo)->currentData();
        // An entry without data gives an invalid variant, and the field stays unset instead of
        // becoming group 0.
        if (group.isValid())
            o.filter.*f.field = group.toInt();
    }
    return o;
}

bool BacktestWindow::start()
{
    if (m_thread)
        return false;
    if (period->isChecked() && from->date() > to->date()) {
        status->setText(u8("期間の始めが終わりより後です"));
        return false;
    }
    if (otherStandard->isChecked()) {
        const QFileInfo file(standardFile->text());
        if (standardFile->text().isEmpty() || !file.isFile() || !file.isReadable()) {
            status->setText(u8("基準Ｔﾌｧｲﾙが読めません: ") + standardFile->text());
            return false;
        }
    }
    m_run = std::make_shared<Run>();
    m_run->options = options();
    Run* run = m_run.get();
    // Called on the run's thread: the cumulative lines and the groups of every key, race by race.
    run->own.emplace(root::dir(), run->options.filter.standardTimes);
    run->options.onRace = [run, sum = Figures{}](const RaceOutcome& race) mutable {
        run->own->add(race.day, race.race);
        add(sum, race.figures);
        run->money.push_back(moneyOf(race.figures));
        // A day's races spread over its day, in race order; an undated day's where the last one was.
        const qreal x = race.traits.date ? raceX(race.traits.date, race.race) : run->raceX.value(run->raceX.size() - 1);
        run->raceX.append(x);
        const std::array<const TicketCounts*, LineCount> lines = {&sum.win, &sum.quinella, &sum.favouriteWin,
                                                                  &sum.favouriteQuinella};
        for (int l = 0; l < LineCount; ++l)
            if (lines[l]->stake > 0)
                run->points[l].append(QPointF(x, 100.0 * double(lines[l]->payback) / double(lines[l]->stake)));
        for (std::size_t k = 0; k < Keys.size(); ++k) {
            const GroupOf key = groupOf(Keys[k], race.traits);
            Group& g = run->groups[k][key.order];
            g.key = key;
            add(g.figures, race.figures);
        }
    };
    run->options.onDay = [run](int done, int total) {
        run->done = done;
        run->total = total;
        return !run->stop;
    };
    m_thread = QThread::create([shared = m_run] {
        FileTable files; // the run's own: the open race day of the board stays as it is
        shared->result = backtest::run(files, shared->options, shared->report);
        shared->band = bandOf(shared->money);
        for (QList<QPointF>& end : shared->band) // from races counted to where the last of them stands
            for (QPointF& p : end)
                p.setX(shared->raceX.value(qsizetype(p.x()) - 1));
        if (!shared->stop)
            shared->done = shared->total.load(); // days are announced before they are counted
    });
    m_thread->setParent(this);
    connect(m_thread, &QThread::finished, this, &BacktestWindow::runEnded);
    m_busy.emplace();
    m_splitShown = run->options.filter.split.value_or(0);
    progress->show();
    runButton->setEnabled(false);
    stopButton->setEnabled(true);
    progress->setRange(0, 0);
    status->setText(u8("集計中…"));
    m_progressTimer->start();
    m_thread->start();
    return true;
}

void BacktestWindow::splitInTheMiddle()
{
    std::vector<int> dates;
    {
        ui::BusyCursor busy;
        for (const DayRef& d : daysToCount({}))
            if (d.date)
                dates.push_back(d.date);
    }
    if (dates.empty())
        return;
    const int middle = dates[dates.size() / 2]; // as many days before it as from it on, or one fewer
    m_settingSplit = true;
    split->setDate(QDate(middle / 10000, middle / 100 % 100, middle % 100));
    m_settingSplit = false;
}

// Only raises the flag and returns at once; the buttons and the figures change in runEnded().
// Without a run m_run is null and nothing happens.
void BacktestWindow::stop()
{
    if (m_run)
        m_run->stop = true;
}

// Needs a live m_run: it is called by the timer, which runs only during a run, and by runEnded()
// before the Run is dropped. While the total is 0 the busy state stays.
void BacktestWindow::showProgress()
{
    const int total = m_run->total;
    if (total > 0) {
        progress->setRange(0, total);
        progress->setValue(m_run->done);
    }
}

void BacktestWindow::runEnded()
{
    m_progressTimer->stop();
    showProgress();
    m_thread->wait(); // finished is announced just before the thread ends
    delete std::exchange(m_thread, nullptr);
    m_busy.reset();
    runButton->setEnabled(true);
    stopButton->setEnabled(false);

    const bool stopped = m_run->stop;
    const openday::ReferenceResult result = m_run->result;
    m_report = std::move(m_run->report);
    m_points = std::move(m_run->points);
    m_raceX = std::move(m_run->raceX);
    m_band = std::move(m_run->band);
    m_groups = std::move(m_run->groups);
    m_own = m_run->own->counts();
    m_ownError = m_run->own->error();
    m_run.reset();

    if (result != openday::ReferenceResult::Opened)
        status->setText(openday::message(result));
    else
        status->setText((stopped ? u8("中止  ") : QString()) + summaryText(m_report));
    results->setCurrentWidget(resultTabs);
    showTables();
    showReturns();
    showRates();
    Q_EMIT finished();
}

void BacktestWindow::showTables()
{
    fillTable(marks, marksTable(m_report.total, m_report.returns));
    fillTable(tickets, ticketsTable(m_report.total, m_report.returns));
    versus->setText(m_report.total.races ? versusFavouriteLines(m_report.total, m_report.returns).join(u'\n') : QString());
    m_partsPanel->setVisible(!m_report.parts.empty());
    partsHint->setVisible(m_report.parts.empty());
    if (!m_report.parts.empty()) {
        // The parts by their full date, which a six-digit one would leave ambiguous ("200701前").
        const std::array<QString, 2> core = partLabels(m_splitShown), shown = splitTitles(m_splitShown);
        const auto title = [&](const QString& label) {
            return label == core[0] ? shown[0] : label == core[1] ? shown[1] : label;
        };
        Table table = partsTable(m_report);
        for (QStringList& row : table.rows)
            row[0] = title(row[0]);
        fillTable(parts, table);
        QStringList lines;
        for (const Group& part : m_report.parts)
            for (const QString& line : versusFavouriteLines(part.figures, part.returns))
                lines << title(part.key.label) + u"  " + line;
        partsVersus->setText(lines.join(u'\n'));
    }
    ownSummary->setText(m_ownError.isEmpty() ? ownmarks::summaryText(m_own) : m_ownError);
    fillTable(ownMarks, ownmarks::marksTable(m_ownError.isEmpty() ? m_own : ownmarks::Counts{}));
    fillTable(ownWins, ownmarks::winTable(m_ownError.isEmpty() ? m_own : ownmarks::Counts{}));
}

void BacktestWindow::showReturns()
{
    double low = 100, high = 100;
    for (const QList<QPointF>& points : m_points)
        // The first races swing the rate far either way; the scale is set by the rest.
        for (qsizetype i = points.size() / 20; i < points.size(); ++i) {
            low = std::min(low, points[i].y());
            high = std::max(high, points[i].y());
        }
    // The scales first: each change of a scale lays out every point again.
    const qreal first = m_raceX.isEmpty() ? 0 : m_raceX.front() - DayMs, last = m_raceX.isEmpty() ? DayMs : m_raceX.back() + DayMs;
    auto* dates = static_cast<QDateTimeAxis*>(returns->chart()->axes(Qt::Horizontal).front());
    dates->setRange(QDateTime::fromMSecsSinceEpoch(qint64(first)), QDateTime::fromMSecsSinceEpoch(qint64(last)));
    dates->setTickCount(6);
    auto* rate = static_cast<QValueAxis*>(returns->chart()->axes(Qt::Vertical).front());
    rate->setRange(std::max(0.0, std::floor(low / 10) * 10 - 10), std::ceil(high / 10) * 10 + 10);
    rate->applyNiceNumbers();
    for (int l = 0; l < LineCount; ++l)
        returnLines[l]->replace(m_points[l]);
    returnBand->lowerSeries()->replace(m_band[0]);
    returnBand->upperSeries()->replace(m_band[1]);
    breakEven->replace(QList<QPointF>{{first, 100}, {last, 100}});
    // The split upright across the scale, named by its date.
    if (m_splitShown && !m_raceX.isEmpty()) {
        const qreal x = raceX(m_splitShown, 0);
        splitLine->replace(QList<QPointF>{{x, rate->min()}, {x, rate->max()}});
        splitLine->setName(u8("分割 ") + dateTitle(m_splitShown));
    } else {
        splitLine->clear();
        splitLine->setName(u8("分割"));
    }
}

// Redraws the bars for the chosen breakdown from the groups of the last run. Labels, values and
// intervals are filled in one pass over the map, so position g means the same group in all three.
void BacktestWindow::showRates()
{
    const std::map<int, Group>& groups = m_groups[std::size_t(breakdown->currentIndex())];
    QStringList labels;
    std::array<QList<qreal>, 2> values;
    std::vector<RateIntervals> intervals;
    for (const auto& [order, g] : groups) {
        const MarkCounts& h = g.figures.marks[Honmei];
        // The sample under the group's name: a rate means little without it.
        labels << g.key.label + u"<br>" + QString::number(h.runners) + u8("頭");
        // A group without a ◎ runner gets a bar of height 0 instead of a division by zero; its
        // entry must still be there to keep the bars in step with the labels. With 12 wins in 40
        // runners the bar stands at 30.
        values[0] << (h.runners ? 100.0 * h.wins / h.runners : 0.0);
        values[1] << (h.runners ? 100.0 * h.top3 / h.runners : 0.0);
        intervals.push_back({wilson(h.wins, h.runners), wilson(h.top3, h.runners)});
    }
    m_whiskers->setIntervals(std::move(intervals));
    const QList<QBarSet*> sets = rateBars->barSets();
    // The sets are emptied and filled again rather than replaced, so their names and colours stay.
    for (int s = 0; s < 2; ++s) {
        sets[s]->remove(0, sets[s]->count());
        sets[s]->append(values[std::size_t(s)]);
    }
    auto* axis = static_cast<QBarCategoryAxis*>(rates->chart()->axes(Qt::Horizontal).front());
    axis->setCategories(labels);
    axis->setTitleText(breakdown->currentText() + u8("（下段: ◎の頭数、ひげ: 95%区間）"));
}

const std::vector<RateIntervals>& BacktestWindow::rateIntervals() const
{
    return m_whiskers->intervals();
}

} // namespace ts::backtest
