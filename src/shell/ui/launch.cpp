#include "shell/ui/launch.h"

#include "datastore/demoroot.h"
#include "platform/datatree.h"
#include "platform/installdirs.h"
#include "platform/text.h"
#include "platform/ui/messages.h"
#include "platform/writerlock.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace ts::shell {

bool offerDataRoot(const QString& dir)
{
    if (root::problem(dir).isEmpty())
        return true;
    const QString abs = QFileInfo(dir).absoluteFilePath();
    const QString question = u8("データフォルダ %1 がまだ使える形になっていません。\n\n"
                                "作成して、lzh フォルダ、基準タイム、騎手・調教師ファイルと\n"
                                "その設定ファイルを入れますか？（既にあるファイルはそのまま残します）\n\n"
                                "「デモデータで始める」では、試しに見られる開催日と成績、\n"
                                "解凍を試せるアーカイブも入れます。")
                                 .arg(abs);
    const int choice = ui::choose(nullptr, question, {u"作成"_s, u"デモデータで始める"_s});
    if (choice == 0) {
        ui::warn(nullptr, u"データフォルダ %1 は作成しませんでした（何も変更していません）。\n\n"
                          "後で作成するには、ターフスキャンをもう一度起動するか、端末で\n"
                          "  turfscan-cli init --root %1\n"
                          "（デモデータも入れるときは --demo を付けて）を実行してください。"_s.arg(abs));
        return false;
    }
    // A writer like init: another writer at work on the folder makes this one stop, saying which.
    WriterLock lock;
    newroot::Report r = newroot::create(abs, install::dataDir(), [&](const QString& made) {
        lock = WriterLock::acquire(made, u8("ターフスキャン"));
        return lock.held() ? QString() : lockRefusal(lock);
    });
    if (r.ok() && choice == 2)
        r = newroot::addDemo(r.dir, install::demoDir()); // under the lock the layout took
    if (!r.ok()) {
        ui::warn(nullptr, r.error);
        return false;
    }
    return true;
}

} // namespace ts::shell
