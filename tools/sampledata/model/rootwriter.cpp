#include "model/rootwriter.h"

#include "datastore/racecourse.h"
#include "datastore/settingsfile.h"
#include "platform/datatree.h"

#include <QDir>
#include <QFile>

namespace ts::model {

bool writeReferenceFiles(const QString& root, const std::vector<Person>& jockeys,
                         const std::vector<Person>& trainers, const StandardTable& standardTimes)
{
    return writeBytes(root + u"kishu.dat", jockeyFile(jockeys)) && writeBytes(root + u"chou.dat", trainerFile(trainers))
        && writeBytes(root + QString::fromUtf8(StandardTimeName), standardTimeFile(standardTimes));
}

bool layOutRoot(const QString& root, const std::vector<Person>& jockeys, const std::vector<Person>& trainers,
                const StandardTable& standardTimes)
{
    if (!QDir().mkpath(root + u"lzh") || !QDir().mkpath(root + QString::fromUtf8("開催場"))
        || !QDir().mkpath(root + QString::fromUtf8("成績"))
        || !writeBytes(root + QString::fromUtf8(KishuIniName), settingsIni(QStringLiteral("kishu.dat"), settings::KishuPadding))
        || !writeBytes(root + QString::fromUtf8(ChouIniName), settingsIni(QStringLiteral("chou.dat"), settings::ChouPadding))
        || !writeReferenceFiles(root, jockeys, trainers, standardTimes))
        return false;
    const QString help = QStringLiteral(TS_SOURCE_DIR "/data/") + QString::fromUtf8(HelpFileName);
    if (!QFile::exists(help))
        return true; // the source tree has no help file yet
    const QString target = root + QString::fromUtf8(HelpFileName);
    QFile::remove(target);
    return QFile::copy(help, target);
}

namespace {
QString meetingFolder(const QString& root, const RaceDay& day)
{
    return root + QString::fromUtf8("開催場/") + racecourseName(day.course) + u'/' + day.kai + u'/';
}
} // namespace

QString cardPath(const QString& root, const RaceDay& day) { return meetingFolder(root, day) + dayName(day) + u".dat"; }
QString horsePath(const QString& root, const RaceDay& day) { return meetingFolder(root, day) + dayName(day) + u".ddt"; }

QString resultsPath(const QString& root, const RaceDay& day)
{
    return root + QString::fromUtf8("成績/") + dayName(day) + u".sei";
}

bool fileDay(const QString& root, const RaceDay& day, const std::vector<RaceResult>* results)
{
    return writeBytes(cardPath(root, day), cardFile(day)) && writeBytes(horsePath(root, day), horseFile(day))
        && (!results || writeBytes(resultsPath(root, day), resultsFile(day, *results)));
}

std::vector<Member> raceDataMembers(const RaceDay& day)
{
    return {{QStringLiteral("jra#den1.dat"), cardFile(day)}, {QStringLiteral("jra#umaj.dat"), horseFile(day)}};
}

std::vector<Member> resultsMembers(const RaceDay& day, const std::vector<RaceResult>& results)
{
    return {{QStringLiteral("jra#sei1.dat"), resultsFile(day, results)}};
}

} // namespace ts::model
