#include "cli/cli.h"

#include "csv/in/columnmap.h"
#include "csv/in/csvimport.h"
#include "datastore/newroot.h"
#include "datastore/racecourse.h"
#include "platform/installdirs.h"
#include "platform/datatree.h"
#include "platform/text.h"
#include "platform/writerlock.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace ts::cli {

namespace {

// A data root that is not there yet, or an empty folder, is laid out as init does, under the lock.
bool layOutBareRoot(const QStringList& args)
{
    QStringList copy = args;
    bool missing = false;
    const QString dir = root::choose(takeOption(copy, u"--root"_s, &missing));
    if (missing || dir.isEmpty())
        return true; // takeRoot says what is wrong
    const QString abs = QDir::isAbsolutePath(dir) ? dir : QDir::currentPath() + u'/' + dir;
    if (fs::folderExists(abs) && !QDir(abs).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        return true;
    WriterLock lock;
    const newroot::Report r = newroot::create(abs, install::dataDir(), [&](const QString& made) {
        lock = WriterLock::acquire(made, u"turfscan-cli import-csv"_s, [] { err(u8(WaitingForWriterText)); });
        return lock.held() ? QString() : lockRefusal(lock);
    });
    if (!r.ok()) {
        err(u"import-csv: " + r.error);
        return false;
    }
    err(u"データフォルダ %1 を作りました (init と同じ内容: lzh/, 開催場/, 成績/, 基準Ｔ.yes, kishu.dat, chou.dat …)"_s.arg(fs::shownName(r.dir)));
    return true;
}

const char* const Help =
    "turfscan-cli import-csv [--root DIR] [--skip-bad-rows] [--no-wait] [--json] [--map MAP] FILE...\n"
    "\n"
    "Imports race results and cards from CSV files into the data tree: results files (one row per\n"
    "runner per race), races files (one row per race), odds files and payouts files (wide or long\n"
    "form), recognised by their header rows, comma-, tab- or semicolon-separated, in UTF-8 (with or\n"
    "without BOM) or CP932; FILE - is standard input. Rows of one race join by race id across the\n"
    "files. Races without meeting and day numbers are numbered from their dates (derived_meetings);\n"
    "races of racecourses other than JRA's ten are left out and counted. A missing or empty data root\n"
    "is laid out first as init does. The rows are kept in runs.sqlite in the data root; every\n"
    "race day they hold is filed as its card and horse file, and its results file when the rows have\n"
    "places, with past runs and statistics from the rows imported before. A day filed from an archive\n"
    "is left as it is. docs/csv.md lists the headers and value forms.\n"
    "\n"
    "  --root DIR       the data root (else $TURFSCAN_ROOT, else ~/turfscan)\n"
    "  --skip-bad-rows  leave out the rows that cannot be read (listed) instead of importing nothing\n"
    "  --no-wait        when another import or writer holds the data root, stop at once (exit 1)\n"
    "  --map MAP        a column map for the files named after it (up to the next --map): lines\n"
    "                   SOURCE HEADER = FIELD and FIELD := VALUE, # comments (docs/csv.md)\n"
    "  --json           the summary as one JSON object: days_new, days_rebuilt, races, rows,\n"
    "                   rows_skipped, values_cut, foreign_rows, derived_meetings, problems\n"
    "\n"
    "A bad row is named as FILE:LINE:COLUMN. Without FILE, only what an interrupted import left to\n"
    "write is written. Exit status: 0 imported, 1 nothing imported (bad rows, an unreadable file, the\n"
    "root held by another writer) or the output could not be written, 2 bad arguments or no usable\n"
    "data root.";

} // namespace

int importCsvCommand(QStringList args)
{
    if (wantsHelp(args)) {
        out(u8(Help));
        return ExitOk;
    }
    const bool skip = takeFlag(args, u"--skip-bad-rows"_s);
    const bool json = takeFlag(args, u"--json"_s);
    const bool noWait = takeFlag(args, u"--no-wait"_s);
    const QDir startDir = QDir::current();
    // Each --map applies to the files after it, up to the next one.
    QStringList files;
    std::vector<std::shared_ptr<const csvin::ColumnMap>> maps;
    std::shared_ptr<const csvin::ColumnMap> map;
    for (qsizetype i = 0; i < args.size();) {
        if (args[i] != u"--map") {
            ++i;
            continue;
        }
        if (i + 1 >= args.size()) {
            err(u"--map needs a file"_s);
            return ExitUsage;
        }
        args.removeAt(i);
        const QString path = args.takeAt(i);
        QString why;
        const auto loaded = csvin::ColumnMap::load(path == u"-" ? path : startDir.absoluteFilePath(path), &why);
        if (!loaded) {
            err(u"import-csv: " + why);
            return ExitFailed;
        }
        // Marks the place: files after this index take the map.
        args.insert(i, u"\x01map"_s + QString::number(qsizetype(maps.size())));
        maps.push_back(std::make_shared<const csvin::ColumnMap>(*loaded));
    }
    // A map that no file follows applies to nothing: its columns are in none of its files.
    {
        QStringList rest = args;
        takeOption(rest, u"--root"_s);
        for (qsizetype i = 0; i < rest.size(); ++i) {
            if (rest[i].startsWith(u"\x01map") && (i + 1 == rest.size() || rest[i + 1].startsWith(u"\x01map"))) {
                err(u"import-csv: %1: この --map の後に取り込むﾌｧｲﾙがありません"_s.arg(maps[std::size_t(rest[i].mid(4).toLongLong())]->name()));
                return ExitUsage;
            }
        }
    }
    if (!layOutBareRoot(args))
        return ExitFailed;
    if (!takeRoot(args))
        return ExitUsage;
    QStringList paths;
    std::vector<std::shared_ptr<const csvin::ColumnMap>> fileMaps;
    for (const QString& a : args) {
        if (a.startsWith(u"\x01map")) {
            map = maps[std::size_t(a.mid(4).toLongLong())];
            continue;
        }
        paths << (a == u"-" ? a : startDir.absoluteFilePath(a));
        fileMaps.push_back(map);
    }
    fs::createFolder(root::kaisai());
    fs::createFolder(root::seiseki());

    const WriterLock lock = lockWriter(u"turfscan-cli import-csv"_s, noWait);
    if (!lock.held())
        return ExitFailed;
    csvin::Options options;
    options.skipBadRows = skip;
    options.maps = fileMaps;
    const csvin::Summary s = csvin::importFiles(paths, options);
    if (json) {
        QJsonArray problems;
        for (const QString& p : s.problems)
            problems.append(p);
        QJsonObject o{{u"days_new"_s, s.daysNew},   {u"days_rebuilt"_s, s.daysRebuilt},
                      {u"races"_s, s.races},        {u"rows"_s, s.rows},
                      {u"rows_skipped"_s, s.rowsSkipped}, {u"values_cut"_s, s.valuesCut},
                      {u"foreign_rows"_s, s.foreignRows}, {u"problems"_s, problems}};
        QJsonArray derived;
        for (const csvin::DerivedDay& d : s.derivedMeetings)
            derived.append(QJsonObject{{u"date"_s, u"%1-%2-%3"_s.arg(d.date / 10000).arg(d.date / 100 % 100, 2, 10, QChar(u'0')).arg(d.date % 100, 2, 10, QChar(u'0'))},
                                       {u"racecourse"_s, racecourseNameByNumber(d.course)},
                                       {u"meeting"_s, d.kai},
                                       {u"day"_s, d.nithi}});
        o.insert(u"derived_meetings"_s, derived);
        if (!s.error.isEmpty())
            o.insert(u"error"_s, s.error);
        out(jsonText(o));
    } else {
        for (const QString& p : s.problems)
            out(shown(p));
        if (!s.derivedMeetings.empty()) {
            QStringList days;
            for (const csvin::DerivedDay& d : s.derivedMeetings)
                days << csvin::derivedText(d);
            out(u"開催回数・開催日数を日付から決めた日 %1: %2"_s.arg(s.derivedMeetings.size()).arg(days.join(u"、")));
        }
        if (!s.error.isEmpty()) {
            // What was read, not what was filed: nothing counts as imported until the run ends well.
            err(u"import-csv: " + s.error);
            out(u"取り込みは終わっていません (読んだレース %1、行 %2)。理由を直して、もう一度して下さい"_s.arg(s.races).arg(s.rows));
        } else {
            out(u"新しい日 %1、作り直した日 %2、レース %3、行 %4、除いた行 %5、切り詰めた値 %6"_s.arg(s.daysNew)
                    .arg(s.daysRebuilt)
                    .arg(s.races)
                    .arg(s.rows)
                    .arg(s.rowsSkipped)
                    .arg(s.valuesCut));
        }
    }
    return s.ok() ? ExitOk : ExitFailed;
}

} // namespace ts::cli
