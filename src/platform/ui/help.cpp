#include "platform/ui/help.h"

#include "platform/datatree.h"
#include "platform/text.h"
#include "platform/ui/appicon.h"
#include "platform/ui/messages.h"

#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace ts::ui {

void showHelp(QPointer<QTextBrowser>& viewer, QWidget* owner)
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
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
}

} // namespace ts::ui
