#pragma once
// Data roots laid out as the program expects: lzh/, 開催場/, 成績/, "Kishu.ini" and "Chou.ini" naming
// "kishu.dat" and "chou.dat", "基準Ｔ.yes" and the help file. FixtureRoot is a fresh one in a temporary
// folder for a test; the free functions write into any folder (the demo data root uses them).
#include "support/lhaarchive.h"
#include "support/writers.h"

#include "platform/filetable.h"

#include <QTemporaryDir>

namespace ts::fixture {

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

class FixtureRoot {
public:
    // Laid out with the reference files of the sample season; made the data root and the working
    // directory (ts::root::set).
    FixtureRoot();
    FixtureRoot(const FixtureRoot&) = delete;
    FixtureRoot& operator=(const FixtureRoot&) = delete;

    bool isValid() const { return m_valid; }
    QString path() const; // ends in "/"
    QString filePath(const QString& relative) const { return path() + relative; }

    bool writeReferenceFiles(const std::vector<Person>& jockeys, const std::vector<Person>& trainers,
                             const StandardTable& standardTimes)
    {
        return fixture::writeReferenceFiles(path(), jockeys, trainers, standardTimes);
    }

    QString cardPath(const RaceDay& day) const { return fixture::cardPath(path(), day); }
    QString horsePath(const RaceDay& day) const { return fixture::horsePath(path(), day); }
    QString resultsPath(const RaceDay& day) const { return fixture::resultsPath(path(), day); }
    bool fileDay(const RaceDay& day) { return fixture::fileDay(path(), day); }
    bool fileDay(const RaceDay& day, const std::vector<RaceResult>& results)
    {
        return fixture::fileDay(path(), day, &results);
    }

    // lzh/<archiveName> made with `lha a` from the members.
    bool makeArchive(const QString& archiveName, const std::vector<Member>& members, QString* error = nullptr);

    // Opens the reference files and the filed day into `files` (the root's own table when none is
    // given), as choosing the day in the selection window does. True when everything opened.
    bool openDay(FileTable& files, const RaceDay& day);
    bool openDay(const RaceDay& day) { return openDay(m_files, day); }
    FileTable& files() { return m_files; }

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
    FileTable m_files; // closed before the folder goes
};

// The sample race day "96東京41" (5 October 1996): 12 races at 東京 of 9, 12, 16, 14, 10, 16, 12, 13,
// 15, 17, 18 and 11 runners; turf and dirt, a steeplechase (race 4, track "51"), a race of debut
// horses without past runs (race 5), a 4歳指定 race (7), a 5歳以上 race (10), handicaps (9, 10, 12),
// an open stakes race (11). The other runners have up to five past runs, each the result of an
// earlier race of the season. Its results have a dead heat for first in race 8. The same every run.
const RaceDay& sampleDay();
const std::vector<RaceResult>& sampleResults();
// `day` moved by `years`: its year, the runners' birth years and the years of their past runs, as
// two-digit years (96 moved by 24 is 20). Its results keep their months and days.
RaceDay movedYears(RaceDay day, int years);
// The reference data of the sample season: 158 jockey records (155 codes, three of them twice, kind
// "3" for 0151 to 0155, some without a stable), 206 trainer records (202 codes, four twice).
const std::vector<Person>& sampleJockeys();
const std::vector<Person>& sampleTrainers();
// `people` followed by copies of them under unused codes from `firstCode` on, `count` records in all.
std::vector<Person> padded(std::vector<Person> people, std::size_t count, int firstCode);
const StandardTable& sampleStandardTimes();

} // namespace ts::fixture
