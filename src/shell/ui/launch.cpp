#include "shell/ui/launch.h"

#include "datastore/newroot.h"
#include "platform/datatree.h"
#include "platform/installdirs.h"
#include "platform/text.h"
#include "platform/writerlock.h"
#include "platform/ui/messages.h"

#include <QFileInfo>

namespace ts::shell {

namespace {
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
    // A writer like init: another writer at work on the folder makes this one stop, saying which.
    WriterLock lock;
    const newroot::Report r = newroot::create(abs, install::dataDir(), [&](const QString& made) {
        lock = WriterLock::acquire(made, u8("ターフスキャン"));
        return lock.held() ? QString() : lockRefusal(lock);
    });
    if (!r.ok()) {
        ui::warn(nullptr, r.error);
        return false;
    }
    return true;
}

} // namespace ts::shell
