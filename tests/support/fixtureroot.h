#pragma once
// A data root for a test: a fresh one laid out by the demo's root writer in a temporary folder, and
// the sample season's day, results and reference files that most tests read.
#include "model/rootwriter.h"

#include "platform/filetable.h"

#include <QTemporaryDir>

namespace ts::fixture {

// The fixtures are made of the demo model's days, results and people.
using namespace ts::model;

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
        return model::writeReferenceFiles(path(), jockeys, trainers, standardTimes);
    }

    QString cardPath(const RaceDay& day) const { return model::cardPath(path(), day); }
    QString horsePath(const RaceDay& day) const { return model::horsePath(path(), day); }
    QString resultsPath(const RaceDay& day) const { return model::resultsPath(path(), day); }
    bool fileDay(const RaceDay& day) { return model::fileDay(path(), day); }
    bool fileDay(const RaceDay& day, const std::vector<RaceResult>& results)
    {
        return model::fileDay(path(), day, &results);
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
