#include "analysis/ui/ownmarkswindow.h"

#include "analysis/ledger.h"
#include "analysis/ui/boardownmarks.h"
#include "datastore/racecard.h"
#include "platform/text.h"
#include "platform/ui/fonts.h"
#include "platform/ui/help.h"
#include "platform/ui/messages.h"

#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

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
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 5);
    t->setTabKeyNavigation(false); // Tab leaves the table for the bet controls
    return t;
}

// The height that shows `rows` rows of `t` and its heading without a scroll bar.
int heightFor(const QTableWidget* t, int rows)
{
    return t->horizontalHeader()->sizeHint().height() + rows * t->verticalHeader()->defaultSectionSize()
         + 2 * t->frameWidth();
}

// What the numbers of a ticket type are, for a bet that cannot be recorded.
QString numbersHint(own::Ticket t)
{
    const QString name = own::ticketText(t);
    if (t == own::Ticket::Bracket)
        return name + u"は枠番を 2 つ - でつないで (1～8)、例: 2-6"_s;
    const int n = own::numbersOf(t);
    if (n == 1)
        return name + u"は馬番を 1 つ (1～18)、例: 4"_s;
    static const std::array<const char*, 4> examples = {"", "", "4-11", "4-11-15"};
    return name + u"は違う馬番を %1 つ - でつないで (1～18%2)、例: %3"_s.arg(n)
        .arg(own::ordered(t) ? u"、着順のとおりに"_s : QString(), u8(examples[std::size_t(n)]));
}

// "単勝  1, 2" and "馬連  1-2, 1-3" lines of the bets, by ticket type in the menus' order.
QString listed(const std::vector<own::Bet>& bets)
{
    std::map<int, QStringList> byTicket;
    for (const own::Bet& b : bets)
        byTicket[int(b.ticket)] << b.numbers;
    QStringList lines;
    for (const auto& [t, numbers] : byTicket)
        lines << own::ticketText(own::Ticket(t)) + u"  "_s + numbers.join(u", "_s);
    return lines.join(u'\n');
}

} // namespace

OwnMarksWindow::OwnMarksWindow(own::Store& store, QWidget* parent) : QWidget(parent, Qt::Window), m_store(store)
{
    setObjectName(u"OwnMarksWindow"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u8(Title) + u" (ﾀｰﾌｽｷｬﾝ Ver.1.5)"_s);
    setFont(textFont());

    heading = new QLabel;
    heading->setObjectName(u"heading"_s);

    QStringList headings;
    for (const char* h : Headings)
        headings << u8(h);
    runners = newTable(u"runners"_s, headings);
    // A note is written after a double-click or F2: keys 1 to 6 and Delete mark the row, as on the board.
    runners->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    runners->horizontalHeader()->setSectionResizeMode(NoteColumn, QHeaderView::Stretch);
    runners->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    runners->setMinimumHeight(heightFor(runners, card::MaxRunners)); // every runner of a full field
    runners->installEventFilter(this);
    connect(runners, &QTableWidget::itemChanged, this, &OwnMarksWindow::noteEdited);
    connect(runners, &QTableWidget::currentCellChanged, this, &OwnMarksWindow::showNote);

    noteView = new QLabel;
    noteView->setObjectName(u"noteView"_s);
    noteView->setWordWrap(true);
    noteView->setTextInteractionFlags(Qt::TextSelectableByMouse);
    noteView->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    noteView->setMinimumHeight(2 * noteView->fontMetrics().lineSpacing());

    QStringList betHeadings;
    for (const char* h : BetHeadings)
        betHeadings << u8(h);
    bets = newTable(u"bets"_s, betHeadings);
    bets->setEditTriggers(QAbstractItemView::NoEditTriggers);
    bets->setSelectionMode(QAbstractItemView::ExtendedSelection);
    bets->setMinimumHeight(heightFor(bets, 3));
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
    fromTickets->setToolTip(u"推奨馬券画面の単勝・馬連の買い目を金額欄の額で記録します（記録済みの買い目は除きます）"_s);
    removeButton = new QPushButton(u"削除"_s);
    removeButton->setObjectName(u"removeButton"_s);
    removeButton->setToolTip(u"選んだ馬券を削除します（Ctrl・Shift を押しながらクリックで複数）"_s);
    for (QPushButton* b : {addButton, fromTickets, removeButton})
        b->setAutoDefault(false);
    connect(addButton, &QPushButton::clicked, this, &OwnMarksWindow::addBet);
    connect(numbers, &QLineEdit::returnPressed, this, &OwnMarksWindow::addBet);
    connect(fromTickets, &QPushButton::clicked, this, &OwnMarksWindow::addRecommended);
    connect(removeButton, &QPushButton::clicked, this, &OwnMarksWindow::removeBets);
    helpButton = ui::helpButton(this, [this] { Q_EMIT helpRequested(); });

    auto* entry = new QHBoxLayout;
    entry->addWidget(ticket);
    entry->addWidget(numbers);
    entry->addWidget(stake);
    entry->addWidget(addButton);
    entry->addWidget(fromTickets);
    entry->addStretch();
    entry->addWidget(removeButton);
    entry->addWidget(helpButton);
    auto* betBox = new QGroupBox(u"このレースの馬券"_s);
    auto* betLayout = new QVBoxLayout(betBox);
    betLayout->addWidget(bets);
    betLayout->addWidget(betTotals);
    betLayout->addLayout(entry);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(runners);
    layout->addWidget(noteView);
    layout->addWidget(betBox, 1);
    resize(680, minimumSizeHint().height());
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
                mark->setFocusPolicy(Qt::ClickFocus); // Tab goes on to the bets; keys mark the row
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
            // Every note of the horse in full, the latest first, with their dates.
            QStringList all;
            for (const own::Note& n : notes)
                all << n.written.toString(Qt::ISODate) + u"  "_s + n.text;
            note->setToolTip(all.join(u'\n'));
            runners->setItem(row, NoteColumn, note);
            runners->setItem(row, WrittenColumn,
                             fixedItem(notes.empty() ? QString() : notes.front().written.toString(Qt::ISODate)));
        }
    }
    for (int column : {UmaColumn, NameColumn, ProgramColumn, OwnColumn, WrittenColumn})
        runners->resizeColumnToContents(column);
    if (selected >= 0 && selected < runners->rowCount())
        runners->selectRow(selected);
    m_filling = false;
    showNote();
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
        bets->setItem(i, 2, fixedItem(yenGrouped(b.stake), Qt::AlignVCenter | Qt::AlignRight));
        bets->setItem(i, 3, fixedItem(!s.settled ? u"未確定"_s : s.hit ? u"的中"_s : u"外れ"_s, Qt::AlignCenter));
        bets->setItem(i, 4, fixedItem(s.settled ? yenGrouped(s.payout) : QString(),
                                      Qt::AlignVCenter | Qt::AlignRight));
    }
    bets->resizeColumnsToContents();
    betTotals->setText(m_bets.empty() ? QString()
                       : open          ? u"%1点  投資 %2  未確定"_s.arg(m_bets.size()).arg(yenGrouped(stake))
                                       : u"%1点  投資 %2  払戻 %3  収支 %4"_s.arg(m_bets.size())
                                    .arg(yenGrouped(stake), yenGrouped(payout), yenGrouped(payout - stake)));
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
    if (!own::Store::checkBet(b).isEmpty()) {
        ui::warn(this, own::normalNumbers(b.ticket, b.numbers).isEmpty()
                           ? u"買い目が正しくありません。"_s + numbersHint(b.ticket) + u'。'
                           : u"金額は 100 円単位で入れてください。"_s);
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
    // The same ticket of the race is not recorded twice, whatever its stake.
    std::vector<own::Bet> fresh;
    int already = 0;
    for (const own::Bet& b : ledger::recommendedBets(*m_race, stake->value())) {
        const bool recorded = std::any_of(m_bets.begin(), m_bets.end(), [&](const own::Bet& r) {
            return r.ticket == b.ticket && r.numbers == b.numbers;
        });
        if (recorded)
            ++already;
        else
            fresh.push_back(b);
    }
    if (fresh.empty()) {
        ui::show({this, ui::appTitle(),
                  already ? u"推奨馬券の %1 点はすべて記録してあります。"_s.arg(already)
                          : u"このレースには推奨馬券がありません。"_s,
                  ui::Icon::Information, ui::Buttons::Ok});
        return;
    }
    QString text = u"推奨馬券の次の %1 点を各 %2 で記録します。\n\n"_s.arg(fresh.size()).arg(yenGrouped(stake->value()))
                 + listed(fresh);
    if (already)
        text += u"\n\n（記録済みの %1 点は除きます）"_s.arg(already);
    if (!ui::confirm(this, text))
        return;
    stored(m_store.addBets(fresh));
    fillBets();
    Q_EMIT changed();
}

void OwnMarksWindow::removeBets()
{
    std::vector<own::Bet> chosen;
    for (const QModelIndex& i : bets->selectionModel()->selectedRows())
        if (i.row() < int(m_bets.size()))
            chosen.push_back(m_bets[std::size_t(i.row())]);
    if (chosen.empty())
        return;
    if (chosen.size() > 1
        && !ui::confirm(this, u"選んだ %1 点の馬券を削除します。\n\n"_s.arg(chosen.size()) + listed(chosen)))
        return;
    std::vector<qint64> ids;
    for (const own::Bet& b : chosen)
        ids.push_back(b.id);
    stored(m_store.removeBets(ids));
    fillBets();
    Q_EMIT changed();
}

void OwnMarksWindow::showNote()
{
    const int row = runners->currentRow();
    if (!m_race || row < 0 || row >= m_race->runners) {
        noteView->setText(m_race ? u"馬を選ぶと、いちばん新しいメモをここに全文で示します。"_s : QString());
        return;
    }
    const RunnerView& r = m_race->at(row + 1);
    const own::Horse horse = own::horseOf(r.bamei, r.bornYear);
    const std::vector<own::Note> notes = m_store.notes(horse);
    if (notes.empty()) {
        noteView->setText(u"%1: メモはありません（メモの欄をダブルクリックで書けます）"_s.arg(horse.name));
        return;
    }
    QString text = u"%1（%2 記入）: %3"_s.arg(horse.name, notes.front().written.toString(Qt::ISODate), notes.front().text);
    if (notes.size() > 1)
        text += u"  ［ほかに %1 件、メモの欄にマウスを置くと出ます］"_s.arg(notes.size() - 1);
    noteView->setText(text);
}

bool OwnMarksWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Keys 1 to 6 and Delete mark the selected runner, as on the board.
    if (watched == runners && event->type() == QEvent::KeyPress && m_race) {
        const int row = runners->currentRow();
        if (const auto mark = board::ownMarkOfKey(*static_cast<QKeyEvent*>(event)); mark && row >= 0) {
            markChosen(row + 1, int(*mark));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ts::ownmarks
