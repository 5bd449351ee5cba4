// sampledata --out DIR [--seed N] [--seasons N [--first-year YYYY] [--archives | --csv]]: writes
// the demo data root, the quick one of a few days or whole seasons, or the seasons as the public
// dataset's two CSV files. A folder that holds anything but a previous demo root is left alone, so
// user data is never deleted. sampledata --market-report DIR prints how the betting market of a
// data root's filed results behaves.
#include "model/demodata.h"
#include "model/marketreport.h"
#include "model/seasons.h"

#include "csv/out/export.h"
#include "platform/datatree.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

using namespace ts::model;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sampledata"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a demo data root: filed race days with results, "
                                                    "archives waiting in lzh/, reference files."));
    parser.addHelpOption();
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("Folder of the data root."), QStringLiteral("DIR"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the simulated season (default %1).")
                                                              .arg(DefaultSeed),
                                  QStringLiteral("N"), QString::number(DefaultSeed));
    const QCommandLineOption seasons(QStringLiteral("seasons"),
                                     QStringLiteral("Whole seasons (1 to %1, to %2 at the latest) instead of the quick "
                                                    "demo; see tools/sampledata/MODEL.md.")
                                         .arg(MaxSeasons)
                                         .arg(LatestSeason),
                                     QStringLiteral("N"));
    const QCommandLineOption firstYear(QStringLiteral("first-year"),
                                       QStringLiteral("With --seasons: the first season, %1 to %2 (default %3).")
                                           .arg(EarliestFirstYear)
                                           .arg(LatestFirstYear)
                                           .arg(FirstSeason),
                                       QStringLiteral("YYYY"), QString::number(FirstSeason));
    const QCommandLineOption archives(QStringLiteral("archives"),
                                      QStringLiteral("With --seasons: the days as race-data and results archives in "
                                                     "lzh/ instead of filed (at most %1 seasons).")
                                          .arg(MaxArchiveSeasons));
    const QCommandLineOption csv(QStringLiteral("csv"),
                                 QStringLiteral("With --seasons: the seasons as race_result.csv (one row per runner "
                                                "per race) and odds.csv (payouts, wide) instead of a data root."));
    parser.addOption(out);
    parser.addOption(seed);
    parser.addOption(seasons);
    parser.addOption(firstYear);
    const QCommandLineOption marketReport(QStringLiteral("market-report"),
                                          QStringLiteral("Prints the betting market of the data root's filed results "
                                                         "(returns by popularity, payouts, margins, going)."),
                                          QStringLiteral("DIR"));
    parser.addOption(archives);
    parser.addOption(csv);
    parser.addOption(marketReport);
    parser.process(app);

    QTextStream err(stderr);
    if (parser.isSet(marketReport)) {
        const auto market = measureMarket(parser.value(marketReport));
        if (!market) {
            err << "sampledata: " << parser.value(marketReport) << " holds no filed race day with results\n";
            return 1;
        }
        QTextStream(stdout) << marketText(*market);
        return 0;
    }
    if (!parser.isSet(out)) {
        err << "sampledata: --out DIR is required\n";
        return 2;
    }
    bool seedOk = false;
    const quint32 seedValue = parser.value(seed).toUInt(&seedOk);
    if (!seedOk) {
        err << "sampledata: --seed needs a whole number, not \"" << parser.value(seed) << "\"\n";
        return 2;
    }

    int seasonCount = 0;
    int first = FirstSeason;
    if (parser.isSet(seasons)) {
        bool ok = false;
        seasonCount = parser.value(seasons).toInt(&ok);
        const int most = parser.isSet(archives) ? MaxArchiveSeasons : MaxSeasons;
        if (!ok || seasonCount < 1 || seasonCount > most) {
            err << "sampledata: --seasons needs a number from 1 to " << most << ", not \"" << parser.value(seasons)
                << "\"\n";
            return 2;
        }
        first = parser.value(firstYear).toInt(&ok);
        if (!ok || first < EarliestFirstYear || first > LatestFirstYear) {
            err << "sampledata: --first-year needs a year from " << EarliestFirstYear << " to " << LatestFirstYear
                << ", not \"" << parser.value(firstYear) << "\"\n";
            return 2;
        }
        if (const QString problem = seasonsProblem({seasonCount, 0, parser.isSet(archives), first}); !problem.isEmpty()) {
            err << "sampledata: " << problem << "\n";
            return 2;
        }
    } else if (parser.isSet(archives) || parser.isSet(csv) || parser.isSet(firstYear)) {
        err << "sampledata: --"
            << (parser.isSet(csv) ? "csv" : parser.isSet(archives) ? "archives" : "first-year")
            << " goes with --seasons N\n";
        return 2;
    }
    if (parser.isSet(archives) && parser.isSet(csv)) {
        err << "sampledata: --archives and --csv exclude each other\n";
        return 2;
    }

    QDir dir(parser.value(out));
    const QString path = QFileInfo(dir.path()).absoluteFilePath();
    if (QFileInfo(path).exists() && !QFileInfo(path).isDir()) {
        err << "sampledata: " << path << " is not a folder\n";
        return 1;
    }
    if (dir.exists() && !dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!QFileInfo::exists(dir.filePath(QString::fromUtf8(DemoMarker)))) {
            err << "sampledata: " << path << " is not empty and is no demo data root (no "
                << DemoMarker << "); nothing was written\n";
            return 1;
        }
        if (!dir.removeRecursively()) {
            err << "sampledata: cannot clear the old demo data root " << path << "\n";
            return 1;
        }
    }
    QString error;
    if (seasonCount == 0) {
        if (!writeDemoRoot(path, seedValue, &error)) {
            err << "sampledata: " << error << "\n";
            return 1;
        }
        QTextStream(stdout) << "sampledata: demo data root written to " << path << " (seed " << seedValue << ")\n";
        return 0;
    }

    QElapsedTimer timer;
    timer.start();
    SeasonsSummary s;
    if (parser.isSet(csv)) {
        // The seasons are filed into a tree beside the files, which the exporter then reads.
        if (!QDir().mkpath(path) || !QFile(dir.filePath(QString::fromUtf8(DemoMarker))).open(QIODevice::WriteOnly)) {
            err << "sampledata: cannot write into " << path << "\n";
            return 1;
        }
        QTemporaryDir tree(dir.filePath(QStringLiteral(".tree-XXXXXX")));
        ts::csv::ExportSummary e;
        if (!tree.isValid() || !writeSeasons(tree.path(), {seasonCount, seedValue, false, first}, &s, &error)
            || !ts::root::set(tree.path())
            || !(error = ts::csv::writeExport(path, {}, ts::csv::Form::Dataset, &e)).isEmpty()) {
            err << "sampledata: " << (error.isEmpty() ? QStringLiteral("cannot write the seasons") : error) << "\n";
            return 1;
        }
        QTextStream(stdout) << "sampledata: " << seasonCount << (seasonCount == 1 ? " season" : " seasons")
                            << " from " << first << " written to " << path << " as race_result.csv and odds.csv (seed "
                            << seedValue << ") in " << QString::number(timer.elapsed() / 1000.0, 'f', 1) << " s\n"
                            << "  " << e.days << " race days, " << e.races << " races, " << e.rows << " rows ("
                            << e.pastRunRows << " past runs only)\n";
        return 0;
    }
    if (!writeSeasons(path, {seasonCount, seedValue, parser.isSet(archives), first}, &s, &error)) {
        err << "sampledata: " << error << "\n";
        return 1;
    }
    const auto share = [](double part, double whole) -> QString { return QString::number(100.0 * part / whole, 'f', 1) + QStringLiteral("%"); };
    QTextStream(stdout) << "sampledata: " << seasonCount << (seasonCount == 1 ? " season" : " seasons") << " from " << first << " written to " << path
                        << (parser.isSet(archives) ? " as archives in lzh/" : "") << " (seed " << seedValue << ") in "
                        << QString::number(timer.elapsed() / 1000.0, 'f', 1) << " s\n"
                        << "  " << s.days << " race days, " << s.races << " races (turf " << s.turf << ", dirt "
                        << s.dirt << ", steeplechase " << s.jumps << "), fields " << s.minField << " to " << s.maxField
                        << ", mean " << QString::number(double(s.runs) / s.races, 'f', 1) << ", "
                        << QString::number(s.bytes / 1e6, 'f', 1) << " MB\n"
                        << "  favourite won " << share(s.favouriteWins, s.races) << " of the races, win return "
                        << share(s.favouriteWinReturn, 100.0 * s.races) << "\n";
    return 0;
}
