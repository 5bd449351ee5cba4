#include "platform/ui/help.h"

#include "platform/datatree.h"
#include "platform/text.h"
#include "platform/ui/appicon.h"
#include "platform/ui/messages.h"

#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace ts::ui {

void showHelp(QPointer<QTextBrowser>& viewer, QWidget* owner, const QString& page)
{
    // The file is looked up in the working directory (the data root), where it is supplied.
    const QFileInfo file(u8(HelpFileName));
    if (!file.isFile() || !file.isReadable()) {
        warn(owner, u"ヘルプファイル %1 が見つかりません"_s.arg(file.absoluteFilePath()));
        return;
    }
    if (!viewer) {
        auto* v = new QTextBrowser;
        v->setObjectName(u"HelpViewer"_s);
        v->setAttribute(Qt::WA_DeleteOnClose);
        v->setWindowIcon(appIcon());
        v->resize(720, 600);
        // The viewer honours the file's declared charset, so UTF-8 and Shift_JIS pages both read right.
        v->setSource(QUrl::fromLocalFile(file.absoluteFilePath()), QTextDocument::HtmlResource);
        const QString title = v->documentTitle();
        v->setWindowTitle(title.isEmpty() ? u"ﾀｰﾌｽｷｬﾝ ﾍﾙﾌﾟ"_s : title);
        viewer = v;
    }
    if (!page.isEmpty()) {
        QUrl at = QUrl::fromLocalFile(file.absoluteFilePath());
        at.setFragment(page);
        viewer->setSource(at, QTextDocument::HtmlResource); // the same document: only scrolls
    }
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
}

QPushButton* helpButton(QWidget* window, const std::function<void()>& asked)
{
    auto* button = new QPushButton(u"ヘルプ"_s, window);
    button->setObjectName(u"helpButton"_s);
    button->setAutoDefault(false);
    button->setToolTip(u"この画面のヘルプ (F1)"_s);
    QObject::connect(button, &QPushButton::clicked, window, asked);
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1), window);
    QObject::connect(key, &QShortcut::activated, window, asked);
    return button;
}

} // namespace ts::ui
