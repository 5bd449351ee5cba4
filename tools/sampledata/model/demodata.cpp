#include "model/demodata.h"

#include "model/rootwriter.h"
#include "model/season.h"

#include <QDir>

namespace ts::model {

namespace {
bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}
} // namespace

QString demoArchiveName(const SimDay& d)
{
    return d.date.toString(QStringLiteral("yyMMdd")) + d.day.course + u".lzh";
}

bool writeDemoRoot(const QString& dir, quint32 seed, QString* error)
{
    if (!QDir().mkpath(dir))
        return fail(error, QStringLiteral("cannot create %1").arg(dir));
    const QString root = QDir(dir).absolutePath() + u'/';
    const Season& s = season(seed);
    if (!layOutRoot(root, s.jockeys, s.trainers, s.standardTimes)
        || !writeBytes(root + QString::fromUtf8(DemoMarker), QByteArray("TurfScan demo data root\n")))
        return fail(error, QStringLiteral("cannot lay out the data root in %1").arg(root));
    for (const SimDay& d : s.days) {
        if (d.filed) {
            if (!fileDay(root, d.day, &d.results))
                return fail(error, QStringLiteral("cannot file %1").arg(dayName(d.day)));
            continue;
        }
        // Not filed yet: its race-data and results archives wait in lzh/ for unpacking.
        const QDateTime stamp(d.date, QTime(18, 0), Qt::UTC);
        const QString name = demoArchiveName(d);
        if (!makeLhaArchive(root + u"lzh/" + name, raceDataMembers(d.day), stamp, error)
            || !makeLhaArchive(root + u"lzh/s" + name, resultsMembers(d.day, d.results), stamp.addDays(1), error))
            return false;
    }
    return true;
}

} // namespace ts::model
