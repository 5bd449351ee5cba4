#include "analysis/ui/standardtimeswindow.h"

#include "analysis/ui/filterparts.h"
#include "datastore/racecourse.h"
#include "platform/datatree.h"
#include "platform/text.h"
#include "platform/ui/busy.h"
#include "platform/ui/fonts.h"
#include "platform/ui/help.h"
#include "platform/ui/messages.h"
#include "platform/writerlock.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <tuple>

using namespace Qt::StringLiterals;

namespace ts::standardtimes {

namespace {

constexpr const char* Headings[] = {"競馬場", "芝・ダート", "距離", "現在", "算出", "差", "レース数", "置き換え"};
constexpr int ReplacedColumn = 7;



} // namespace

StandardTimesWindow::StandardTimesWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(u"StandardTimesWindow"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u8("基準タイムの算出 (ﾀｰﾌｽｷｬﾝ Ver.1.5)"));
    setFont(ui::font(ui::Gothic, 10.5));

    auto* top = new QVBoxLayout(this);
    auto* settings = new QHBoxLayout;
    const filters::Period p = filters::periodFilter();
    std::tie(period, from, to) = std::tie(p.box, p.from, p.to);
    minRaces = new QSpinBox;
    minRaces->setObjectName(u"minRaces"_s);
    minRaces->setRange(1, 999);
    minRaces->setValue(DefaultMinRaces);
    deriveButton = new QPushButton(u8("算出"));
    deriveButton->setObjectName(u"deriveButton"_s);
    writeButton = new QPushButton(u8("基準Ｔﾌｧｲﾙに書き込む"));
    writeButton->setObjectName(u"writeButton"_s);
    writeButton->setEnabled(false);
    filters::addPeriod(settings, p);
    settings->addSpacing(16);
    settings->addWidget(new QLabel(u8("置き換えに要るレース数")));
    settings->addWidget(minRaces);
    settings->addSpacing(16);
    settings->addWidget(deriveButton);
    settings->addWidget(writeButton);
    settings->addStretch();
    helpButton = ui::helpButton(this, [this] { Q_EMIT helpRequested(); });
    settings->addWidget(helpButton);
    top->addLayout(settings);

    auto* recipe = new QLabel(u8("500万以下・良馬場・平地のレースの勝ちタイムの中央値を、競馬場・芝ダート・距離の区画ごとに求めます。"));
    recipe->setWordWrap(true);
    top->addWidget(recipe);

    cells = new QTableWidget(0, int(std::size(Headings)));
    cells->setObjectName(u"cells"_s);
    QStringList headings;
    for (const char* h : Headings)
        headings << u8(h);
    cells->setHorizontalHeaderLabels(headings);
    cells->verticalHeader()->hide();
    cells->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cells->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Rows as tall as their text, so that a screen shows many cells; the ○ column as wide as its
    // heading, the ○ under it.
    cells->verticalHeader()->setDefaultSectionSize(cells->fontMetrics().height() + 4);
    cells->setSelectionBehavior(QAbstractItemView::SelectRows);
    top->addWidget(cells, 1);

    status = new QLabel;
    status->setObjectName(u"status"_s);
    top->addWidget(status);

    connect(deriveButton, &QPushButton::clicked, this, &StandardTimesWindow::derive);
    connect(writeButton, &QPushButton::clicked, this, &StandardTimesWindow::write);
    // A changed setting makes the shown table another one than would be written.
    auto stale = [this] { writeButton->setEnabled(false); };
    connect(period, &QCheckBox::toggled, this, stale);
    connect(from, &QDateEdit::dateChanged, this, stale);
    connect(to, &QDateEdit::dateChanged, this, stale);
    connect(minRaces, &QSpinBox::valueChanged, this, stale);
    // As large as it is worth, within the screen it opens on.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize room = screen ? screen->availableGeometry().size() - QSize(16, 48) : QSize(800, 680);
    resize(QSize(800, 680).boundedTo(room).expandedTo(minimumSizeHint()));
}

bool StandardTimesWindow::derive()
{
    const QString path = root::dir() + u8(StandardTimeName);
    QByteArray current;
    QString error;
    if (!fs::readFile(path, 1 << 20, &current, &error)) {
        status->setText(u8("基準Ｔﾌｧｲﾙが見つかりません (%1: %2)").arg(path, error));
        writeButton->setEnabled(false);
        return false;
    }
    Period p;
    if (period->isChecked()) {
        p.from = filters::dateKeyOf(from->date());
        p.to = filters::dateKeyOf(to->date());
    }
    {
        ui::BusyCursor busy;
        m_derivation = standardtimes::derive(current, p, minRaces->value());
    }
    showDerivation(m_derivation);
    return true;
}

void StandardTimesWindow::showDerivation(const Derivation& d)
{
    int rows = 0, replaced = 0;
    for (const Cell& c : d.cells)
        rows += c.races > 0;
    cells->setRowCount(rows);
    int row = 0;
    for (const Cell& c : d.cells) {
        if (c.races == 0)
            continue;
        replaced += c.replaced;
        const QStringList texts = {racecourseName(QString::number(c.course).rightJustified(2, u'0')),
                                   surfaceText(c.surface),
                                   QString::number(c.distance) + u'm',
                                   timeText(c.current),
                                   timeText(c.derived),
                                   differenceText(c),
                                   QString::number(c.races),
                                   c.replaced ? u8("○") : QString()};
        for (int col = 0; col < texts.size(); ++col) {
            auto* item = new QTableWidgetItem(texts[col]);
            item->setTextAlignment(col == ReplacedColumn ? Qt::AlignCenter
                                   : col >= 2            ? Qt::AlignRight | Qt::AlignVCenter
                                                         : Qt::AlignLeft | Qt::AlignVCenter);
            cells->setItem(row, col, item);
        }
        ++row;
    }
    status->setText(u8("%1日  %2レース  %3区画にレースがあり、%4区画を置き換えます").arg(d.days).arg(d.races).arg(rows).arg(replaced));
    writeButton->setEnabled(replaced > 0);
}

bool StandardTimesWindow::write()
{
    const WriterLock lock = lockDataRoot(u"turfscan 基準タイムの算出"_s);
    if (!lock.held()) {
        ui::warn(this, lockRefusal(lock));
        return false;
    }
    QString kept;
    const QString problem = replaceTable(m_derivation.table, &kept);
    if (!problem.isEmpty()) {
        ui::warn(this, problem);
        return false;
    }
    writeButton->setEnabled(false);
    ui::show({this, ui::appTitle(),
              u8("基準Ｔﾌｧｲﾙを書き込みました。元のﾌｧｲﾙは %1 に残してあります").arg(kept.isEmpty() ? u8("(なし)") : kept),
              ui::Icon::Information, ui::Buttons::Ok});
    Q_EMIT written();
    return true;
}

} // namespace ts::standardtimes
