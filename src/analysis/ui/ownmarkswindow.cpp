#include "analysis/ui/ownmarkswindow.h"

#include "analysis/ledger.h"
#include "platform/text.h"
#include "platform/ui/fonts.h"
#include "platform/ui/messages.h"

#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ts::ownmarks {

namespace {

QFont textFont() { return ui::font(ui::Gothic, 10.5); }

const std::array<const char*, OwnMarksWindow::ColumnCount> Headings = {"馬番", "馬名", "予想", "自分の印", "メモ", "記入日"};
const std::array<const char*, 5> BetHeadings = {"券種", "買い目", "金額", "結果", "払戻"};

QTableWidgetItem* fixedItem(const QString& text, Qt::Alignment align = Qt::AlignVCenter | Qt::AlignLeft)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setTextAlignment(align);
    return item;
}

QTableWidget* newTable(const QString& name, const QStringList& headings)
{
    auto* t = new QTableWidget(0, int(headings.size()));
    t->setObjectName(name);
    t->setHorizontalHeaderLabels(headings);
    t->setFont(textFont());
    t->verticalHeader()->hide();
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 8);
    return t;
}

} // namespace

OwnMarksWindow::OwnMarksWindow(own::Store& store, QWidget* parent) : QWidget(parent, Qt::Window), m_store(store)
{
    setObjectName(u"OwnMarksWindow"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"自分の印・メモ・馬券"_s);
    setFont(textFont());

    heading = new QLabel;
    heading->setObjectName(u"heading"_s);

    QStringList headings;
    for (const char* h : Headings)
        headings << u8(h);
    runners = newTable(u"runners"_s, headings);
    runners->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed);
    runners->horizontalHeader()->setSectionResizeMode(NoteColumn, QHeaderView::Stretch);
    connect(runners, &QTableWidget::itemChanged, this, &OwnMarksWindow::noteEdited);

    QStringList betHeadings;
    for (const char* h : BetHeadings)
        betHeadings << u8(h);
    bets = newTable(u"bets"_s, betHeadings);
    bets->setEditTriggers(QAbstractItemView::NoEditTriggers);
    betTotals = new QLabel;
    betTotals->setObjectName(u"betTotals"_s);

    ticket = new QComboBox;
    ticket->setObjectName(u"ticket"_s);
    for (int t = 0; t < own::TicketCount; ++t)
        ticket->addItem(own::ticketText(own::Ticket(t)));
    numbers = new QLineEdit;
    numbers->setObjectName(u"numbers"_s);
    numbers->setPlaceholderText(u"4 / 2-6"_s);
    numbers->setMaximumWidth(90);
    stake = new QSpinBox;
    stake->setObjectName(u"stake"_s);
    stake->setRange(100, 1'000'000);
    stake->setSingleStep(100);
    stake->setValue(100);
    stake->setSuffix(u" 円"_s);
    addButton = new QPushButton(u"記録"_s);
    addButton->setObjectName(u"addButton"_s);
    fromTickets = new QPushButton(u"推奨馬券から"_s);
    fromTickets->setObjectName(u"fromTickets"_s);
    removeButton = new QPushButton(u"削除"_s);
    removeButton->setObjectName(u"removeButton"_s);
    for (QPushButton* b : {addButton, fromTickets, removeButton})
        b->setAutoDefault(false);
    connect(addButton, &QPushButton::clicked, this, &OwnMarksWindow::addBet);
    connect(numbers, &QLineEdit::returnPressed, this, &OwnMarksWindow::addBet);
    connect(fromTickets, &QPushButton::clicked, this, &OwnMarksWindow::addRecommended);
    connect(removeButton, &QPushButton::clicked, this, &OwnMarksWindow::removeBet);

    auto* entry = new QHBoxLayout;
    entry->addWidget(ticket);
    entry->addWidget(numbers);
    entry->addWidget(stake);
    entry->addWidget(addButton);
    entry->addWidget(fromTickets);
    entry->addStretch();
    entry->addWidget(removeButton);
    auto* betBox = new QGroupBox(u"このレースの馬券"_s);
    auto* betLayout = new QVBoxLayout(betBox);
    betLayout->addWidget(bets);
    betLayout->addWidget(betTotals);
    betLayout->addLayout(entry);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(runners, 1);
    layout->addWidget(betBox, 1);
    resize(720, 640);
    showRace({});
}

void OwnMarksWindow::showRace(const RaceView& race)
{
    m_race = race.runners > 0 ? std::optional(race) : std::nullopt;
    heading->setText(m_race ? m_race->caption + u"  ("_s + m_race->day + u')' : u"出馬表でレースを選んでください"_s);
    for (QWidget* w : std::initializer_list<QWidget*>{ticket, numbers, stake, addButton, fromTickets, removeButton})
        w->setEnabled(m_race.has_value());
    refresh();
}

void OwnMarksWindow::refresh()
{
    fillRunners();
    fillBets();
}

void OwnMarksWindow::selectRunner(int runner)
{
    if (m_race && runner >= 1 && runner <= m_race->runners)
        runners->selectRow(runner - 1);
}

void OwnMarksWindow::fillRunners()
{
    m_filling = true;
    const int selected = runners->currentRow();
    runners->setRowCount(m_race ? m_race->runners : 0);
    if (m_race) {
        const std::map<int, own::Mark> marks = m_store.marks(m_race->day, m_race->race);
        for (int n = 1; n <= m_race->runners; ++n) {
            const RunnerView& r = m_race->at(n);
            const int row = n - 1;
            runners->setItem(row, UmaColumn, fixedItem(QString::number(n), Qt::AlignCenter));
            runners->setItem(row, NameColumn, fixedItem(own::horseOf(r.bamei, r.bornYear).name));
            runners->setItem(row, ProgramColumn, fixedItem(m_race->prediction.mark[std::size_t(n)], Qt::AlignCenter));

            // Row n always holds runner n: its box is made once and only set afterwards.
            auto* mark = qobject_cast<QComboBox*>(runners->cellWidget(row, OwnColumn));
            if (!mark) {
                mark = new QComboBox;
                mark->setObjectName(u"OwnMark"_s + QString::number(n));
                for (int m = 0; m < own::MarkCount; ++m)
                    mark->addItem(m == 0 ? u"－"_s : own::markText(own::Mark(m)));
                connect(mark, &QComboBox::activated, this, [this, n](int index) { markChosen(n, index); });
                runners->setCellWidget(row, OwnColumn, mark);
            }
            const auto it = marks.find(n);
            mark->setCurrentIndex(it == marks.end() ? 0 : int(it->second));

            const std::vector<own::Note> notes = m_store.notes(own::horseOf(r.bamei, r.bornYear));
            auto* note = new QTableWidgetItem(notes.empty() ? QString() : notes.front().text);
            note->setFlags(r.bornYear ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                      : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            // The older notes of the horse, with their dates, when there are any.
            QStringList older;
            for (std::size_t i = 1; i < notes.size(); ++i)
                older << notes[i].written.toString(Qt::ISODate) + u"  "_s + notes[i].text;
            note->setToolTip(older.join(u'\n'));
            runners->setItem(row, NoteColumn, note);
            runners->setItem(row, WrittenColumn,
                             fixedItem(notes.empty() ? QString() : notes.front().written.toString(Qt::ISODate)));
        }
    }
    runners->resizeColumnToContents(NameColumn);
    runners->resizeColumnToContents(WrittenColumn);
    if (selected >= 0 && selected < runners->rowCount())
        runners->selectRow(selected);
    m_filling = false;
    if (!m_store.error().isEmpty())
        ui::warn(this, m_store.error());
}

void OwnMarksWindow::fillBets()
{
    m_bets = m_race ? m_store.bets(m_race->day, m_race->race) : std::vector<own::Bet>{};
    bets->setRowCount(int(m_bets.size()));
    const std::optional<results::Payouts> paid = m_race ? ledger::payoutsOf(m_race->day, m_race->race) : std::nullopt;
    qint64 stake = 0, payout = 0;
    int open = 0;
    for (int i = 0; i < int(m_bets.size()); ++i) {
        const own::Bet& b = m_bets[std::size_t(i)];
        const ledger::Settlement s = ledger::settle(b, paid);
        stake += b.stake;
        payout += s.payout;
        open += s.settled ? 0 : 1;
        bets->setItem(i, 0, fixedItem(own::ticketText(b.ticket)));
        bets->setItem(i, 1, fixedItem(b.numbers));
        bets->setItem(i, 2, fixedItem(yen(QString::number(b.stake)), Qt::AlignVCenter | Qt::AlignRight));
        bets->setItem(i, 3, fixedItem(!s.settled ? u"未確定"_s : s.hit ? u"的中"_s : u"外れ"_s, Qt::AlignCenter));
        bets->setItem(i, 4, fixedItem(s.settled ? yen(QString::number(s.payout)) : QString(),
                                      Qt::AlignVCenter | Qt::AlignRight));
    }
    bets->resizeColumnsToContents();
    betTotals->setText(m_bets.empty() ? QString()
                       : open          ? u"%1点  投資 %2  未確定"_s.arg(m_bets.size()).arg(yen(QString::number(stake)))
                                       : u"%1点  投資 %2  払戻 %3  収支 %4"_s.arg(m_bets.size())
                                    .arg(yen(QString::number(stake)), yen(QString::number(payout)),
                                         yen(QString::number(payout - stake))));
}

bool OwnMarksWindow::stored(bool ok)
{
    if (!ok)
        ui::warn(this, m_store.error());
    return ok;
}

void OwnMarksWindow::markChosen(int runner, int index)
{
    if (!m_race)
        return;
    stored(m_store.setMark(m_race->day, m_race->race, runner, own::Mark(index)));
    fillRunners(); // shows what the store holds, also after a failure
    Q_EMIT changed();
}

void OwnMarksWindow::noteEdited(QTableWidgetItem* item)
{
    if (m_filling || !m_race || item->column() != NoteColumn)
        return;
    const RunnerView& r = m_race->at(item->row() + 1);
    stored(m_store.writeNote(own::horseOf(r.bamei, r.bornYear), r.born, item->text().trimmed(), QDate::currentDate()));
    fillRunners();
}

void OwnMarksWindow::addBet()
{
    if (!m_race)
        return;
    const own::Bet b{0, m_race->day, m_race->race, own::Ticket(ticket->currentIndex()), numbers->text().trimmed(),
                     stake->value()};
    if (const QString why = own::Store::checkBet(b); !why.isEmpty()) {
        ui::warn(this, u"買い目が正しくありません（単勝・複勝は馬番 1 つ、枠連は枠番 2 つ、馬連は馬番 2 つを - でつないで）。\n("_s
                           + why + u')');
        return;
    }
    if (stored(m_store.addBets({b})))
        numbers->clear();
    fillBets();
    Q_EMIT changed();
}

void OwnMarksWindow::addRecommended()
{
    if (!m_race)
        return;
    const std::vector<own::Bet> recommended = ledger::recommendedBets(*m_race, stake->value());
    if (recommended.empty())
        return;
    stored(m_store.addBets(recommended));
    fillBets();
    Q_EMIT changed();
}

void OwnMarksWindow::removeBet()
{
    const int row = bets->currentRow();
    if (row < 0 || row >= int(m_bets.size()))
        return;
    stored(m_store.removeBet(m_bets[std::size_t(row)].id));
    fillBets();
    Q_EMIT changed();
}

} // namespace ts::ownmarks
