#include "analysis/ui/statswindow.h"

#include "analysis/backtest/backtest.h"
#include "analysis/ui/backtestcharts.h"
#include "analysis/ui/filterparts.h"
#include "datastore/own/ownstore.h"
#include "platform/datatree.h"
#include "platform/text.h"
#include "platform/ui/geometry.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QProgressBar>
#include <QScreen>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QValueAxis>

#include <atomic>
#include <tuple>

using namespace Qt::StringLiterals;

namespace ts::stats {

namespace {

// The most bars the chart shows: the first groups of the table as it is sorted.
constexpr int ChartBars = 30;

constexpr std::array<const char*, StatsWindow::RateCount> RateTitles = {"勝率", "連対率", "複勝率", "単回収率",
                                                                        "複回収率"};

std::optional<double> rateOf(const Figures& f, int rate)
{
    const Counts& c = f.counts;
    switch (rate) {
    case StatsWindow::WinRate: return c.winRate();
    case StatsWindow::Top2Rate: return c.top2Rate();
    case StatsWindow::Top3Rate: return c.top3Rate();
    case StatsWindow::WinReturn: return c.winReturnRate();
    default: return c.placeReturnRate();
    }
}
std::optional<backtest::Interval> intervalOf(const Figures& f, int rate)
{
    switch (rate) {
    case StatsWindow::WinRate: return f.wins95;
    case StatsWindow::Top2Rate: return f.top2_95;
    case StatsWindow::Top3Rate: return f.top3_95;
    case StatsWindow::WinReturn: return f.winReturn95;
    default: return f.placeReturn95;
    }
}

QString percent(std::optional<double> v) { return v ? QString::number(100 * *v, 'f', 1) + u'%' : QString(); }
QString interval(const std::optional<backtest::Interval>& i)
{
    return i ? u"%1-%2"_s.arg(100 * i->low, 0, 'f', 1).arg(100 * i->high, 0, 'f', 1) : QString();
}

// A cell that sorts by the number it stands for, not by its text.
class Cell : public QTableWidgetItem {
public:
    Cell(const QString& text, double sortValue) : QTableWidgetItem(text)
    {
        setData(Qt::UserRole, sortValue);
        setTextAlignment(Qt::AlignVCenter | Qt::AlignRight);
    }
    bool operator<(const QTableWidgetItem& other) const override
    {
        return data(Qt::UserRole).toDouble() < other.data(Qt::UserRole).toDouble();
    }
};

// The data of the first cell of a row: the group's labels under the keys.
constexpr int KeyRole = Qt::UserRole + 1;

QTableWidget* newTable(const QString& name)
{
    auto* t = new QTableWidget;
    t->setObjectName(name);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setFont(backtest::textFont());
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
    return t;
}

QLabel* caption(const char* text, QWidget* buddy)
{
    auto* l = new QLabel(u8(text));
    l->setBuddy(buddy);
    return l;
}

QComboBox* keyCombo(const QString& name, const char* first)
{
    auto* c = new QComboBox;
    c->setObjectName(name);
    if (first)
        c->addItem(u8(first));
    for (int k = 0; k < KeyCount; ++k)
        c->addItem(keyTitle(Key(k)), k);
    return c;
}

// The shade of a pivot cell: green above the baseline, red below, the stronger the further.
QColor shadeOf(std::optional<double> value, std::optional<double> base)
{
    if (!value || !base || *base <= 0)
        return {};
    const double ratio = std::clamp((*value - *base) / *base, -1.0, 1.0);
    const int alpha = int(std::abs(ratio) * 160);
    return ratio >= 0 ? QColor(0, 160, 0, alpha) : QColor(200, 0, 0, alpha);
}

} // namespace

// What the thread and the window share: the window reads the rest once the thread has finished;
// while it runs, only the atomics are touched by both.
struct StatsWindow::Run {
    Query query;
    std::vector<std::pair<Key, QString>> where;
    std::atomic<bool> stop = false;
    std::atomic<int> done = 0, total = 0;
    LoadResult result = LoadResult::Loaded;
    Facts facts;
    OwnMarks own;
    QString problem; // a filter value no runner has
    Table table;
};

StatsWindow::StatsWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(u"StatsWindow"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u8("条件別成績 (ﾀｰﾌｽｷｬﾝ Ver.1.5)"));
    setFont(backtest::textFont());
    auto* top = new QVBoxLayout(this);

    // The selection: period, racecourse, split, the smallest group shown.
    auto* filters = new QHBoxLayout;
    const filters::Period p = filters::periodFilter();
    std::tie(period, from, to) = std::tie(p.box, p.from, p.to);
    filters::addPeriod(filters, p);
    filters->addSpacing(12);
    course = filters::courseCombo();
    filters->addWidget(caption("競馬場", course));
    filters->addWidget(course);
    filters->addSpacing(12);
    splitAt = new QCheckBox(u8("分割"));
    splitAt->setObjectName(u"splitAt"_s);
    split = new QDateEdit(QDate(2000, 1, 1));
    split->setObjectName(u"split"_s);
    split->setDisplayFormat(u"yyyy/MM/dd"_s);
    split->setCalendarPopup(true);
    split->setEnabled(false);
    split->setToolTip(u8("この日より前とこの日以降を並べて示します"));
    connect(splitAt, &QCheckBox::toggled, split, &QWidget::setEnabled);
    filters->addWidget(splitAt);
    filters->addWidget(split);
    filters->addSpacing(12);
    minRunners = new QSpinBox;
    minRunners->setObjectName(u"minRunners"_s);
    minRunners->setRange(1, 100000);
    minRunners->setValue(DefaultMinRunners);
    filters->addWidget(caption("最少頭数", minRunners));
    filters->addWidget(minRunners);
    filters->addStretch();
    runButton = new QPushButton(u8("実行"));
    runButton->setObjectName(u"run"_s);
    stopButton = new QPushButton(u8("中止"));
    stopButton->setObjectName(u"stop"_s);
    stopButton->setEnabled(false);
    filters->addWidget(runButton);
    filters->addWidget(stopButton);
    top->addLayout(filters);

    // The keys, the filter and the rate shown.
    auto* keys = new QHBoxLayout;
    rowKey = keyCombo(u"rowKey"_s, nullptr);
    columnKey = keyCombo(u"columnKey"_s, "なし");
    whereKey = keyCombo(u"whereKey"_s, "すべて");
    whereValue = new QComboBox;
    whereValue->setObjectName(u"whereValue"_s);
    whereValue->setEditable(true); // a name can be typed before the first count lists them
    whereValue->setMinimumWidth(ui::px(2400));
    whereValue->setEnabled(false);
    rate = new QComboBox;
    rate->setObjectName(u"rate"_s);
    for (int r = 0; r < RateCount; ++r)
        rate->addItem(u8(RateTitles[std::size_t(r)]), r);
    keys->addWidget(caption("集計キー", rowKey));
    keys->addWidget(rowKey);
    keys->addWidget(caption("×", columnKey));
    keys->addWidget(columnKey);
    keys->addSpacing(12);
    keys->addWidget(caption("条件", whereKey));
    keys->addWidget(whereKey);
    keys->addWidget(new QLabel(u8("＝")));
    keys->addWidget(whereValue);
    keys->addSpacing(12);
    keys->addWidget(caption("グラフ・表の率", rate));
    keys->addWidget(rate);
    keys->addStretch();
    top->addLayout(keys);

    // The table beside the chart, the races of a group under them.
    auto* splitter = new QSplitter(Qt::Vertical);
    auto* upper = new QSplitter(Qt::Horizontal);
    groups = newTable(u"groups"_s);
    upper->addWidget(groups);
    chart = backtest::newChart(u"chart"_s, QString());
    bars = new QBarSeries;
    bars->append(new QBarSet(u8(RateTitles[0])));
    chart->chart()->addSeries(bars);
    auto* categories = new QBarCategoryAxis;
    auto* values = backtest::valueAxis(u8("率 (%)"));
    values->setLabelFormat(u"%d"_s);
    chart->chart()->addAxis(categories, Qt::AlignBottom);
    chart->chart()->addAxis(values, Qt::AlignLeft);
    bars->attachAxis(categories);
    bars->attachAxis(values);
    // The baseline across the whole plot, on an axis of its own that is not shown.
    baseline = new QLineSeries;
    baseline->setPen(QPen(Qt::black, 1, Qt::DashLine));
    chart->chart()->addSeries(baseline);
    auto* across = new QValueAxis;
    across->setRange(0, 1);
    across->setVisible(false);
    chart->chart()->addAxis(across, Qt::AlignTop);
    baseline->attachAxis(across);
    baseline->attachAxis(values);
    backtest::setAxisFonts(chart->chart());
    m_whiskers = new backtest::Whiskers(chart->chart(), bars);
    upper->addWidget(chart);
    upper->setStretchFactor(0, 3);
    upper->setStretchFactor(1, 2);
    splitter->addWidget(upper);
    auto* lower = new QWidget;
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    races = new QLabel(u8("組をダブルクリックすると、そのレースを示します"));
    races->setObjectName(u"races"_s);
    raceList = newTable(u"raceList"_s);
    raceList->setColumnCount(8);
    raceList->setHorizontalHeaderLabels({u8("日付"), u8("開催"), u8("R"), u8("頭数"), u8("1着"), u8("3着内"),
                                         u8("単勝払戻"), u8("複勝払戻")});
    lowerLayout->addWidget(races);
    lowerLayout->addWidget(raceList);
    splitter->addWidget(lower);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    top->addWidget(splitter, 1);

    note = new QLabel;
    note->setObjectName(u"note"_s);
    note->setWordWrap(true);
    note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(note);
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
    connect(m_progressTimer, &QTimer::timeout, this, &StatsWindow::showProgress);
    connect(runButton, &QPushButton::clicked, this, &StatsWindow::start);
    connect(stopButton, &QPushButton::clicked, this, &StatsWindow::stop);
    connect(whereKey, &QComboBox::currentIndexChanged, this, &StatsWindow::fillWhereValues);
    connect(rate, &QComboBox::currentIndexChanged, this, &StatsWindow::showTable);
    connect(groups->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, [this] {
        QTimer::singleShot(0, this, &StatsWindow::showChart); // after the rows have moved
    });
    connect(groups, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (m_table.by.size() != 2) {
            showRacesOf(row);
            return;
        }
        // A pivot's cell: the row's label and the column's.
        const QTableWidgetItem* item = groups->item(row, column);
        if (column == 0 || !item || item->text().isEmpty())
            return;
        const QStringList key{groups->item(row, 0)->text(), m_table.columns.value(column - 1)};
        m_races = racesOf(m_facts, m_query, key, m_own);
        races->setText(key.join(u'×') + u8(" のレース (ダブルクリックで出馬表に)"));
        showRacesOf(-1);
    });
    connect(raceList, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        const int race = raceList->item(row, 0)->data(Qt::UserRole).toInt();
        const Race& r = m_facts.races[std::size_t(race)];
        Q_EMIT raceRequested(m_facts.days[std::size_t(r.day)].name, r.race);
    });
    rowKey->setCurrentIndex(int(Key::Jockey));
    // As large as it is worth, within the screen it opens on.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize room = screen ? screen->availableGeometry().size() - QSize(16, 48) : QSize(1280, 720);
    resize(QSize(1280, 820).boundedTo(room).expandedTo(minimumSizeHint()));
}

StatsWindow::~StatsWindow()
{
    if (m_thread) {
        disconnect(m_thread, nullptr, this, nullptr);
        m_run->stop = true;
        m_thread->wait();
    }
}

void StatsWindow::fillWhereValues()
{
    const QVariant key = whereKey->currentData();
    const QString chosen = whereValue->currentText();
    whereValue->clear();
    whereValue->setEnabled(key.isValid());
    if (!key.isValid())
        return;
    QStringList values = bandsOf(Key(key.toInt()));
    if (values.isEmpty() && !m_facts.runners.empty()) {
        // The names and values the runners have, by the key's order.
        const Column c = columnOf(m_facts, Key(key.toInt()), m_own);
        std::vector<int> byOrder(std::size_t(c.labels.size()));
        for (std::size_t i = 0; i < byOrder.size(); ++i)
            byOrder[i] = int(i);
        std::sort(byOrder.begin(), byOrder.end(), [&](int a, int b) { return c.order[std::size_t(a)] < c.order[std::size_t(b)]; });
        for (const int i : byOrder)
            values << c.labels[i];
    }
    whereValue->addItems(values);
    // A value chosen or typed before the list was filled again stays chosen.
    if (!chosen.isEmpty())
        whereValue->setCurrentText(chosen);
}

Query StatsWindow::query() const
{
    Query q;
    q.by = {Key(rowKey->currentData().toInt())};
    if (columnKey->currentData().isValid() && Key(columnKey->currentData().toInt()) != q.by[0])
        q.by.push_back(Key(columnKey->currentData().toInt()));
    if (period->isChecked()) {
        q.from = filters::dateKeyOf(from->date());
        q.to = filters::dateKeyOf(to->date());
    }
    q.course = course->currentData().toString();
    if (splitAt->isChecked())
        q.split = filters::dateKeyOf(split->date());
    q.minRunners = minRunners->value();
    return q;
}

bool StatsWindow::start()
{
    if (m_thread)
        return false;
    if (period->isChecked() && from->date() > to->date()) {
        status->setText(u8("期間の始めが終わりより後です"));
        return false;
    }
    m_run = std::make_shared<Run>();
    m_run->query = query();
    if (whereKey->currentData().isValid() && !whereValue->currentText().isEmpty())
        m_run->where.push_back({Key(whereKey->currentData().toInt()), whereValue->currentText()});
    m_thread = QThread::create([run = m_run] {
        LoadOptions options;
        options.onProgress = [&run](int done, int total) {
            run->done = done;
            run->total = total;
            return !run->stop;
        };
        run->result = load(run->facts, options);
        if (run->result != LoadResult::Loaded)
            return;
        own::Store store;
        store.setRoot(root::dir());
        QHash<QString, int> dayIndex;
        for (std::size_t d = 0; d < run->facts.days.size(); ++d)
            dayIndex.insert(run->facts.days[d].name, int(d));
        for (const own::MarkEntry& m : store.allMarks())
            if (const auto it = dayIndex.constFind(m.day); it != dayIndex.cend())
                run->own[{*it, m.race, m.uma}] = int(m.mark);
        for (const auto& [key, value] : run->where) {
            run->problem = checkValue(run->facts, key, value, run->own);
            if (!run->problem.isEmpty())
                return;
            run->query.where.push_back({key, {value}});
        }
        run->table = compute(run->facts, run->query, run->own);
    });
    m_thread->setParent(this);
    connect(m_thread, &QThread::finished, this, &StatsWindow::runEnded);
    runButton->setEnabled(false);
    stopButton->setEnabled(true);
    progress->setRange(0, 0);
    status->setText(u8("集計中…"));
    m_progressTimer->start();
    m_thread->start();
    return true;
}

void StatsWindow::stop()
{
    if (m_run)
        m_run->stop = true;
}

void StatsWindow::showProgress()
{
    const int total = m_run->total;
    if (total > 0 && m_run->done < total) {
        progress->setRange(0, total);
        progress->setValue(m_run->done);
    } else if (total > 0) {
        progress->setRange(0, 0); // every day read: the groups are being counted
    }
}

void StatsWindow::runEnded()
{
    m_progressTimer->stop();
    m_thread->wait();
    delete std::exchange(m_thread, nullptr);
    runButton->setEnabled(true);
    stopButton->setEnabled(false);
    progress->setRange(0, std::max(1, m_run->total.load()));
    progress->setValue(m_run->result == LoadResult::Loaded ? progress->maximum() : m_run->done.load());
    const std::shared_ptr<Run> run = std::exchange(m_run, nullptr);
    switch (run->result) {
    case LoadResult::Stopped: status->setText(u8("中止しました")); return;
    case LoadResult::NoReferenceFiles: {
        FileTable files;
        status->setText(openday::message(openday::openReferenceFiles(files)));
        files.closeAll();
        return;
    }
    case LoadResult::Loaded: break;
    }
    m_facts = std::move(run->facts);
    m_own = std::move(run->own);
    fillWhereValues();
    if (!run->problem.isEmpty()) {
        status->setText(u8("条件に合う出走馬がいません: %1＝%2").arg(keyTitle(run->where.front().first), run->where.front().second));
        return;
    }
    m_query = run->query;
    m_table = std::move(run->table);
    if (m_table.by.size() == 1 && isNameKey(m_table.by[0]))
        sortGroups(m_table.groups, u"runners"_s);
    status->setText(u"%1レース  %2頭%3"_s.arg(m_table.baseline.counts.races)
                        .arg(m_table.baseline.counts.runners)
                        .arg(m_facts.unplaced ? u8("  着順のない出走馬 %1頭は数えていません").arg(m_facts.unplaced) : QString()));
    m_races.clear();
    showRacesOf(-1);
    showTable();
    Q_EMIT finished();
}

void StatsWindow::showTable()
{
    const int r = rate->currentData().toInt();
    groups->setSortingEnabled(false);
    groups->clear();
    const Table& t = m_table;
    const auto labels = t.by.empty() ? std::array<QString, 2>{} : backtest::partLabels(m_query.split.value_or(0));
    if (t.by.size() == 2) {
        // The pivot: the chosen rate and the runners of each cell, shaded against the baseline.
        QHash<QString, const Group*> cells;
        for (const Group& g : t.groups)
            cells.insert(g.key[0] + u'\n' + g.key[1], &g);
        groups->setColumnCount(int(t.columns.size()) + 1);
        groups->setRowCount(int(t.rows.size()));
        groups->setHorizontalHeaderLabels(QStringList{keyTitle(t.by[0]) + u'×' + keyTitle(t.by[1])} << t.columns);
        const std::optional<double> base = rateOf(t.baseline, r);
        for (int row = 0; row < int(t.rows.size()); ++row) {
            auto* head = new Cell(t.rows[row], row);
            head->setTextAlignment(Qt::AlignVCenter | Qt::AlignLeft);
            groups->setItem(row, 0, head);
            for (int c = 0; c < int(t.columns.size()); ++c) {
                const Group* g = cells.value(t.rows[row] + u'\n' + t.columns[c]);
                const std::optional<double> v = g ? rateOf(g->figures, r) : std::nullopt;
                auto* item = new Cell(g ? u"%1 (%2)%3"_s.arg(percent(v)).arg(g->figures.counts.runners)
                                              .arg(g->outside ? u" *"_s : QString())
                                        : QString(),
                                      v.value_or(-1));
                item->setBackground(shadeOf(v, base));
                if (g)
                    item->setToolTip(u"%1  95%: %2"_s.arg(percent(v), interval(intervalOf(g->figures, r))));
                groups->setItem(row, c + 1, item);
            }
        }
    } else if (!t.by.empty()) {
        QStringList headings{keyTitle(t.by[0]), u8("頭数"), u8("1着")};
        for (int k = 0; k < RateCount; ++k)
            headings << u8(RateTitles[std::size_t(k)]) << u8("95%区間");
        headings << u8("Holm");
        const bool split = m_query.split.has_value();
        groups->setColumnCount(int(headings.size()));
        groups->setRowCount(int(t.groups.size()) * (split ? 3 : 1));
        groups->setHorizontalHeaderLabels(headings);
        int row = 0;
        const auto put = [&](const QString& label, double order, const Figures& f, const Group& g, bool outside) {
            auto* head = new Cell(label, order);
            head->setTextAlignment(Qt::AlignVCenter | Qt::AlignLeft);
            head->setData(KeyRole, g.key);
            groups->setItem(row, 0, head);
            groups->setItem(row, 1, new Cell(QString::number(f.counts.runners), f.counts.runners));
            groups->setItem(row, 2, new Cell(QString::number(f.counts.wins), f.counts.wins));
            for (int k = 0; k < RateCount; ++k) {
                const std::optional<double> v = rateOf(f, k);
                groups->setItem(row, 3 + 2 * k, new Cell(percent(v), v.value_or(-1)));
                const auto i = intervalOf(f, k);
                groups->setItem(row, 4 + 2 * k, new Cell(interval(i), i ? i->low : -1));
            }
            groups->setItem(row, 3 + 2 * RateCount, new Cell(outside ? u"*"_s : QString(), outside ? 1 : 0));
            ++row;
        };
        for (std::size_t i = 0; i < t.groups.size(); ++i) {
            const Group& g = t.groups[i];
            put(g.key[0], double(i), g.figures, g, g.outside);
            if (split)
                for (int p = 0; p < 2; ++p)
                    put(u"  " + labels[std::size_t(p)], double(i) + 0.1 * (p + 1), g.parts[std::size_t(p)], g, false);
        }
        // Sorting mixes a split's parts with other groups' rows, so it is offered without one.
        groups->setSortingEnabled(!split);
    }
    groups->resizeColumnsToContents();
    const Counts& b = t.baseline.counts;
    QString text = u8("全体  %1頭  勝率 %2 [%3]  連対率 %4  複勝率 %5  単回収率 %6 [%7]  複回収率 %8 [%9]")
                       .arg(b.runners)
                       .arg(percent(b.winRate()), interval(t.baseline.wins95), percent(b.top2Rate()),
                            percent(b.top3Rate()), percent(b.winReturnRate()), interval(t.baseline.winReturn95),
                            percent(b.placeReturnRate()), interval(t.baseline.placeReturn95));
    text += u8("\n%1頭未満の組 %2組 (%3頭) は表示していません。%4組のうち、偶然だけでも約%5組は全体の勝率の区間から外れます。"
               "外れた組 %6、Holm の補正の後も外れる組 %7 (*)。")
                .arg(t.minRunners)
                .arg(t.hiddenGroups)
                .arg(t.hiddenRunners)
                .arg(t.groups.size())
                .arg(t.expectedByChance, 0, 'f', 1)
                .arg(t.outsideUncorrected)
                .arg(t.outsideCorrected);
    note->setText(t.by.empty() ? QString() : text);
    showChart();
}

void StatsWindow::showChart()
{
    const int r = rate->currentData().toInt();
    chart->setVisible(m_table.by.size() < 2);
    QStringList labels, runners;
    QList<qreal> values;
    std::vector<backtest::RateIntervals> intervals;
    double top = 0;
    if (m_table.by.size() == 1) {
        // The groups in the table's order, parts of a split left out.
        QHash<QString, const Group*> byLabel;
        for (const Group& g : m_table.groups)
            byLabel.insert(g.key[0], &g);
        for (int row = 0; row < groups->rowCount() && labels.size() < ChartBars; ++row) {
            const QTableWidgetItem* head = groups->item(row, 0);
            const Group* g = head ? byLabel.value(head->text()) : nullptr;
            if (!g)
                continue;
            const std::optional<double> v = rateOf(g->figures, r);
            const auto i = intervalOf(g->figures, r);
            labels << g->key[0];
            runners << QString::number(g->figures.counts.runners);
            values << 100 * v.value_or(0);
            intervals.push_back({i, std::nullopt});
            top = std::max(top, 100 * (i ? i->high : v.value_or(0)));
        }
    }
    const std::optional<double> base = rateOf(m_table.baseline, r);
    top = std::max(top, 100 * base.value_or(0));
    m_whiskers->setIntervals(std::move(intervals));
    QBarSet* set = bars->barSets().front();
    set->setLabel(u8(RateTitles[std::size_t(r)]));
    set->remove(0, set->count());
    set->append(values);
    // The sample under each group's name while there is room for it: a rate means little without it.
    if (labels.size() <= 12)
        for (qsizetype i = 0; i < labels.size(); ++i)
            labels[i] += u"<br>" + runners[i] + u8("頭");
    auto* axis = static_cast<QBarCategoryAxis*>(chart->chart()->axes(Qt::Horizontal, bars).front());
    axis->setCategories(labels);
    // Many groups: each name upright under its bar, whole.
    axis->setLabelsAngle(labels.size() <= 12 ? 0 : -90);
    axis->setTruncateLabels(labels.size() <= 12);
    auto* value = static_cast<QValueAxis*>(chart->chart()->axes(Qt::Vertical).front());
    value->setRange(0, std::max(1.0, std::ceil(top / 10) * 10));
    baseline->setName(u8("全体 ") + percent(base));
    baseline->replace(QList<QPointF>{{0, 100 * base.value_or(0)}, {1, 100 * base.value_or(0)}});
    chart->chart()->setTitle(m_table.by.empty() ? QString()
                                                : keyTitle(m_table.by[0]) + u8("別の") + u8(RateTitles[std::size_t(r)])
                                                      + u8("（ひげ: 95%区間、破線: 全体）"));
}

void StatsWindow::showRacesOf(int row)
{
    if (row >= 0) {
        const QTableWidgetItem* head = groups->item(row, 0);
        if (!head || m_table.by.size() != 1)
            return;
        const QStringList key = head->data(KeyRole).toStringList();
        m_races = racesOf(m_facts, m_query, key, m_own);
        races->setText(keyTitle(m_table.by[0]) + u8(" ") + key.join(u'×') + u8(" のレース (ダブルクリックで出馬表に)"));
    }
    raceList->setSortingEnabled(false);
    raceList->setRowCount(int(m_races.size()));
    for (int i = 0; i < int(m_races.size()); ++i) {
        const GroupRace& g = m_races[std::size_t(i)];
        const Race& race = m_facts.races[std::size_t(g.race)];
        const QDate date = race.date ? QDate(race.date / 10000, race.date / 100 % 100, race.date % 100) : QDate();
        auto* first = new Cell(date.isValid() ? date.toString(u"yyyy/MM/dd"_s) : QString(), race.date);
        first->setData(Qt::UserRole, g.race); // the race in the facts; the date still sorts, races are in date order
        first->setTextAlignment(Qt::AlignVCenter | Qt::AlignLeft);
        raceList->setItem(i, 0, first);
        auto* day = new QTableWidgetItem(m_facts.days[std::size_t(race.day)].name.section(u'.', 0, 0));
        raceList->setItem(i, 1, day);
        raceList->setItem(i, 2, new Cell(QString::number(race.race), race.race));
        raceList->setItem(i, 3, new Cell(QString::number(g.counts.runners), g.counts.runners));
        raceList->setItem(i, 4, new Cell(QString::number(g.counts.wins), g.counts.wins));
        raceList->setItem(i, 5, new Cell(QString::number(g.counts.top3), g.counts.top3));
        raceList->setItem(i, 6, new Cell(QString::number(g.counts.winReturn), double(g.counts.winReturn)));
        raceList->setItem(i, 7, new Cell(QString::number(g.counts.placeReturn), double(g.counts.placeReturn)));
    }
    raceList->resizeColumnsToContents();
}

} // namespace ts::stats
