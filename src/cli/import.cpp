#include "cli/cli.h"

#include "import/filing.h"
#include "platform/datatree.h"

#include <QDir>
#include <QFileInfo>

namespace ts::cli {

namespace {

const char* const Help =
    "turfscan-cli import [--root DIR] [--delete] [ARCHIVE...]\n"
    "\n"
    "Files race-data archives (9*.lzh) and results archives (s*.lzh) into the data tree, exactly as\n"
    "the windows 競争解凍 and 成績解凍 do. Without ARCHIVE, every 9*.lzh and then every s*.lzh in the\n"
    "lzh folder of the data root is filed. An ARCHIVE without a folder part is taken from the lzh\n"
    "folder; a path is used as given. Its name says which kind of archive it is.\n"
    "\n"
    "  --root DIR   the data root (else $TURFSCAN_ROOT, else ~/turfscan)\n"
    "  --delete     delete each archive once all it holds is filed (消去?)\n"
    "\n"
    "One line per archive: its name, a tab, and the status the window shows\n"
    "(新たに開催場所、回を作成しました, 新たに開催回を追加しました, 終わりました, もう解凍してますよ,\n"
    "欠けていたﾌｧｲﾙを補いました, 解凍済みのﾌｧｲﾙと内容が違います) or what went wrong. An archive\n"
    "whose files differ from the ones filed is kept and nothing of it is filed. Exit status: 0 every\n"
    "archive filed, 1 any failed or differs, 2 bad arguments or no usable data root.";

struct Job {
    QString label; // as the user named it, or the name found in lzh
    QString path;
    std::optional<import::Kind> kind;
};

} // namespace

int importCommand(QStringList args)
{
    if (takeFlag(args, QStringLiteral("--help")) || takeFlag(args, QStringLiteral("-h"))) {
        out(QString::fromUtf8(Help));
        return ExitOk;
    }
    const bool deleteArchives = takeFlag(args, QStringLiteral("--delete"));
    // Paths on the command line are taken from where the command was started, not the data root.
    const QDir startDir = QDir::current();
    if (!takeRoot(args))
        return ExitUsage;
    for (const QString& a : args) {
        if (a.startsWith(u'-')) {
            err(u"import: unknown option " + a);
            return ExitUsage;
        }
    }
    // As at program start: the filing folders exist beside lzh.
    fs::createFolder(root::kaisai());
    fs::createFolder(root::seiseki());

    std::vector<Job> jobs;
    if (args.isEmpty()) {
        for (import::Kind kind : {import::Kind::RaceData, import::Kind::Results})
            for (const QString& name : fs::list(root::lzh(), import::pattern(kind)))
                jobs.push_back({name, root::lzh() + name, kind});
        if (jobs.empty())
            err(u"import: no archives in " + root::lzh());
    }
    for (const QString& a : args) {
        const QString path = a.contains(u'/') ? startDir.absoluteFilePath(a) : root::lzh() + a;
        jobs.push_back({a, path, import::kindOf(QFileInfo(a).fileName())});
    }

    bool failed = false;
    for (const Job& job : jobs) {
        if (!job.kind) {
            out(job.label + u'\t' + QString::fromUtf8("9*.lzh (競走馬データ) でも s*.lzh (成績データ) でもありません"));
            failed = true;
            continue;
        }
        const import::Outcome o = import::fileArchive(*job.kind, job.path, deleteArchives);
        QString text = o.text;
        out(job.label + u'\t' + text.replace(u'\n', QStringLiteral(" / ")));
        if (!o.deleteError.isEmpty())
            err(job.label + u": " + o.deleteError);
        failed = failed || !o.filed() || !o.deleteError.isEmpty();
    }
    return failed ? ExitFailed : ExitOk;
}

} // namespace ts::cli
