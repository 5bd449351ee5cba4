#include "datastore/demoroot.h"

#include "platform/newfile.h"
#include "platform/text.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ts::newroot {

namespace {

// The folders the demo fills; a root with a file in any of them holds the user's own data.
const char* const DemoFolders[] = {"lzh", "開催場", "成績"};

// The files under the demo folders of `base`, relative to it, sorted.
QStringList treeFiles(const QString& base)
{
    QStringList files;
    for (const char* folder : DemoFolders) {
        QDirIterator it(base + u8(folder), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(base).relativeFilePath(it.next());
    }
    files.sort();
    return files;
}

QByteArray contents(const QString& path, bool* ok)
{
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly);
    return *ok ? f.readAll() : QByteArray();
}

} // namespace

Report addDemo(const QString& dir, const QString& demoDir)
{
    Report r;
    const QString abs = QFileInfo(dir).absoluteFilePath();
    r.dir = abs.endsWith(u'/') ? abs : abs + u'/';
    const QString source = QDir::cleanPath(demoDir) + u'/';
    const QStringList demo = treeFiles(source);
    if (demo.isEmpty()) {
        r.error = u"デモデータが %1 にありません"_s.arg(source);
        return r;
    }
    // A file that is not the demo's own is the user's: the demo goes only where there is none. The
    // temporary file of a copy that was killed is the demo's, and goes.
    for (const QString& name : treeFiles(r.dir)) {
        const QFileInfo f(name);
        const QString folder = f.path() == u"." ? QString() : f.path() + u'/';
        if (std::any_of(demo.begin(), demo.end(), [&](const QString& d) {
                return d.startsWith(folder) && !d.mid(folder.size()).contains(u'/')
                    && fs::isTemporaryOf(f.fileName(), d.mid(folder.size()));
            })) {
            fs::remove(r.dir + name);
            continue;
        }
        bool ours = false, theirs = false;
        const QByteArray mine = contents(r.dir + name, &ours);
        if (!demo.contains(name) || !ours || contents(source + name, &theirs) != mine || !theirs) {
            r.error = u"デモデータは、開催日・成績・アーカイブのないデータフォルダにだけ入れます"
                      "（%1 があります）"_s.arg(r.dir + name);
            return r;
        }
    }
    for (const QString& name : demo) {
        const QString target = r.dir + name;
        if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
            r.error = u"フォルダ %1 を作れません"_s.arg(QFileInfo(target).absolutePath());
            return r;
        }
        bool read = false;
        const QByteArray bytes = contents(source + name, &read);
        if (!read) {
            r.error = u"%1 を読めません"_s.arg(source + name);
            return r;
        }
        const fs::Move m = fs::createNew(target, bytes);
        switch (m.result) {
        case fs::MoveResult::Moved: r.created << name; break;
        case fs::MoveResult::TargetExists: r.kept << name; break;
        case fs::MoveResult::Failed:
            r.error = u"%1 を作れません: %2"_s.arg(target, m.error);
            return r;
        }
    }
    return r;
}

} // namespace ts::newroot
