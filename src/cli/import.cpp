#include "cli/cli.h"

#include "import/filing.h"
#include "platform/datatree.h"
#include "platform/text.h"
#include "platform/writerlock.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace ts::cli {

namespace {

const char* const Help =
    "turfscan-cli import [--root DIR] [--delete] [--no-wait] [ARCHIVE...]\n"
    "\n"
    "Files race-data archives (9*.lzh) and results archives (s*.lzh) into the data tree, exactly as\n"
    "the windows 競争解凍 and 成績解凍 do. Without ARCHIVE, every 9*.lzh and then every s*.lzh in the\n"
    "lzh folder of the data root is filed. An ARCHIVE without a folder part is taken from the lzh\n"
    "folder; a path is used as given. Its name says which kind of archive it is.\n"
    "\n"
    "  --root DIR   the data root (else $TURFSCAN_ROOT, else ~/turfscan)\n"
    "  --delete     delete each archive once all it holds is filed (消去?)\n"
    "  --no-wait    when another import or writer holds the data root, stop at once (exit 1)\n"
    "               instead of waiting for it to finish\n"
    "\n"
    "One writer at a time per data root: while another import, init or an unpacking window writes\n"
    "it, import says so on stderr (別の取り込みが終わるのを待っています) and waits.\n"
    "\n"
    "One line per archive: its name, a tab, and the status the window shows\n"
    "(新たに開催場所、回を作成しました, 新たに開催回を追加しました, 終わりました, もう解凍してますよ,\n"
    "欠けていたﾌｧｲﾙを補いました, 解凍済みのﾌｧｲﾙと内容が違います) or what went wrong. An archive\n"
    "whose files differ from the ones filed is kept and nothing of it is filed. On stderr a last line\n"
    "counts them: filed (解凍), filed before (解凍済み) and refused (解凍できず); while the archives are\n"
    "filed, stderr shows how far the run is when it is a terminal. Exit status: 0 every archive filed\n"
    "or filed before, 1 any failed or differs or the output could not be written, 2 bad arguments or\n"
    "no usable data root.";

struct Job {
    QString label; // as the user named it, or the name found in lzh
    QString path;
    std::optional<import::Kind> kind;
};

// On a terminal, one line of stderr that says which archive of how many is being filed, cleared
// before each result line so the two never share a line.
class Progress {
public:
    explicit Progress(std::size_t total) : m_total(total), m_on(::isatty(STDERR_FILENO) == 1) {}
    void show(std::size_t index, const QString& label) const
    {
        if (!m_on)
            return;
        const QByteArray line = shown(u"解凍中 %1/%2  %3"_s.arg(index + 1).arg(m_total).arg(label)).toUtf8();
        std::fprintf(stderr, "\r\033[K%s", line.constData());
    }
    void clear() const
    {
        if (m_on)
            std::fputs("\r\033[K", stderr);
    }

private:
    std::size_t m_total;
    bool m_on;
};

} // namespace

int importCommand(QStringList args)
{
    if (takeFlag(args, u"--help"_s) || takeFlag(args, u"-h"_s)) {
        out(u8(Help));
        return ExitOk;
    }
    const bool deleteArchives = takeFlag(args, u"--delete"_s);
    const bool noWait = takeFlag(args, u"--no-wait"_s);
    // Paths on the command line are taken from where the command was started, not the data root.
    const QDir startDir = QDir::current();
    if (!takeRoot(args))
        return ExitUsage;
    const WriterLock lock = lockWriter(u"turfscan-cli import"_s, noWait);
    if (!lock.held())
        return ExitFailed;
    import::clearStaging();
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
    int filed = 0, filedBefore = 0, refused = 0;
    const Progress progress(jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const Job& job = jobs[i];
        if (!job.kind) {
            out(shown(job.label) + u'\t' + u"9*.lzh (競走馬データ) でも s*.lzh (成績データ) でもありません"_s);
            failed = true;
            ++refused;
            continue;
        }
        progress.show(i, job.label);
        const import::Outcome o = import::fileArchive(*job.kind, job.path, deleteArchives);
        progress.clear();
        QString text = o.text;
        // One line per archive, its two parts apart by the tab: a name or message from outside keeps neither.
        out(shown(job.label) + u'\t' + shown(text.replace(u'\n', u" / "_s)));
        std::fflush(stdout); // before the next progress line, when both go to the terminal
        if (!o.deleteError.isEmpty())
            err(job.label + u": " + o.deleteError);
        failed = failed || !o.filed() || !o.deleteError.isEmpty();
        if (!o.filed())
            ++refused;
        else if (o.status == import::Status::AlreadyFiled)
            ++filedBefore;
        else
            ++filed;
    }
    if (!jobs.empty())
        err(u"解凍 %1件、解凍済み %2件、解凍できず %3件"_s.arg(filed).arg(filedBefore).arg(refused));
    return failed ? ExitFailed : ExitOk;
}

} // namespace ts::cli
