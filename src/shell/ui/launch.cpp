#include "shell/ui/launch.h"

#include "datastore/newroot.h"
#include "import/incoming.h"
#include "import/ui/unpacking.h"
#include "platform/datatree.h"
#include "platform/installdirs.h"
#include "platform/text.h"
#include "platform/ui/messages.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

namespace ts::shell {

namespace {

// Waits for the first showing of the main window, then runs the action once over it.
class WhenMainShown : public QObject {
public:
    explicit WhenMainShown(std::function<void(QWidget*)> action) : QObject(qApp), m_action(std::move(action)) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && watched->objectName() == u"Form1") {
            auto* main = static_cast<QWidget*>(watched);
            qApp->removeEventFilter(this);
            // After the show has finished, so the window opened over it is on top.
            QTimer::singleShot(0, main, [action = std::move(m_action), main] { action(main); });
            deleteLater();
        }
        return false;
    }

private:
    std::function<void(QWidget*)> m_action;
};
} // namespace

bool offerDataRoot(const QString& dir)
{
    if (root::problem(dir).isEmpty())
        return true;
    const QString abs = QFileInfo(dir).absoluteFilePath();
    const QString question = u8("データフォルダ %1 がまだ使える形になっていません。\n\n"
                                "作成して、lzh フォルダ、基準タイム、騎手・調教師ファイルと\n"
                                "その設定ファイルを入れますか？（既にあるファイルはそのまま残します）")
                                 .arg(abs);
    if (!ui::confirm(nullptr, question))
        return false;
    const newroot::Report r = newroot::create(abs, install::dataDir());
    if (!r.ok()) {
        ui::warn(nullptr, r.error);
        return false;
    }
    return true;
}

void openArchive(const QString& path, QWidget* owner)
{
    const import::Incoming in = import::bringIn(path);
    switch (in.arrival) {
    case import::Arrival::NotAnArchive:
    case import::Arrival::Failed:
        ui::warn(owner, in.text);
        return;
    case import::Arrival::NameTaken:
        ui::warn(owner, in.text);
        break;
    case import::Arrival::Copied:
    case import::Arrival::AlreadyThere:
        break;
    }
    unpacking::showArchive(*in.kind, in.name, owner);
}

void openArchiveWhenShown(const QString& path)
{
    qApp->installEventFilter(new WhenMainShown([path](QWidget* main) { openArchive(path, main); }));
}

} // namespace ts::shell
