/*
 * Lays out a data root, optionally adds the demo data, and lists what was made and what was kept.
 * newroot::create does the layout and calls back with the folder it made, at which point the
 * writer lock is taken; the demo step then runs under that same lock. Both steps report into one
 * newroot::Report, which is printed before success or failure is decided.
 */
#include "cli/cli.h"

#include "datastore/demoroot.h"
#include "platform/datatree.h"
#include "platform/installdirs.h"
#include "platform/text.h"
#include "platform/writerlock.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace ts::cli {

namespace {
const char* const Help =
    "turfscan-cli init [--root DIR] [--demo]\n"
    "\n"
    "Lays out a new data root: the folder, lzh/, 開催場/ and 成績/, the standard-time file 基準Ｔ.yes,\n"
    "the jockey and trainer files kishu.dat and chou.dat, the help file ﾀｰﾌｽｷｬﾝ.hlp, and Kishu.ini and\n"
    "Chou.ini naming the two files. A file or folder that is there already is kept as it is, so init\n"
    "also completes a partial data root and never overwrites anything.\n"
    "\n"
    "  --root DIR   the data root (else $TURFSCAN_ROOT, else ~/turfscan)\n"
    "  --demo       also put the demo data in it: filed race days with their results, and archives\n"
    "               waiting in lzh/ (only into a root without filed days, results or archives)\n"
    "\n"
    "One line per entry: 作成 (made) or 既存 (kept) and its name. Exit status: 0 done, 1 something\n"
    "could not be made (what was made before stays), 2 bad arguments.";
} // namespace

int initCommand(QStringList args)
{
    if (wantsHelp(args)) {
        out(u8(Help));
        return ExitOk;
    }
    const bool demo = takeFlag(args, u"--demo"_s);
    bool missing = false;
    // The root is read here and not through takeRoot, so neither root::problem nor root::set runs
    // for init.
    const QString dir = root::choose(takeOption(args, u"--root"_s, &missing));
    // When the value of --root is missing, args may be empty; constFirst() is reached only in the
    // other case, where something is left over.
    if (missing || !args.isEmpty()) {
        err(missing ? u"--root needs a directory"_s : u"unexpected argument: " + args.constFirst());
        return ExitUsage;
    }
    // Laying out goes through Qt's file classes, which would make a folder of another name.
    if (fs::encodeName(dir) != QFile::encodeName(dir)) {
        err(u"%1: UTF-8 でない名前のフォルダにはデータフォルダを作れません"_s.arg(fs::shownName(dir)));
        return ExitFailed;
    }
    // Declared outside the callback so that it outlives create() and still holds during addDemo.
    // The callback returns an empty text to go on, or the refusal that becomes the reason to stop.
    WriterLock lock;
    newroot::Report r = newroot::create(dir, install::dataDir(), [&](const QString& made) {
        lock = WriterLock::acquire(made, u"turfscan-cli init"_s, [] { err(u8(WaitingForWriterText)); });
        return lock.held() ? QString() : lockRefusal(lock);
    });
    if (r.ok() && demo) {
        // Under the lock the layout took.
        const newroot::Report d = newroot::addDemo(r.dir, install::demoDir());
        // The demo's entries follow those of the layout, and its error is carried over so that the
        // one check below serves both steps.
        r.created += d.created;
        r.kept += d.kept;
        r.error = d.error;
    }
    // Listed before the error check, so a run that fails halfway still shows what it made.
    out((r.createdFolder ? u"作成\t%1"_s : u"既存\t%1"_s).arg(r.dir));
    for (const QString& name : r.created)
        out(u"作成\t"_s + name);
    for (const QString& name : r.kept)
        out(u"既存\t"_s + name);
    if (!r.ok()) {
        err(r.error);
        return ExitFailed;
    }
    return ExitOk;
}

} // namespace ts::cli
