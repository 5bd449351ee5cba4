#include "import/ui/unpackwindow.h"

#include "platform/datatree.h"
#include "platform/text.h"
#include "platform/writerlock.h"
#include "platform/ui/busy.h"
#include "platform/ui/canvas.h"
#include "platform/ui/colors.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyledItemDelegate>

using namespace Qt::StringLiterals;

namespace ts::unpacking {

namespace {

using namespace ui::colors;
// Only a selected archive is drawn marked: the one that merely holds the keyboard cursor (the first,
// once the list has the focus) looks like the rest, since 解凍 would not take it.
class SelectionOnlyDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o(option);
        if (!(o.state & QStyle::State_Selected))
            o.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, o, index);
    }
};

// Shadow box first, then the face over it, as (left, top, width, height) in twips.
struct Panel {
    int shadow[4];
    int face[4];
};
constexpr Panel Panels[] = {
    {{180, 120, 3120, 780}, {120, 60, 3120, 780}},     // status
    {{180, 1020, 1800, 1920}, {120, 960, 1800, 1920}}, // list
    {{2100, 1020, 1200, 1920}, {2040, 960, 1200, 1920}}, // buttons
};

void drawPanels(ui::Canvas& canvas)
{
    for (const Panel& p : Panels) {
        canvas.setFillColor(Yellow);
        canvas.boxAt(p.shadow[0], p.shadow[1], p.shadow[2], p.shadow[3]);
        canvas.setFillColor(LightYellow);
        canvas.boxAt(p.face[0], p.face[1], p.face[2], p.face[3]);
    }
}
} // namespace

UnpackWindow::UnpackWindow(const WindowDesign& design, QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                         | Qt::WindowCloseButtonHint),
      m_kind(design.kind)
{
    drawPanels(*ui::setUp(this, design.window).canvas);
    setWindowModality(Qt::ApplicationModal);

    const ui::Controls c = ui::build(this, design.controls);
    Label2 = c.get<QLabel>("Label2");
    File1 = c.get<QListWidget>("File1");
    Check1 = c.get<QCheckBox>("Check1");
    Command1 = c.get<QPushButton>("Command1");
    Command2 = c.get<QPushButton>("Command2");
    File1->setItemDelegate(new SelectionOnlyDelegate(File1));
    m_files = ui::FileList(File1, import::pattern(design.kind));
    m_files.setFolder(root::lzh());

    connect(Command1, &QPushButton::clicked, this, &UnpackWindow::unpack);
    connect(File1, &QListWidget::itemDoubleClicked, this, &UnpackWindow::unpack);
    connect(Command2, &QPushButton::clicked, this, &QWidget::close);
}

bool UnpackWindow::select(const QString& name)
{
    for (int i = 0; i < File1->count(); ++i) {
        if (File1->item(i)->data(Qt::UserRole).toString() == name) {
            File1->setCurrentItem(File1->item(i));
            return true;
        }
    }
    return false;
}

void UnpackWindow::unpack()
{
    Command1->setEnabled(false);
    Label2->clear();
    const QString name = m_files.selectedName();
    if (name.isEmpty()) {
        ui::warn(this, u"ﾌｧｲﾙを選択して下さい"_s);
        Command1->setEnabled(true);
        return;
    }
    // One writer at a time: while another holds the data root, nothing is filed.
    const WriterLock lock = lockDataRoot(windowTitle());
    if (!lock.held()) {
        ui::warn(this, lockRefusal(lock));
        Command1->setEnabled(true);
        return;
    }
    import::Outcome outcome;
    {
        ui::BusyCursor busy;
        import::clearStaging();
        outcome = import::fileArchive(m_kind, root::lzh() + name, Check1->isChecked());
        // A failed run changed nothing: the list keeps its selection for another try.
        if (!outcome.failed())
            m_files.refresh();
    }
    if (outcome.failed()) {
        ui::warn(this, outcome.text);
    } else {
        Label2->setText(outcome.text);
        if (!outcome.deleteError.isEmpty())
            ui::warn(this, outcome.deleteError);
    }
    Command1->setEnabled(true);
}

} // namespace ts::unpacking
