// The race view of one race — every read of the board plus the prediction — for an 18-runner race
// with a 600-record jockey file and a 500-record trainer file; and `turfscan-cli race --json` run
// once per race over every race of the demo days. Prints figures.
#include "analysis/raceview.h"
#include "datastore/openday.h"
#include "datastore/racecard.h"
#include "platform/datatree.h"
#include "model/demodata.h"
#include "support/fixtureroot.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace ts;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

template <typename F>
std::vector<double> timeMs(int iterations, F&& f)
{
    std::vector<double> ms;
    ms.reserve(std::size_t(iterations));
    QElapsedTimer t;
    for (int i = 0; i < iterations; ++i) {
        t.start();
        f();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return ms;
}

int largestField(const model::RaceDay& day)
{
    int best = 1;
    for (std::size_t r = 0; r < day.races.size(); ++r)
        if (day.races[r].runners.size() > day.races[std::size_t(best - 1)].runners.size())
            best = int(r) + 1;
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);

    {
        fixture::FixtureRoot root;
        const model::RaceDay& day = fixture::sampleDay();
        if (!root.isValid()
            || !root.writeReferenceFiles(fixture::padded(fixture::sampleJockeys(), 600, 5000),
                                         fixture::padded(fixture::sampleTrainers(), 500, 6000), fixture::sampleStandardTimes())
            || !root.fileDay(day, fixture::sampleResults()) || !root.openDay(day)) {
            std::fprintf(stderr, "could not write the fixture day\n");
            return 1;
        }
        const int race = largestField(day);
        const FileTable& files = root.files();
        constexpr int Iterations = 2000;
        int sink = 0;
        const auto view = timeMs(Iterations, [&] { sink += loadRace(files, race).prediction.recommended[1]; });
        const auto predictOnly = timeMs(Iterations, [&] {
            sink += prediction::predict(files.at(CardFileNo), files.at(HorseFileNo), files.at(StandardTimeFileNo), race)
                        .recommended[1];
        });
        std::printf("race %d of %s, %d runners, 600 jockey and 500 trainer records, %d iterations (%d)\n", race,
                    qPrintable(model::dayName(day)), card::runnersOf(files.at(CardFileNo), race), Iterations, sink);
        std::printf("  loadRace (reads + prediction): median %.3f ms, min %.3f ms\n", median(view),
                    *std::min_element(view.begin(), view.end()));
        std::printf("  prediction alone:              median %.3f ms, min %.3f ms\n", median(predictOnly),
                    *std::min_element(predictOnly.begin(), predictOnly.end()));
    }

    QTemporaryDir demo;
    QString error;
    if (!demo.isValid() || !model::writeDemoRoot(demo.path(), model::DefaultSeed, &error)) {
        std::fprintf(stderr, "could not write the demo root: %s\n", qPrintable(error));
        return 1;
    }
    if (!root::set(demo.path())) {
        std::fprintf(stderr, "could not use the demo root\n");
        return 1;
    }
    const QString cli = QStringLiteral(TS_BIN_DIR "/turfscan-cli");
    int races = 0, failures = 0;
    QElapsedTimer total;
    total.start();
    for (const QString& path : openday::filedCardFiles()) {
        RecordFile card;
        card.open(path);
        for (int r = 1; r <= card::MaxRaces; ++r) {
            if (card.eofAt(card::raceBase(r) + 1))
                break;
            QProcess p;
            p.start(cli, {QStringLiteral("race"), QStringLiteral("--root"), demo.path(), QFileInfo(path).fileName(),
                          QString::number(r), QStringLiteral("--json")});
            if (!p.waitForFinished(30000) || p.exitCode() != 0)
                ++failures;
            ++races;
        }
    }
    const double seconds = double(total.nsecsElapsed()) / 1e9;
    std::printf("turfscan-cli race --json over the demo days: %d races in %.2f s, %.1f races/s (%d failed)\n", races,
                seconds, races / seconds, failures);
    return failures == 0 ? 0 : 1;
}
