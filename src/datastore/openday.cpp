#include "datastore/openday.h"

#include "datastore/racecard.h"
#include "datastore/results.h"
#include "datastore/settingsfile.h"
#include "platform/datatree.h"
#include "platform/parallel.h"
#include "platform/text.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace ts::openday {

QString message(ReferenceResult r)
{
    switch (r) {
    case ReferenceResult::NoJockeyFile: return u"騎手ﾌｧｲﾙが見つかりません"_s;
    case ReferenceResult::NoTrainerFile: return u"調教師ﾌｧｲﾙが見つかりません"_s;
    case ReferenceResult::NoStandardTimeFile: return u"基準Ｔﾌｧｲﾙが見つかりません"_s;
    case ReferenceResult::Opened: break;
    }
    return {};
}

namespace {
// The settings file is held open as number `iniNo` while it is read, as the original did.
bool openThroughSettings(FileTable& files, int iniNo, const char* iniName, int fileNo)
{
    const QString ini = root::dir() + u8(iniName);
    if (!files.open(iniNo, ini))
        return false;
    const auto path = settings::readPath(ini);
    return path && !path->isEmpty() && files.open(fileNo, *path);
}

ReferenceResult fail(FileTable& files, ReferenceResult r)
{
    for (int n : {CardFileNo, HorseFileNo, StandardTimeFileNo, KishuIniNo, ChouIniNo})
        files.close(n);
    return r;
}
} // namespace

ReferenceResult openReferenceFiles(FileTable& files, const QString& standardTimes)
{
    files.closeAll();
    if (!openThroughSettings(files, KishuIniNo, KishuIniName, JockeyFileNo))
        return fail(files, ReferenceResult::NoJockeyFile);
    if (!openThroughSettings(files, ChouIniNo, ChouIniName, TrainerFileNo))
        return fail(files, ReferenceResult::NoTrainerFile);
    if (!files.open(StandardTimeFileNo, standardTimes.isEmpty() ? root::dir() + u8(StandardTimeName) : standardTimes))
        return fail(files, ReferenceResult::NoStandardTimeFile);
    return ReferenceResult::Opened;
}

ReferenceResult ensureReferenceFiles(FileTable& files)
{
    for (int n : {StandardTimeFileNo, JockeyFileNo, TrainerFileNo})
        if (!files.isOpen(n))
            return openReferenceFiles(files);
    return ReferenceResult::Opened;
}

QString horseFileName(const QString& cardName)
{
    QString s = cardName;
    const qsizetype i = s.indexOf(u"dat");
    return i < 0 ? s : s.replace(i, 3, u"ddt"_s);
}

QString resultsFileName(const QString& cardName)
{
    QString s = cardName;
    const qsizetype i = s.indexOf(u"dat");
    return i < 0 ? s : s.replace(i, 3, u"sei"_s);
}

DayResult openDay(FileTable& files, const QString& meetingFolder, const QString& cardName)
{
    if (cardName.isEmpty() || !files.open(CardFileNo, meetingFolder + cardName))
        return DayResult::NoCardFile;
    if (!files.open(HorseFileNo, meetingFolder + horseFileName(cardName))) {
        files.close(CardFileNo);
        return DayResult::NoHorseFile;
    }
    files.close(ResultsFileNo);
    files.open(ResultsFileNo, root::seiseki() + resultsFileName(cardName)); // a day without results is fine
    return DayResult::Opened;
}

namespace {

// What a folder of the tree was found to hold: a card file, or one that cannot be read and why.
struct Found {
    QString path, why; // why: empty for a readable card file
};

// The card files of a meeting folder in day order, or the folder when it cannot be read.
std::vector<Found> cardsIn(const QString& folder)
{
    const QDir dir(folder);
    if (QString why = fs::unreadable(dir.path()); !why.isEmpty())
        return {{dir.path(), std::move(why)}};
    std::vector<std::pair<QString, QString>> cards; // (dayOrder, name)
    for (const QString& card : dir.entryList({u"*.dat"_s}, QDir::Files, QDir::Name))
        cards.emplace_back(dayOrder(card), card);
    std::stable_sort(cards.begin(), cards.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Found> found;
    for (const auto& card : cards) {
        const QString path = dir.filePath(card.second);
        found.push_back({path, fs::unreadable(path)});
    }
    return found;
}

} // namespace

QStringList filedCardFiles(QStringList* unreadable)
{
    // A folder or file that cannot be read is named, never taken for one that is not there. The
    // racecourse folders are listed in turn, their meeting folders (thousands of card files over the
    // years, each opened) on a few threads; what was found is given in the order met.
    struct Folder {
        QString meeting; // a meeting folder to look in, or empty
        std::vector<Found> found;
    };
    std::vector<Folder> folders;
    const auto readable = [&](const QString& path) {
        QString why = fs::unreadable(path);
        if (why.isEmpty())
            return true;
        folders.push_back({{}, {{path, std::move(why)}}});
        return false;
    };
    const QDir kaisai(root::kaisai());
    if (readable(kaisai.path()))
        for (const QString& course : kaisai.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            const QDir courseDir(kaisai.filePath(course));
            if (readable(courseDir.path()))
                for (const QString& meeting : courseDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
                    folders.push_back({courseDir.filePath(meeting), {}});
        }
    forEachIndex(qsizetype(folders.size()), treeThreads(), 2, [&](long long i) {
        if (Folder& f = folders[std::size_t(i)]; !f.meeting.isEmpty())
            f.found = cardsIn(f.meeting);
    });
    QStringList out;
    for (const Folder& f : folders)
        for (const Found& e : f.found) {
            if (e.why.isEmpty())
                out << e.path;
            else if (unreadable)
                *unreadable << u"%1 (%2)"_s.arg(e.path, e.why);
        }
    return out;
}

QString findCardFile(const QString& nameOrPath)
{
    if (nameOrPath.contains(u'/'))
        return QFileInfo(nameOrPath).isFile() ? QFileInfo(nameOrPath).absoluteFilePath() : QString();
    for (const QString& path : filedCardFiles())
        if (QFileInfo(path).fileName() == nameOrPath)
            return path;
    return {};
}

QString dayOrder(const QString& fileName)
{
    const QString year = era::yearText(fileName.left(2));
    return year.size() == 4 ? year + fileName.mid(2) : fileName;
}

era::DateKey wordingDate(const FileTable& files)
{
    if (const auto date = results::dayDate(files.file(ResultsFileNo)))
        return *date;
    return era::wordingDate(files.at(CardFileNo).text(card::Year));
}

} // namespace ts::openday
