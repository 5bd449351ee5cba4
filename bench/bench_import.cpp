// Filing archives against plain extraction: per archive, the filing core of `turfscan-cli import`
// (import::fileArchive, in this process), the same with the durability flushes skipped, `lhasa x` of
// the same archive (a process), and one `turfscan-cli import` run over all of them. The flushes
// (fsync, fdatasync) of the filing, wherever they are made, are counted and timed apart by the
// wrappers below. Prints figures.
//
//   bench_import [FOLDER] [--rounds N] [--work DIR]
//
// FOLDER holds the archives (9*.lzh, s*.lzh); by default the lzh/ folder of a fresh demo data root.
// The data roots the archives are filed into are made under DIR (default: the temporary folder),
// whose file system sets the cost of a flush.
#include "import/filing.h"
#include "platform/datatree.h"
#include "model/demodata.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>

#include <dlfcn.h>

using namespace ts;

namespace {

// What the filing's flushes cost. The wrappers take the place of the C library's functions for
// the whole process (the executable exports them), the archive module included.
std::atomic<bool> skipFlushes{false};
std::atomic<long long> flushCalls{0};
std::atomic<long long> flushNanoseconds{0};

using SyncFunction = int (*)(int);

int timedFlush(const char* name, SyncFunction* real, int fd)
{
    if (!*real)
        *real = reinterpret_cast<SyncFunction>(::dlsym(RTLD_NEXT, name));
    ++flushCalls;
    if (skipFlushes)
        return 0;
    const auto start = std::chrono::steady_clock::now();
    const int r = (*real)(fd);
    flushNanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                            .count();
    return r;
}

} // namespace

extern "C" int fsync(int fd)
{
    static SyncFunction real = nullptr;
    return timedFlush("fsync", &real, fd);
}

extern "C" int fdatasync(int fd)
{
    static SyncFunction real = nullptr;
    return timedFlush("fdatasync", &real, fd);
}

namespace {

struct Archive {
    QString path;
    import::Kind kind;
};

// Race data first, then results, each in name order: the order of `turfscan-cli import`.
std::vector<Archive> archivesIn(const QString& folder)
{
    std::vector<Archive> out;
    for (import::Kind kind : {import::Kind::RaceData, import::Kind::Results})
        for (const QString& name : fs::list(folder, import::pattern(kind)))
            out.push_back({folder + name, kind});
    return out;
}

// A fresh data root under `work`: lzh/ (empty; the archives are filed from where they are) and the
// filing folders.
bool freshRoot(const QTemporaryDir& dir)
{
    return dir.isValid() && QDir(dir.path()).mkpath(QStringLiteral("lzh")) && root::set(dir.path())
        && fs::createFolder(root::kaisai()) && fs::createFolder(root::seiseki());
}

struct Totals {
    double seconds = 0;
    long long flushes = 0;
    double flushSeconds = 0;
    int archives = 0;
    int failed = 0;
};

// Files every archive into a fresh root, the flushes made or skipped.
bool fileAll(const std::vector<Archive>& archives, const QString& work, bool withFlushes, Totals& totals)
{
    QTemporaryDir dir(work + QStringLiteral("/bench_import-XXXXXX"));
    if (!freshRoot(dir))
        return false;
    skipFlushes = !withFlushes;
    for (const Archive& a : archives) {
        const long long calls = flushCalls, nanoseconds = flushNanoseconds;
        QElapsedTimer t;
        t.start();
        const import::Outcome o = import::fileArchive(a.kind, a.path, false);
        totals.seconds += double(t.nsecsElapsed()) / 1e9;
        totals.flushes += flushCalls - calls;
        totals.flushSeconds += double(flushNanoseconds - nanoseconds) / 1e9;
        ++totals.archives;
        totals.failed += o.failed() ? 1 : 0;
    }
    skipFlushes = false;
    return true;
}

// `program args... archive` started in a fresh empty folder per archive, as the module extracts.
bool extractAll(const QString& program, const QStringList& args, const std::vector<Archive>& archives,
                const QString& work, Totals& totals)
{
    QTemporaryDir dir(work + QStringLiteral("/bench_import-XXXXXX"));
    if (!dir.isValid())
        return false;
    for (std::size_t i = 0; i < archives.size(); ++i) {
        const QString folder = dir.filePath(QString::number(i));
        if (!QDir().mkpath(folder))
            return false;
        QProcess p;
        p.setWorkingDirectory(folder);
        p.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer t;
        t.start();
        p.start(program, args + QStringList{archives[i].path});
        if (!p.waitForFinished(60000))
            return false;
        totals.seconds += double(t.nsecsElapsed()) / 1e9;
        ++totals.archives;
        totals.failed += p.exitCode() == 0 ? 0 : 1;
    }
    return true;
}

// One `turfscan-cli import ARCHIVE...` over a fresh root.
bool importRun(const std::vector<Archive>& archives, const QString& work, Totals& totals)
{
    QTemporaryDir dir(work + QStringLiteral("/bench_import-XXXXXX"));
    if (!freshRoot(dir))
        return false;
    QStringList args{QStringLiteral("import"), QStringLiteral("--root"), dir.path()};
    for (const Archive& a : archives)
        args << a.path;
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral(TS_BIN_DIR "/turfscan-cli"), args);
    if (!p.waitForFinished(600000))
        return false;
    totals.seconds += double(t.nsecsElapsed()) / 1e9;
    totals.archives += int(archives.size());
    totals.failed += p.exitCode() == 0 ? 0 : 1;
    return true;
}

double perArchiveMs(const Totals& t) { return t.archives ? t.seconds * 1e3 / t.archives : 0; }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("FOLDER"),
                                 QStringLiteral("Folder of the archives (default: a demo's lzh/)."));
    const QCommandLineOption rounds(QStringLiteral("rounds"), QStringLiteral("Rounds of each measurement."),
                                    QStringLiteral("N"), QStringLiteral("3"));
    const QCommandLineOption work(QStringLiteral("work"), QStringLiteral("Folder for the data roots."),
                                  QStringLiteral("DIR"), QDir::tempPath());
    parser.addOption(rounds);
    parser.addOption(work);
    parser.addHelpOption();
    parser.process(app);
    const int roundCount = qMax(1, parser.value(rounds).toInt());
    const QString workDir = QDir(parser.value(work)).absolutePath();

    QTemporaryDir demo;
    QString folder;
    if (!parser.positionalArguments().isEmpty()) {
        folder = QDir(parser.positionalArguments().first()).absolutePath() + u'/';
    } else {
        QString error;
        if (!demo.isValid() || !model::writeDemoRoot(demo.path(), model::DefaultSeed, &error)) {
            std::fprintf(stderr, "could not write the demo root: %s\n", qPrintable(error));
            return 1;
        }
        folder = demo.filePath(QStringLiteral("lzh/"));
    }
    const std::vector<Archive> archives = archivesIn(folder);
    if (archives.empty()) {
        std::fprintf(stderr, "no 9*.lzh or s*.lzh in %s\n", qPrintable(folder));
        return 1;
    }
    const QString lhasa = QStandardPaths::findExecutable(QStringLiteral("lhasa"));
    qint64 bytes = 0;
    for (const Archive& a : archives) { // read once, so that every round finds them in the page cache
        QFile f(a.path);
        if (f.open(QIODevice::ReadOnly))
            bytes += f.readAll().size();
    }

    Totals filing, unflushed, extraction, startUp, command;
    for (int r = 0; r < roundCount; ++r) {
        const bool ok = fileAll(archives, workDir, true, filing) && fileAll(archives, workDir, false, unflushed)
            && importRun(archives, workDir, command)
            && (lhasa.isEmpty()
                || (extractAll(lhasa, {QStringLiteral("xq")}, archives, workDir, extraction)
                    // lhasa's usage text: what starting the process costs
                    && extractAll(lhasa, {QStringLiteral("-h")}, archives, workDir, startUp)));
        if (!ok) {
            std::fprintf(stderr, "could not make a data root or run a program under %s\n", qPrintable(workDir));
            return 1;
        }
    }

    std::printf("bench_import: %zu archives (%lld KB) from %s, %d rounds, data roots under %s\n",
                archives.size(), bytes / 1024, qPrintable(folder), roundCount, qPrintable(workDir));
    if (filing.failed)
        std::printf("  (%d of %d filings failed: the figures include failed archives)\n", filing.failed,
                    filing.archives);
    std::printf("per archive:\n");
    std::printf("  filing core (fileArchive)            %8.2f ms\n", perArchiveMs(filing));
    std::printf("    of it %4.1f flushes                 %8.2f ms\n", double(filing.flushes) / filing.archives,
                filing.flushSeconds * 1e3 / filing.archives);
    std::printf("  filing core, flushes skipped         %8.2f ms\n", perArchiveMs(unflushed));
    std::printf("  turfscan-cli import, one run for all %8.2f ms\n", perArchiveMs(command));
    if (lhasa.isEmpty()) {
        std::printf("  lhasa x: lhasa is not installed (scripts/deps.sh installs it)\n");
        return 0;
    }
    std::printf("  lhasa x (a process each)             %8.2f ms\n", perArchiveMs(extraction));
    std::printf("    of it starting the process         %8.2f ms\n", perArchiveMs(startUp));
    if (extraction.failed)
        std::printf("  (%d lhasa runs failed)\n", extraction.failed);
    std::printf("filing core / lhasa x: %.2f; flushes skipped: %.2f; turfscan-cli import / lhasa x: %.2f\n",
                perArchiveMs(filing) / perArchiveMs(extraction), perArchiveMs(unflushed) / perArchiveMs(extraction),
                perArchiveMs(command) / perArchiveMs(extraction));
    return 0;
}
