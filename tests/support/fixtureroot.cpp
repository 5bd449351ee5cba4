#include "support/fixtureroot.h"

#include "datastore/openday.h"
#include "datastore/racecourse.h"
#include "datastore/settingsfile.h"
#include "platform/datatree.h"
#include "platform/filetable.h"
#include "model/demodata.h"
#include "model/season.h"

#include <QDir>
#include <QFile>

namespace ts::fixture {

namespace {
const Season& sampleSeason() { return season(DefaultSeed); }

const SimDay& sampleSimDay()
{
    for (const SimDay& d : sampleSeason().days)
        if (dayName(d.day) == QString::fromUtf8("96東京41"))
            return d;
    qFatal("the sample season has no day 96東京41");
}
} // namespace

const RaceDay& sampleDay() { return sampleSimDay().day; }
const std::vector<RaceResult>& sampleResults() { return sampleSimDay().results; }

RaceDay movedYears(RaceDay day, int years)
{
    const auto move = [years](QString& yy) {
        bool ok = false;
        const int y = yy.toInt(&ok);
        if (ok && yy.size() == 2)
            yy = digitsOf((y + years % 100 + 100) % 100, 2);
    };
    move(day.year);
    for (Race& race : day.races)
        for (Runner& runner : race.runners) {
            move(runner.birthYear);
            for (PastRun& run : runner.runs)
                move(run.year);
        }
    return day;
}
const std::vector<Person>& sampleJockeys() { return sampleSeason().jockeys; }
const std::vector<Person>& sampleTrainers() { return sampleSeason().trainers; }
const StandardTable& sampleStandardTimes() { return sampleSeason().standardTimes; }

FixtureRoot::FixtureRoot()
{
    m_valid = m_dir.isValid() && layOutRoot(path(), sampleJockeys(), sampleTrainers(), sampleStandardTimes())
           && root::set(path());
}

QString FixtureRoot::path() const { return m_dir.path() + u'/'; }

bool FixtureRoot::makeArchive(const QString& archiveName, const std::vector<Member>& members, QString* error)
{
    return makeLhaArchive(filePath(u"lzh/" + archiveName), members, QDateTime(QDate(1996, 10, 1), QTime(9, 0), Qt::UTC),
                          error);
}

bool FixtureRoot::openDay(FileTable& files, const RaceDay& day)
{
    if (openday::openReferenceFiles(files) != openday::ReferenceResult::Opened)
        return false;
    const QString card = cardPath(day);
    const qsizetype slash = card.lastIndexOf(u'/');
    return openday::openDay(files, card.left(slash + 1), card.mid(slash + 1)) == openday::DayResult::Opened;
}

std::vector<Person> padded(std::vector<Person> people, std::size_t count, int firstCode)
{
    const std::size_t sample = people.size();
    for (std::size_t i = 0; sample > 0 && people.size() < count; ++i) {
        Person p = people[i % sample];
        p.code = digitsOf(firstCode + int(i), 4);
        people.push_back(p);
    }
    return people;
}

} // namespace ts::fixture
