// The CSV import: input = a results file | a payouts file (either may be of any form the import
// recognises, or of none). Previewed, imported into a fresh data root, then imported again, as
// import-csv runs. A failed import leaves the tree as it was; an import that worked, repeated,
// writes nothing.
#include "dataroot.h"
#include "fuzzsupport.h"

#include "csv/in/csvimport.h"
#include "csv/in/runstore.h"
#include "platform/writerlock.h"

#include <QDirIterator>
#include <QMap>

using namespace ts;

namespace {

// Every file of the tree but the store and the lock, by path.
QMap<QString, QByteArray> tree(const QString& dir)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QFileInfo(path).fileName();
        if (name.startsWith(QLatin1String(csvin::RunStoreName)) || name == QLatin1String(WriterLockName))
            continue;
        out[path] = fuzz::read(path);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString files = fuzz::scratch() + QStringLiteral("in/");
    const QString root = fuzz::scratch() + QStringLiteral("root/");
    QDir(root).removeRecursively();
    TS_FUZZ_CHECK(QDir().mkpath(files));
    for (const char* sub : {"lzh", "開催場", "成績"})
        TS_FUZZ_CHECK(QDir().mkpath(root + QString::fromUtf8(sub)));
    TS_FUZZ_CHECK(fuzz::setDataRoot(root));

    const auto part = fuzz::split(data, size, 2);
    QStringList paths;
    for (int i = 0; i < 2; ++i) {
        const QString path = files + (i == 0 ? QStringLiteral("results.csv") : QStringLiteral("payouts.csv"));
        fuzz::write(path, part[std::size_t(i)]);
        paths << path;
    }

    const csvin::Preview p = csvin::preview(paths);
    TS_FUZZ_CHECK(p.days >= 0 && p.races >= 0 && p.rows >= 0 && p.badRows >= 0);
    TS_FUZZ_CHECK(p.firstDate <= p.lastDate);

    const WriterLock lock = WriterLock::acquire(root, QStringLiteral("fuzz_csv"));
    TS_FUZZ_CHECK(lock.held());
    const auto before = tree(root);
    const csvin::Summary first = csvin::importFiles(paths, {});
    const auto after = tree(root);
    if (!first.ok()) {
        TS_FUZZ_CHECK(!first.error.isEmpty());
        TS_FUZZ_CHECK(after == before);
        return 0;
    }
    TS_FUZZ_CHECK(first.daysNew >= 0 && first.races >= 0 && first.rows >= 0);
    const csvin::Summary again = csvin::importFiles(paths, {});
    TS_FUZZ_CHECK(again.ok());
    TS_FUZZ_CHECK(again.daysNew == 0 && again.daysRebuilt == 0);
    TS_FUZZ_CHECK(tree(root) == after);
    return 0;
}
