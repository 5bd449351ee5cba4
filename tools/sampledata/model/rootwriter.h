#pragma once
// Data roots laid out as the program expects: lzh/, 開催場/, 成績/, "Kishu.ini" and "Chou.ini" naming
// "kishu.dat" and "chou.dat", "基準Ｔ.yes" and the help file, and race days filed into them or packed
// as the archives users download. The demo data root and the tests' fixtures are written with these.
#include "model/lhaarchive.h"
#include "model/writers.h"

namespace ts::model {

// The folders, the two settings files, the reference files and (when the source tree has it) the
// help file, in `root` (a folder path ending in "/").
bool layOutRoot(const QString& root, const std::vector<Person>& jockeys, const std::vector<Person>& trainers,
                const StandardTable& standardTimes);
// Replaces the jockey file "kishu.dat", the trainer file "chou.dat" and "基準Ｔ.yes".
bool writeReferenceFiles(const QString& root, const std::vector<Person>& jockeys,
                         const std::vector<Person>& trainers, const StandardTable& standardTimes);

// Where a day's files are filed: 開催場/<racecourse>/<meeting>/<name>.dat and .ddt, 成績/<name>.sei.
QString cardPath(const QString& root, const RaceDay& day);
QString horsePath(const QString& root, const RaceDay& day);
QString resultsPath(const QString& root, const RaceDay& day);
// Files the day's card and horse file, and its results file when given, as unpacking would.
bool fileDay(const QString& root, const RaceDay& day, const std::vector<RaceResult>* results = nullptr);

// The members of a race-data archive ("jra#den1.dat", "jra#umaj.dat") and of a results archive
// ("jra#sei1.dat").
std::vector<Member> raceDataMembers(const RaceDay& day);
std::vector<Member> resultsMembers(const RaceDay& day, const std::vector<RaceResult>& results);

} // namespace ts::model
