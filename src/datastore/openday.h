#pragma once
// Opening a race day into the open data set: reference files 5, 6 and 3 first, then the day's card
// (1), horse (2) and, when filed, results (11) files.
#include "datastore/era.h"
#include "platform/filetable.h"

#include <QString>

namespace ts::openday {

enum class ReferenceResult { Opened, NoJockeyFile, NoTrainerFile, NoStandardTimeFile };
// "騎手ﾌｧｲﾙが見つかりません", "調教師ﾌｧｲﾙが見つかりません", "基準Ｔﾌｧｲﾙが見つかりません".
QString message(ReferenceResult r);

// Step 1: closes all files, opens the jockey (5) and trainer (6) files through "Kishu.ini" (8) and
// "Chou.ini" (9), then "基準Ｔ.yes" (3), or the standard-time file `standardTimes` when one is
// given. On failure closes 1, 2, 3, 8 and 9.
ReferenceResult openReferenceFiles(FileTable& files, const QString& standardTimes = {});
// Step 1 again when the jockey, trainer or standard-time file is not open (a later step 1 failed
// while the selection window stayed open), so that a day never opens without them.
ReferenceResult ensureReferenceFiles(FileTable& files);

enum class DayResult { Opened, NoCardFile, NoHorseFile };
// Opens card, horse and results files of the card file `cardName` in `meetingFolder`; the reference
// files are step 1's.
DayResult openDay(FileTable& files, const QString& meetingFolder, const QString& cardName);

// The first "dat" of the card file's name replaced by "ddt" / "sei".
QString horseFileName(const QString& cardName);
QString resultsFileName(const QString& cardName);

// A filed card file by name ("96東京31.dat") or by path; empty when there is none.
QString findCardFile(const QString& nameOrPath);
// Every filed card file under the data root, sorted by name: racecourse folder, meeting, day (a
// day's file names in dayOrder). *unreadable gets "path (reason)" for every folder or card file
// that is there but cannot be read.
QStringList filedCardFiles(QStringList* unreadable = nullptr);
// A day file's name as it sorts: its leading two-digit year as the full year, so that "00東京31.dat"
// follows "99東京31.dat"; other names as they are.
QString dayOrder(const QString& fileName);

// The date the open day's texts are worded for: its results' date, else its card's year with month
// and day unknown; 0 when neither gives one.
era::DateKey wordingDate(const FileTable& files);

} // namespace ts::openday
