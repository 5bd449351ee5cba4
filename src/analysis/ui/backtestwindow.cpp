#include "analysis/ui/backtestwindow.h"

#include "analysis/backtest/report.h"
#include "datastore/racecourse.h"
#include "platform/datatree.h"
#include "platform/filetable.h"
#include "platform/ui/fonts.h"
#include "platform/ui/geometry.h"
#include "platform/text.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QValueAxis>

#include <atomic>
#include <cmath>

using namespace Qt::StringLiterals;

namespace ts::backtest {

namespace {


QFont textFont() { return ui::font(ui::Gothic, 10.5); }
QFont smallFont() { return ui::font(ui::Gothic, 9); }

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
constexpr std::array<GroupFilter, 3> GroupFilters = {{
    {"芝・ダート", Key::Surface, &BacktestWindow::surface, &Filter::surface},
    {"距離", Key::Distance, &BacktestWindow::distance, &Filter::distance},
    {"クラス", Key::Class, &BacktestWindow::raceClass, &Filter::raceClass},
}};

const QString& allText()
{
    static const QString t = u8("すべて");
    return t;
}

int dateKeyOf(const QDate& d) { return d.year() * 10000 + d.month() * 100 + d.day(); }

QComboBox* combo(const QString& name)
{
    auto* c = new QComboBox;
    c->setObjectName(name);
    c->addItem(allText());
    return c;
}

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
    t->resizeColumnsToContents();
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
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
    return t;
}

// A step of 1, 2 or 5 times a power of ten that cuts 0 to `range` in about five.
double tickStep(double range)
{
    const double rough = std::max(1.0, range / 5);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double m : {1.0, 2.0, 5.0})
        if (m * power >= rough)
            return m * power;
    return 10 * power;
}

QValueAxis* valueAxis(const QString& title)
{
    auto* a = new QValueAxis;
    a->setTitleText(title);
    return a;
}

QChartView* newChart(const QString& name, const QString& title)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->setTitleFont(textFont());
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setFont(smallFont());
    auto* view = new QChartView(chart);
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(480, 300);
    return view;
}

// The program's fonts on the chart's axes, which the chart theme would otherwise set.
void setAxisFonts(QChart* chart)
{
    for (QAbstractAxis* a : chart->axes()) {
        a->setLabelsFont(smallFont());
        a->setTitleFont(smallFont());
    }
}

QLabel* caption(const char* text, QWidget* buddy = nullptr)
{
    auto* l = new QLabel(u8(text));
    l->setBuddy(buddy);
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
    auto* filters = new QHBoxLayout;
    buildFilters(filters);
    top->addLayout(filters);

    // The tables side by side above the two charts.
    auto* tables = new QHBoxLayout;
    marks = newTable(u"marks"_s);
    tickets = newTable(u"tickets"_s);
    for (const auto& [title, table] : {std::pair{"印別成績", marks}, std::pair{"馬券別成績", tickets}}) {
        auto* column = new QVBoxLayout;
        column->addWidget(caption(title, table));
        column->addWidget(table);
        column->addStretch();
        tables->addLayout(column);
        tables->addSpacing(16);
    }
    // The user's own marks, side by side with the program's over the races the user marked.
    ownMarks = newTable(u"ownMarks"_s);
    ownWins = newTable(u"ownWins"_s);
    ownSummary = new QLabel(ownmarks::summaryText({}));
    ownSummary->setObjectName(u"ownSummary"_s);
    auto* ownColumn = new QVBoxLayout;
    ownColumn->addWidget(ownSummary);
    ownColumn->addWidget(ownMarks);
    ownColumn->addWidget(ownWins);
    ownColumn->addStretch();
    tables->addLayout(ownColumn);
    tables->addStretch();
    top->addLayout(tables);

    // The breakdown's chooser above its chart, so that the two charts line up.
    auto* charts = new QGridLayout;
    returns = newChart(u"returns"_s, u8("回収率の推移（日付順・累計）"));
    const Table ticketRows = ticketsTable({});
    auto* races = valueAxis(u8("レース数"));
    races->setLabelFormat(u"%d"_s);
    auto* rate = valueAxis(u8("回収率 (%)"));
    rate->setLabelFormat(u"%d"_s);
    returns->chart()->addAxis(races, Qt::AlignBottom);
    returns->chart()->addAxis(rate, Qt::AlignLeft);
    for (int l = 0; l < LineCount; ++l) {
        returnLines[l] = new QLineSeries;
        returnLines[l]->setName(ticketRows.rows[std::size_t(l)][0]);
        returns->chart()->addSeries(returnLines[l]);
        returnLines[l]->attachAxis(races);
        returnLines[l]->attachAxis(rate);
    }
    setAxisFonts(returns->chart());
    charts->addWidget(returns, 1, 0);

    auto* choose = new QHBoxLayout;
    breakdown = new QComboBox;
    breakdown->setObjectName(u"breakdown"_s);
    for (std::size_t k = 0; k < Keys.size(); ++k)
        breakdown->addItem(u8(KeyTitles[k]), int(k));
    choose->addWidget(caption("区分", breakdown));
    choose->addWidget(breakdown);
    choose->addStretch();
    charts->addLayout(choose, 0, 1);

    rates = newChart(u"rates"_s, u8("◎の成績（区分別）"));
    rateBars = new QBarSeries;
    const QStringList breakdownHeadings = breakdownTable({}).headings;
    for (const int column : {2, 3}) // ◎1着率, ◎3着内率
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
    charts->addWidget(rates, 1, 1);
    charts->setRowStretch(1, 1);
    top->addLayout(charts, 1);

    auto* bottom = new QHBoxLayout;
    progress = new QProgressBar;
    progress->setObjectName(u"progress"_s);
    progress->setFormat(u8("%v / %m 日"));
    progress->setValue(0);
    progress->setMaximumWidth(ui::px(3000));
    status = new QLabel;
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
    resize(1320, 840);
}

void BacktestWindow::buildFilters(QBoxLayout* into)
{
    period = new QCheckBox(u8("期間"));
    period->setObjectName(u"period"_s);
    from = new QDateEdit(QDate(1996, 1, 1));
    to = new QDateEdit(QDate::currentDate());
    from->setObjectName(u"from"_s);
    to->setObjectName(u"to"_s);
    for (QDateEdit* d : {from, to}) {
        // The files keep two-digit years: 50 to 99 are 19xx, 00 to 49 20xx.
        d->setDateRange(QDate(1950, 1, 1), QDate(2049, 12, 31));
        d->setDisplayFormat(u"yyyy/MM/dd"_s);
        d->setCalendarPopup(true);
        d->setEnabled(false);
        connect(period, &QCheckBox::toggled, d, &QWidget::setEnabled);
    }
    into->addWidget(period);
    into->addWidget(from);
    into->addWidget(new QLabel(u8("～")));
    into->addWidget(to);
    into->addSpacing(12);

    course = combo(u"course"_s);
    for (const Racecourse& r : racecourses())
        course->addItem(u8(r.name), u8(r.name));
    course->addItem(u8(OtherCourseName), u8(OtherCourseName));
    into->addWidget(caption("競馬場", course));
    into->addWidget(course);
    for (const GroupFilter& f : GroupFilters) {
        QComboBox* c = combo(keyName(f.key));
        for (const GroupOf& g : groupsOf(f.key))
            c->addItem(g.label, g.order);
        this->*f.combo = c;
        into->addSpacing(8);
        into->addWidget(caption(f.caption, c));
        into->addWidget(c);
    }
    into->addStretch();
    runButton = new QPushButton(u8("実行"));
    runButton->setObjectName(u"run"_s);
    stopButton = new QPushButton(u8("中止"));
    stopButton->setObjectName(u"stop"_s);
    stopButton->setEnabled(false);
    into->addWidget(runButton);
    into->addWidget(stopButton);
}

BacktestWindow::~BacktestWindow()
{
    if (m_thread) {
        disconnect(m_thread, nullptr, this, nullptr);
        m_run->stop = true;
        m_thread->wait();
    }
}

Options BacktestWindow::options() const
{
    Options o;
    if (period->isChecked()) {
        o.filter.from = dateKeyOf(from->date());
        o.filter.to = dateKeyOf(to->date());
    }
    o.filter.course = course->currentData().toString();
    for (const GroupFilter& f : GroupFilters) {
        const QVariant group = (this->*f.combo)->currentData();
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
    m_run = std::make_shared<Run>();
    m_run->options = options();
    Run* run = m_run.get();
    // Called on the run's thread: the cumulative lines and the groups of every key, race by race.
    run->own.emplace(root::dir());
    run->options.onRace = [run, sum = Figures{}](const RaceOutcome& race) mutable {
        run->own->add(race.day, race.race);
        add(sum, race.figures);
        const std::array<const TicketCounts*, LineCount> lines = {&sum.win, &sum.quinella, &sum.favouriteWin,
                                                                  &sum.favouriteQuinella};
        for (int l = 0; l < LineCount; ++l)
            if (lines[l]->stake > 0)
                run->points[l].append(QPointF(sum.races, 100.0 * double(lines[l]->payback) / double(lines[l]->stake)));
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
        if (!shared->stop)
            shared->done = shared->total.load(); // days are announced before they are counted
    });
    m_thread->setParent(this);
    connect(m_thread, &QThread::finished, this, &BacktestWindow::runEnded);
    m_busy.emplace();
    runButton->setEnabled(false);
    stopButton->setEnabled(true);
    progress->setRange(0, 0);
    status->setText(u8("集計中…"));
    m_progressTimer->start();
    m_thread->start();
    return true;
}

void BacktestWindow::stop()
{
    if (m_run)
        m_run->stop = true;
}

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
    m_groups = std::move(m_run->groups);
    m_own = m_run->own->counts();
    m_run.reset();

    if (result != openday::ReferenceResult::Opened)
        status->setText(openday::message(result));
    else
        status->setText((stopped ? u8("中止  ") : QString()) + summaryText(m_report));
    showTables();
    showReturns();
    showRates();
    Q_EMIT finished();
}

void BacktestWindow::showTables()
{
    fillTable(marks, marksTable(m_report.total));
    fillTable(tickets, ticketsTable(m_report.total));
    ownSummary->setText(ownmarks::summaryText(m_own));
    fillTable(ownMarks, ownmarks::marksTable(m_own));
    fillTable(ownWins, ownmarks::winTable(m_own));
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
    auto* races = static_cast<QValueAxis*>(returns->chart()->axes(Qt::Horizontal).front());
    races->setRange(0, std::max(1, m_report.total.races));
    races->setTickType(QValueAxis::TicksDynamic);
    races->setTickAnchor(0);
    races->setTickInterval(tickStep(m_report.total.races));
    auto* rate = static_cast<QValueAxis*>(returns->chart()->axes(Qt::Vertical).front());
    rate->setRange(std::max(0.0, std::floor(low / 10) * 10 - 10), std::ceil(high / 10) * 10 + 10);
    rate->applyNiceNumbers();
    for (int l = 0; l < LineCount; ++l)
        returnLines[l]->replace(m_points[l]);
}

void BacktestWindow::showRates()
{
    const std::map<int, Group>& groups = m_groups[std::size_t(breakdown->currentIndex())];
    QStringList labels;
    std::array<QList<qreal>, 2> values;
    for (const auto& [order, g] : groups) {
        const MarkCounts& h = g.figures.marks[Honmei];
        labels << g.key.label;
        values[0] << (h.runners ? 100.0 * h.wins / h.runners : 0.0);
        values[1] << (h.runners ? 100.0 * h.top3 / h.runners : 0.0);
    }
    const QList<QBarSet*> sets = rateBars->barSets();
    for (int s = 0; s < 2; ++s) {
        sets[s]->remove(0, sets[s]->count());
        sets[s]->append(values[std::size_t(s)]);
    }
    auto* axis = static_cast<QBarCategoryAxis*>(rates->chart()->axes(Qt::Horizontal).front());
    axis->setCategories(labels);
    axis->setTitleText(breakdown->currentText());
}

} // namespace ts::backtest
