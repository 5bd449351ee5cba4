#include "analysis/ui/ledgerwindow.h"

#include "analysis/ui/filterparts.h"
#include "datastore/racecourse.h"
#include "platform/csvwriter.h"
#include "platform/datatree.h"
#include "platform/text.h"
#include "platform/ui/fonts.h"
#include "platform/ui/help.h"
#include "platform/ui/messages.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeAxis>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QValueAxis>
#include <QVBoxLayout>

#include <tuple>

using namespace Qt::StringLiterals;

namespace ts::ledger {

namespace {

QFont textFont() { return ui::font(ui::Gothic, 10.5); }
QFont smallFont() { return ui::font(ui::Gothic, 9); }

QTableWidget* newTable(const QString& name, const QStringList& headings)
{
    auto* t = new QTableWidget(0, int(headings.size()));
    t->setObjectName(name);
    t->setHorizontalHeaderLabels(headings);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setTabKeyNavigation(false);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setFont(textFont());
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
    return t;
}

void setRow(QTableWidget* t, int row, const QStringList& cells, int leftColumns)
{
    for (int c = 0; c < int(cells.size()); ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        item->setTextAlignment(Qt::AlignVCenter | (c < leftColumns ? Qt::AlignLeft : Qt::AlignRight));
        t->setItem(row, c, item);
    }
}

QLabel* hint(const QString& name)
{
    auto* l = new QLabel;
    l->setObjectName(name);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setMargin(24);
    return l;
}

// The groups' columns after 区分; 95%区間 is the one a reason can stand for.
constexpr int IntervalColumn = 6;

QStringList totalsCells(const Totals& t)
{
    return {QString::number(t.bets), QString::number(t.hits), yenGrouped(t.stake), yenGrouped(t.payout),
            returnText(t),           return95Text(t),         yenGrouped(t.profit()), QString::number(t.open)};
}

constexpr std::array<std::pair<By, const char*>, 9> ByTitles = {{{By::Month, "月別"},
                                                                  {By::Year, "年別"},
                                                                  {By::Course, "競馬場別"},
                                                                  {By::Ticket, "券種別"},
                                                                  {By::Mark, "自分の印別"},
                                                                  {By::Surface, "芝・ダート別"},
                                                                  {By::Distance, "距離別"},
                                                                  {By::Class, "クラス別"},
                                                                  {By::Jockey, "騎手別"}}};

qint64 msOf(const QDate& d) { return QDateTime(d, QTime(0, 0)).toMSecsSinceEpoch(); }
QDate dateOf(int yyyymmdd) { return QDate(yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100); }

// A month's profit as a bar from its 3rd day to three days before its end, drawn as the outline
// that its area series fills down to 0.
void addBar(QLineSeries* upper, QLineSeries* lower, int yyyymm, qint64 profit)
{
    const QDate first(yyyymm / 100, yyyymm % 100, 1);
    const qreal left = qreal(msOf(first.addDays(2))), right = qreal(msOf(first.addMonths(1).addDays(-3)));
    upper->append({{left, 0}, {left, qreal(profit)}, {right, qreal(profit)}, {right, 0}});
    lower->append({{left, 0}, {right, 0}});
}

QAreaSeries* newBars(const QString& name, const QColor& colour)
{
    auto* bars = new QAreaSeries;
    // The area does not own its outlines: they go with it as its children.
    bars->setUpperSeries(new QLineSeries(bars));
    bars->setLowerSeries(new QLineSeries(bars));
    bars->setName(name);
    bars->setPen(Qt::NoPen);
    bars->setBrush(colour);
    return bars;
}

} // namespace

LedgerWindow::LedgerWindow(own::Store& store, QWidget* parent) : QWidget(parent, Qt::Window), m_store(store)
{
    setObjectName(u"LedgerWindow"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"収支 (ﾀｰﾌｽｷｬﾝ Ver.1.5)"_s);
    setFont(textFont());

    const filters::Period p = filters::periodFilter();
    std::tie(period, from, to) = std::tie(p.box, p.from, p.to);
    course = filters::allCombo(u"course"_s);
    for (const Racecourse& r : racecourses())
        course->addItem(u8(r.name));
    ticket = filters::allCombo(u"ticket"_s);
    for (int t = 0; t < own::TicketCount; ++t)
        ticket->addItem(own::ticketText(own::Ticket(t)), t);
    mark = filters::allCombo(u"mark"_s);
    for (int m = 1; m < own::MarkCount; ++m)
        mark->addItem(own::markText(own::Mark(m)), m);
    mark->addItem(u"無印"_s, int(own::Mark::None));
    csvButton = new QPushButton(u"CSV 出力…"_s);
    csvButton->setObjectName(u"csvButton"_s);
    csvButton->setAutoDefault(false);
    csvButton->setToolTip(u"表示中の馬券を表計算ソフト向けの CSV (UTF-8、BOM 付き) に書き出します"_s);
    connect(csvButton, &QPushButton::clicked, this, &LedgerWindow::chooseCsvFile);
    helpButton = ui::helpButton(this, [this] { Q_EMIT helpRequested(); });

    auto* filters = new QHBoxLayout;
    filters::addPeriod(filters, p);
    for (const auto& [label, box] : {std::pair{"競馬場", course}, std::pair{"券種", ticket}, std::pair{"自分の印", mark}}) {
        filters->addSpacing(8);
        filters->addWidget(new QLabel(u8(label)));
        filters->addWidget(box);
    }
    filters->addStretch();
    filters->addWidget(csvButton);
    filters->addWidget(helpButton);

    bets = newTable(u"bets"_s,
                    {u"開催日"_s, u"R"_s, u"券種"_s, u"買い目"_s, u"自分の印"_s, u"金額"_s, u"結果"_s, u"払戻"_s});
    betsHint = hint(u"betsHint"_s);
    betsArea = new QStackedWidget;
    betsArea->addWidget(bets);
    betsArea->addWidget(betsHint);
    totals = new QLabel;
    totals->setObjectName(u"totals"_s);
    totals->setWordWrap(true);

    groupBy = new QComboBox;
    groupBy->setObjectName(u"groupBy"_s);
    for (const auto& [by, title] : ByTitles)
        groupBy->addItem(u8(title), int(by));
    groups = newTable(u"groups"_s,
                      {u"区分"_s, u"点数"_s, u"的中"_s, u"投資"_s, u"払戻"_s, u"回収率"_s, u"95%区間"_s, u"収支"_s, u"未確定"_s});
    connect(groupBy, &QComboBox::currentIndexChanged, this, &LedgerWindow::fillGroups);

    auto* chart = new QChart;
    chart->setTitle(u"収支の推移（日ごとの累計と月ごとの収支）"_s);
    chart->setTitleFont(textFont());
    gainBars = newBars(u"プラスの月"_s, QColor(120, 190, 120, 150));
    lossBars = newBars(u"マイナスの月"_s, QColor(220, 110, 110, 150));
    profitLine = new QLineSeries;
    profitLine->setName(u"累計"_s);
    for (QAbstractSeries* series : std::initializer_list<QAbstractSeries*>{gainBars, lossBars, profitLine})
        chart->addSeries(series);
    auto* x = new QDateTimeAxis;
    x->setFormat(u"yyyy/MM"_s);
    auto* y = new QValueAxis;
    y->setTitleText(u"円"_s);
    y->setLabelFormat(u"%d"_s);
    for (QAbstractAxis* a : std::initializer_list<QAbstractAxis*>{x, y}) {
        a->setLabelsFont(smallFont());
        a->setTitleFont(smallFont());
    }
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QAbstractSeries* series : chart->series()) {
        series->attachAxis(x);
        series->attachAxis(y);
    }
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setFont(smallFont());
    profit = new QChartView(chart);
    profit->setObjectName(u"profit"_s);
    profit->setRenderHint(QPainter::Antialiasing);
    profit->setMinimumSize(420, 260);
    chartHint = hint(u"chartHint"_s);
    chartHint->setText(u"確定した馬券がまだありません。成績が整理されると、日ごとの収支の累計と月ごとの収支をここに描きます。"_s);
    chartArea = new QStackedWidget;
    chartArea->addWidget(profit);
    chartArea->addWidget(chartHint);

    auto* grid = new QGridLayout;
    auto* groupSide = new QVBoxLayout;
    auto* chooser = new QHBoxLayout;
    chooser->addWidget(new QLabel(u"集計"_s));
    chooser->addWidget(groupBy);
    chooser->addStretch();
    groupSide->addLayout(chooser);
    groupSide->addWidget(groups);
    grid->addLayout(groupSide, 0, 0);
    grid->addWidget(chartArea, 0, 1);
    grid->setColumnStretch(0, 3); // the groups' nine columns, intervals among them, before the chart
    grid->setColumnStretch(1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(betsArea, 3);
    layout->addWidget(totals);
    layout->addLayout(grid, 2);

    for (QComboBox* box : {course, ticket, mark})
        connect(box, &QComboBox::currentIndexChanged, this, &LedgerWindow::fillBets);
    connect(period, &QCheckBox::toggled, this, &LedgerWindow::fillBets);
    connect(from, &QDateEdit::dateChanged, this, &LedgerWindow::fillBets);
    connect(to, &QDateEdit::dateChanged, this, &LedgerWindow::fillBets);
    // As large as it is worth, within the screen it opens on.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize room = screen ? screen->availableGeometry().size() - QSize(16, 48) : QSize(1000, 700);
    resize(QSize(1000, 700).boundedTo(room).expandedTo(minimumSizeHint()));
    refresh();
}

Filter LedgerWindow::filter() const
{
    Filter f;
    if (period->isChecked()) {
        f.from = filters::dateKeyOf(from->date());
        f.to = filters::dateKeyOf(to->date());
    }
    if (course->currentIndex() > 0)
        f.course = course->currentText();
    if (ticket->currentIndex() > 0)
        f.ticket = own::Ticket(ticket->currentData().toInt());
    if (mark->currentIndex() > 0)
        f.mark = own::Mark(mark->currentData().toInt());
    return f;
}

void LedgerWindow::refresh()
{
    m_all = entries(m_store);
    if (!m_store.error().isEmpty())
        ui::warn(this, m_store.error());
    fillBets();
}

void LedgerWindow::fillBets()
{
    m_shown = filtered(m_all, filter());
    bets->setRowCount(int(m_shown.size()));
    for (int i = 0; i < int(m_shown.size()); ++i) {
        const Entry& e = m_shown[std::size_t(i)];
        QStringList marks;
        for (own::Mark m : e.marks)
            marks << (m == own::Mark::None ? u"－"_s : own::markText(m));
        setRow(bets, i,
               {dayText(e), QString::number(e.bet.race), own::ticketText(e.bet.ticket), e.bet.numbers, marks.join(u' '),
                yenGrouped(e.bet.stake), !e.result.settled ? u"未確定"_s : e.result.hit ? u"的中"_s : u"外れ"_s,
                e.result.settled ? yenGrouped(e.result.payout) : QString()},
               5);
    }
    bets->resizeColumnsToContents();
    betsHint->setText(m_all.empty()
                          ? u"まだ馬券の記録がありません。出馬表画面の 表示(O) → 自分の印・メモ・馬券…（Ctrl+M）で"
                            u"馬券を記録すると、ここに成績で精算して並びます。"_s
                          : u"条件に合う馬券がありません。上の期間・競馬場・券種・自分の印を変えてください。"_s);
    betsArea->setCurrentWidget(m_shown.empty() ? static_cast<QWidget*>(betsHint) : bets);

    const Totals t = ledger::totals(m_shown);
    const QString reason = noIntervalReason(t);
    totals->setText(u"点数 %1  的中 %2  投資 %3  払戻 %4  回収率 %5 (95%区間 %6)  収支 %7  未確定 %8"_s.arg(t.bets)
                        .arg(t.hits)
                        .arg(yenGrouped(t.stake), yenGrouped(t.payout), returnText(t),
                             reason.isEmpty() ? return95Text(t) : u"なし: "_s + reason, yenGrouped(t.profit()))
                        .arg(t.open));
    fillGroups();
    fillChart();
}

void LedgerWindow::fillGroups()
{
    const std::vector<Group> g = ledger::groups(m_shown, By(groupBy->currentData().toInt()));
    groups->setRowCount(int(g.size()) + 1);
    auto fill = [this](int row, const QString& label, const Totals& t) {
        setRow(groups, row, QStringList{label} + totalsCells(t), 1);
        groups->item(row, IntervalColumn)->setToolTip(noIntervalReason(t));
    };
    for (int i = 0; i < int(g.size()); ++i)
        fill(i, g[std::size_t(i)].label, g[std::size_t(i)].totals);
    fill(int(g.size()), u"合計"_s, ledger::totals(m_shown));
    groups->resizeColumnsToContents();
}

void LedgerWindow::fillChart()
{
    const std::vector<std::pair<int, qint64>> running = runningProfit(m_shown);
    chartArea->setCurrentWidget(running.empty() ? static_cast<QWidget*>(chartHint) : profit);
    QList<QPointF> line;
    qint64 low = 0, high = 0;
    for (const auto& [date, sum] : running) {
        const qreal x = qreal(msOf(dateOf(date)));
        if (line.isEmpty())
            line.append({qreal(msOf(dateOf(date).addDays(-1))), 0}); // from nothing, the day before
        if (line.back().x() == x)
            line.back().setY(qreal(sum)); // one point a day: its last bet
        else
            line.append({x, qreal(sum)});
        low = std::min(low, sum);
        high = std::max(high, sum);
    }
    profitLine->replace(line);
    for (QAreaSeries* bars : {gainBars, lossBars}) {
        bars->upperSeries()->clear();
        bars->lowerSeries()->clear();
    }
    const std::vector<std::pair<int, qint64>> months = monthlyProfit(m_shown);
    for (const auto& [month, sum] : months) {
        QAreaSeries* bars = sum >= 0 ? gainBars : lossBars;
        addBar(bars->upperSeries(), bars->lowerSeries(), month, sum);
        low = std::min(low, sum);
        high = std::max(high, sum);
    }
    if (running.empty())
        return;
    QChart* chart = profit->chart();
    auto* x = qobject_cast<QDateTimeAxis*>(chart->axes(Qt::Horizontal).value(0));
    auto* y = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
    const QDate first(months.front().first / 100, months.front().first % 100, 1);
    const QDate last = QDate(months.back().first / 100, months.back().first % 100, 1).addMonths(1);
    x->setRange(QDateTime(first, QTime(0, 0)), QDateTime(last, QTime(0, 0)));
    x->setTickCount(int(std::clamp<qint64>(first.daysTo(last) / 30 + 1, 2, 7)));
    const double margin = std::max<double>(100, double(high - low) / 10);
    y->setRange(double(low) - margin, double(high) + margin);
    y->applyNiceNumbers();
}

bool LedgerWindow::exportCsv(const QString& path)
{
    QString why;
    if (!fs::writeAtomically(path, csv::spreadsheetBytes(spreadsheetRows(m_shown)), &why)) {
        ui::warn(this, u"CSV を書き込めませんでした。\n(%1: %2)"_s.arg(path, why));
        return false;
    }
    return true;
}

void LedgerWindow::chooseCsvFile()
{
    const QString path = QFileDialog::getSaveFileName(this, u"CSV 出力"_s, root::dir() + u"収支.csv"_s,
                                                      u"CSV (*.csv)"_s);
    if (!path.isEmpty())
        exportCsv(path);
}

} // namespace ts::ledger
