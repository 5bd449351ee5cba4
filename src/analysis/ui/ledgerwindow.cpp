#include "analysis/ui/ledgerwindow.h"

#include "analysis/ui/filterparts.h"
#include "datastore/racecourse.h"
#include "platform/datatree.h"
#include "platform/text.h"
#include "platform/ui/fonts.h"
#include "platform/ui/messages.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QTableWidget>
#include <QValueAxis>
#include <QVBoxLayout>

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

QString yenText(qint64 v) { return yen(QString::number(v)); }

QStringList totalsCells(const Totals& t)
{
    return {QString::number(t.bets), QString::number(t.hits), yenText(t.stake), yenText(t.payout),
            returnText(t),           return95Text(t),         yenText(t.profit()),     QString::number(t.open)};
}

constexpr std::array<std::pair<By, const char*>, 4> ByTitles = {
    {{By::Month, "月別"}, {By::Year, "年別"}, {By::Course, "競馬場別"}, {By::Ticket, "券種別"}}};

} // namespace

LedgerWindow::LedgerWindow(own::Store& store, QWidget* parent) : QWidget(parent, Qt::Window), m_store(store)
{
    setObjectName(u"LedgerWindow"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"収支"_s);
    setFont(textFont());

    period = new QCheckBox(u"期間"_s);
    period->setObjectName(u"period"_s);
    from = new QDateEdit(QDate(1996, 1, 1));
    from->setObjectName(u"from"_s);
    to = new QDateEdit(QDate::currentDate());
    to->setObjectName(u"to"_s);
    for (QDateEdit* d : {from, to}) {
        d->setDisplayFormat(u"yyyy/MM/dd"_s);
        d->setCalendarPopup(true);
        d->setEnabled(false);
    }
    connect(period, &QCheckBox::toggled, from, &QWidget::setEnabled);
    connect(period, &QCheckBox::toggled, to, &QWidget::setEnabled);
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
    connect(csvButton, &QPushButton::clicked, this, &LedgerWindow::chooseCsvFile);

    auto* filters = new QHBoxLayout;
    filters->addWidget(period);
    filters->addWidget(from);
    filters->addWidget(new QLabel(u"～"_s));
    filters->addWidget(to);
    for (const auto& [label, box] : {std::pair{"競馬場", course}, std::pair{"券種", ticket}, std::pair{"自分の印", mark}}) {
        filters->addSpacing(8);
        filters->addWidget(new QLabel(u8(label)));
        filters->addWidget(box);
    }
    filters->addStretch();
    filters->addWidget(csvButton);

    bets = newTable(u"bets"_s, {u"日付"_s, u"開催日"_s, u"R"_s, u"券種"_s, u"買い目"_s, u"自分の印"_s, u"金額"_s,
                                u"結果"_s, u"払戻"_s});
    totals = new QLabel;
    totals->setObjectName(u"totals"_s);

    groupBy = new QComboBox;
    groupBy->setObjectName(u"groupBy"_s);
    for (const auto& [by, title] : ByTitles)
        groupBy->addItem(u8(title), int(by));
    groups = newTable(u"groups"_s,
                      {u"区分"_s, u"点数"_s, u"的中"_s, u"投資"_s, u"払戻"_s, u"回収率"_s, u"95%区間"_s, u"収支"_s, u"未確定"_s});
    connect(groupBy, &QComboBox::currentIndexChanged, this, &LedgerWindow::fillGroups);

    auto* chart = new QChart;
    chart->setTitle(u"収支の推移"_s);
    chart->setTitleFont(textFont());
    chart->legend()->hide();
    profitLine = new QLineSeries;
    profitLine->setName(u"収支"_s);
    chart->addSeries(profitLine);
    auto* x = new QValueAxis;
    x->setTitleText(u"確定した馬券"_s);
    x->setLabelFormat(u"%d"_s);
    auto* y = new QValueAxis;
    y->setTitleText(u"円"_s);
    y->setLabelFormat(u"%d"_s);
    for (QValueAxis* a : {x, y}) {
        a->setLabelsFont(smallFont());
        a->setTitleFont(smallFont());
    }
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    profitLine->attachAxis(x);
    profitLine->attachAxis(y);
    profit = new QChartView(chart);
    profit->setObjectName(u"profit"_s);
    profit->setRenderHint(QPainter::Antialiasing);
    profit->setMinimumSize(420, 260);

    auto* grid = new QGridLayout;
    auto* groupSide = new QVBoxLayout;
    groupSide->addWidget(groupBy, 0, Qt::AlignLeft);
    groupSide->addWidget(groups);
    grid->addLayout(groupSide, 0, 0);
    grid->addWidget(profit, 0, 1);
    grid->setColumnStretch(0, 3); // the groups' nine columns, intervals among them, before the chart
    grid->setColumnStretch(1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(bets, 3);
    layout->addWidget(totals);
    layout->addLayout(grid, 2);

    for (QComboBox* box : {course, ticket, mark})
        connect(box, &QComboBox::currentIndexChanged, this, &LedgerWindow::fillBets);
    connect(period, &QCheckBox::toggled, this, &LedgerWindow::fillBets);
    connect(from, &QDateEdit::dateChanged, this, &LedgerWindow::fillBets);
    connect(to, &QDateEdit::dateChanged, this, &LedgerWindow::fillBets);
    resize(1000, 700);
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
               {dateText(e.date), e.bet.day, QString::number(e.bet.race), own::ticketText(e.bet.ticket), e.bet.numbers,
                marks.join(u' '), yenText(e.bet.stake),
                !e.result.settled ? u"未確定"_s : e.result.hit ? u"的中"_s : u"外れ"_s,
                e.result.settled ? yenText(e.result.payout) : QString()},
               6);
    }
    bets->resizeColumnsToContents();
    const Totals t = ledger::totals(m_shown);
    totals->setText(u"点数 %1  的中 %2  投資 %3  払戻 %4  回収率 %5 (95%区間 %6)  収支 %7  未確定 %8"_s.arg(t.bets)
                        .arg(t.hits)
                        .arg(yenText(t.stake), yenText(t.payout), returnText(t), return95Text(t), yenText(t.profit()))
                        .arg(t.open));
    fillGroups();
    fillChart();
}

void LedgerWindow::fillGroups()
{
    const std::vector<Group> g = ledger::groups(m_shown, By(groupBy->currentData().toInt()));
    groups->setRowCount(int(g.size()) + 1);
    for (int i = 0; i < int(g.size()); ++i)
        setRow(groups, i, QStringList{g[std::size_t(i)].label} + totalsCells(g[std::size_t(i)].totals), 1);
    setRow(groups, int(g.size()), QStringList{u"合計"_s} + totalsCells(ledger::totals(m_shown)), 1);
    groups->resizeColumnsToContents();
}

void LedgerWindow::fillChart()
{
    QList<QPointF> points{{0, 0}};
    qint64 low = 0, high = 0;
    for (const auto& [date, sum] : runningProfit(m_shown)) {
        points.append(QPointF(double(points.size()), double(sum)));
        low = std::min(low, sum);
        high = std::max(high, sum);
    }
    profitLine->replace(points);
    QChart* chart = profit->chart();
    auto* x = qobject_cast<QValueAxis*>(chart->axes(Qt::Horizontal).value(0));
    auto* y = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
    x->setRange(0, std::max<qsizetype>(1, points.size() - 1));
    const double margin = std::max<double>(100, double(high - low) / 10);
    y->setRange(double(low) - margin, double(high) + margin);
    y->applyNiceNumbers();
}

bool LedgerWindow::exportCsv(const QString& path)
{
    if (!fs::writeAtomically(path, (csvLines(m_shown).join(u'\n') + u'\n').toUtf8())) {
        ui::warn(this, u"CSV を書き込めませんでした。\n("_s + path + u')');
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
