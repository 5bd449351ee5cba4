#include "cli/cli.h"

#include "analysis/backtest/backtest.h"
#include "analysis/raceview.h"
#include "datastore/digits.h"
#include "datastore/era.h"
#include "datastore/openday.h"
#include "datastore/racecard.h"
#include "platform/datatree.h"
#include "platform/text.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace ts::cli {

namespace {

const char* const RaceHelp =
    "turfscan-cli race [--root DIR] DAY R|all [--json | --csv | --excel]\n"
    "\n"
    "Shows race R (1 to 12) of a filed race day as the runner board shows it: the heading, one line\n"
    "per runner with its frame, mark, names, sex, affiliation, age, carried weight, coat, jockey,\n"
    "trainer and the run scores of its last five runs, the averages, the four top-six lists, the\n"
    "recommended order and, when the results are filed, the payouts. With all instead of R, every\n"
    "race of the day in turn. DAY is a card file filed under 開催場/ of the data root: its name such\n"
    "as 96東京31.dat (days lists them), or a path to it. The jockey, trainer and standard-time files\n"
    "are those of the data root, as when the day is opened in the program.\n"
    "\n"
    "  --root DIR   the data root (else $TURFSCAN_ROOT, else ~/turfscan)\n"
    "  --json       one JSON object (UTF-8) instead of the table; with all, an array of them\n"
    "  --csv        the runner rows as CSV (UTF-8, a header row of the JSON runner keys; the five\n"
    "               runs of scores, scoreTexts, scoreColors, scoreBackgrounds as KEY1 ... KEY5); with\n"
    "               all, one CSV whose first column race gives the race of the row\n"
    "  --excel      the same CSV for a spreadsheet: a byte order mark first, and a cell that would be\n"
    "               taken for a formula (= + - @ first, not a number) written with a leading '\n"
    "\n"
    "Texts are given without the blanks that pad their fields; control characters in them are shown\n"
    "as U+FFFD (escaped in JSON).\n"
    "\n"
    "Exit status: 0 shown, 1 the day, its reference files or the race are missing or the output could\n"
    "not be written, 2 bad arguments or no usable data root.";

const char* const DaysHelp =
    "turfscan-cli days [--root DIR] [--json]\n"
    "\n"
    "Lists the filed race days in date order: the card file name (the DAY of the race command),\n"
    "racecourse, meeting and day, the number of races the card file holds, whether the results are\n"
    "filed and the date the results file gives. A day without results has no date; it comes after\n"
    "the dated days of its year.\n"
    "\n"
    "  --root DIR   the data root (else $TURFSCAN_ROOT, else ~/turfscan)\n"
    "  --json       one JSON array (UTF-8) of the days: day, basho, kai, nithi, date (YYYY-MM-DD or\n"
    "               null), races, results (true or false)";

template <std::size_t Size>
QJsonArray places(const std::array<int, Size>& list)
{
    QJsonArray a;
    for (std::size_t p = 1; p < Size; ++p)
        a.append(list[p]);
    return a;
}

QJsonValue payoutsJson(const std::optional<BoardPayouts>& payouts)
{
    if (!payouts)
        return QJsonValue::Null;
    const auto group = [](const std::vector<PayoutLine>& lines) {
        QJsonArray a;
        for (const PayoutLine& l : lines)
            a.append(QJsonObject{{u"numbers"_s, l.numbers}, {u"yen"_s, qint64(l.yen)}});
        return a;
    };
    return QJsonObject{{u"tan"_s, group(payouts->tan)},
                       {u"fuku"_s, group(payouts->fuku)},
                       {u"waku"_s, group(payouts->waku)},
                       {u"uma"_s, group(payouts->uma)}};
}

QJsonObject raceJson(const RaceView& v)
{
    QJsonArray runners;
    for (const RunnerView& r : v.runner) {
        const prediction::RunnerScores& s = v.prediction.runner[std::size_t(r.uma)];
        QJsonArray scores, texts, colors, backgrounds;
        for (int k = 1; k <= 5; ++k) {
            const prediction::RunCell& c = s.run[std::size_t(k)];
            scores.append(c.score);
            texts.append(c.text);
            colors.append(c.color.name());
            backgrounds.append(c.background.name());
        }
        runners.append(QJsonObject{
            {u"uma"_s, r.uma},
            {u"waku"_s, r.waku},
            {u"sirusi"_s, v.prediction.mark[std::size_t(r.uma)]},
            {u"bamei"_s, r.bamei},
            {u"fuba"_s, r.fuba},
            {u"banusi"_s, r.banusi},
            {u"sei"_s, r.sei},
            {u"shozoku"_s, r.shozoku},
            {u"nenrei"_s, r.nenrei},
            {u"seki"_s, r.seki},
            {u"keiro"_s, r.keiro},
            {u"kishu"_s, r.kishu},
            {u"choukyoushi"_s, r.choukyoushi},
            {u"scores"_s, scores},
            {u"scoreTexts"_s, texts},
            {u"scoreColors"_s, colors},
            {u"scoreBackgrounds"_s, backgrounds},
            {u"avg3"_s, s.avg3},
            {u"avg5"_s, s.avg5},
            {u"avgAll"_s, s.avgAll},
        });
    }
    const prediction::Result& p = v.prediction;
    return QJsonObject{
        {u"race"_s, v.race},
        {u"basho"_s, v.basho},
        {u"kaiNithi"_s, v.kaiNithi},
        {u"hondai"_s, v.hondai},
        {u"caption"_s, v.caption},
        {u"trackKyori"_s, v.trackKyori},
        {u"jouken"_s, v.jouken},
        {u"shubethu"_s, v.shubethu},
        {u"juu"_s, v.juu},
        {u"tousuu"_s, v.tousuu},
        {u"runners"_s, runners},
        {u"av1"_s, places(p.av1)},
        {u"av2"_s, places(p.av2)},
        {u"av3"_s, places(p.av3)},
        {u"av4"_s, places(p.av4)},
        {u"recommended"_s, places(p.recommended)},
        {u"payouts"_s, payoutsJson(v.payouts)},
    };
}

// The runner columns of the CSV in the board's order: the keys of the JSON runners, an array of the
// five runs as KEY1 ... KEY5 (run 1 first).
struct CsvColumn {
    const char* key;
    int runs; // 0: a single value
};
constexpr CsvColumn CsvColumns[] = {
    {"uma", 0}, {"waku", 0}, {"sirusi", 0}, {"bamei", 0}, {"fuba", 0}, {"banusi", 0}, {"sei", 0},
    {"shozoku", 0}, {"nenrei", 0}, {"seki", 0}, {"keiro", 0}, {"kishu", 0}, {"choukyoushi", 0},
    {"scores", 5}, {"scoreTexts", 5}, {"scoreColors", 5}, {"scoreBackgrounds", 5},
    {"avg3", 0}, {"avg5", 0}, {"avgAll", 0},
};

// The runner rows of the JSON form of every race, one CSV line each under one header row. Rows of
// several races begin with the race number.
void printCsv(const std::vector<RaceView>& views, bool withRace, csv::Style style)
{
    QStringList header;
    if (withRace)
        header << u"race"_s;
    for (const CsvColumn& c : CsvColumns) {
        const QString key = u8(c.key);
        if (c.runs == 0)
            header << key;
        for (int k = 1; k <= c.runs; ++k)
            header << key + QString::number(k);
    }
    outCsv(header, style, true);
    for (const RaceView& v : views) {
        for (const QJsonValue& runner : raceJson(v)[u"runners"].toArray()) {
            QStringList cells;
            if (withRace)
                cells << QString::number(v.race);
            for (const CsvColumn& c : CsvColumns) {
                const QJsonValue value = runner[u8(c.key)];
                if (c.runs == 0)
                    cells << csvText(value);
                for (int k = 0; k < c.runs; ++k)
                    cells << csvText(value[k]);
            }
            outCsv(cells, style, false);
        }
    }
}

// The board as an aligned table: its heading, the runner rows with the five scores in the board's
// order (run 5 on the left), the lists and the payouts.
void printRace(const RaceView& v)
{
    out(cell(v.basho) + u"  " + cell(v.kaiNithi) + u"  " + cell(v.hondai));
    out(QStringList{cell(v.shubethu), cell(v.jouken), cell(v.juu), cell(v.trackKyori), cell(v.tousuu)}.join(u"  "));
    out({});

    struct Column {
        const char* heading;
        int width;
        bool right;
    };
    static constexpr Column cols[] = {
        {"枠", 2, true},  {"馬", 2, true},  {"印", 2, false}, {"馬名", 18, false}, {"父馬", 18, false},
        {"馬主", 18, false}, {"性", 4, false}, {"所", 2, false}, {"年", 2, true},   {"斤量", 4, true},
        {"毛色", 4, false}, {"騎手", 10, false}, {"調教師", 10, false}, {"5前", 4, true}, {"4前", 4, true},
        {"3前", 4, true}, {"2前", 4, true}, {"1前", 4, true}, {"3走", 4, true}, {"5走", 4, true},
        {"全走", 4, true},
    };
    const auto row = [&](const QStringList& cells) {
        QStringList line;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            const Column& c = cols[i];
            const QString text = cell(cells[i]);
            line << (c.right ? padLeft(text, c.width) : padRight(text, c.width));
        }
        out(line.join(u' ').trimmed());
    };
    QStringList heading;
    for (const Column& c : cols)
        heading << u8(c.heading);
    row(heading);
    for (const RunnerView& r : v.runner) {
        const prediction::RunnerScores& s = v.prediction.runner[std::size_t(r.uma)];
        QStringList cells{QString::number(r.waku), QString::number(r.uma), v.prediction.mark[std::size_t(r.uma)],
                          r.bamei, r.fuba, r.banusi, r.sei, r.shozoku,
                          QString::number(r.nenrei), r.seki, r.keiro, r.kishu, r.choukyoushi};
        for (int k = 5; k >= 1; --k)
            cells << s.run[std::size_t(k)].text;
        cells << QString::number(s.avg3) << QString::number(s.avg5) << QString::number(s.avgAll);
        row(cells);
    }
    out({});

    const auto ranking = [&](const char* name, const auto& order, int count) {
        QStringList cells;
        for (int p = 1; p <= count; ++p)
            cells << padLeft(prediction::runnerText(order[std::size_t(p)]), 2);
        out(padRight(u8(name), 12) + cells.join(u' '));
    };
    ranking("1走平均順", v.prediction.av1, 6);
    ranking("3走平均順", v.prediction.av2, 6);
    ranking("5走平均順", v.prediction.av3, 6);
    ranking("全走平均順", v.prediction.av4, 6);
    ranking("推奨順", v.prediction.recommended, 8);
    out({});

    if (!v.payouts) {
        out(u"払戻  成績ファイルなし"_s);
        return;
    }
    const auto group = [&](const char* name, const std::vector<PayoutLine>& lines) {
        QStringList cells;
        for (const PayoutLine& l : lines)
            cells << cell(l.numbers) + u"  " + yen(QString::number(l.yen));
        out(padRight(u8(name), 10) + cells.join(u"    "));
    };
    group("単勝", v.payouts->tan);
    group("複勝式", v.payouts->fuku);
    group("枠番連勝", v.payouts->waku);
    group("馬番連勝", v.payouts->uma);
}

// The races of a card file as the board offers them: from race 1, each whose record begins in the
// file and that the board can select.
int racesOnCard(const RecordFile& card)
{
    int n = 0;
    while (n < card::MaxRaces && !card.eofAt(card::raceBase(n + 1) + 1) && card::boardHasRace(card, n + 1))
        ++n;
    return n;
}

// The filed card file that DAY names: a name is looked up in the data tree, a path (taken from
// `startDir`) must lead to one of its card files. Empty for anything else.
QString filedCard(const QString& day, const QDir& startDir)
{
    if (!day.contains(u'/'))
        return openday::findCardFile(day);
    const QString wanted = QFileInfo(startDir.absoluteFilePath(day)).canonicalFilePath();
    if (wanted.isEmpty())
        return {};
    for (const QString& path : openday::filedCardFiles())
        if (QFileInfo(path).canonicalFilePath() == wanted)
            return path;
    return {};
}

struct FiledDay {
    QString file;   // the card file's name, the DAY of the race command
    QString course; // the racecourse folder it is filed in
    QString kai, nithi, year; // as the card's first record holds them, the day numbers as numbers
    int races = 0;
    bool results = false;    // a results file is filed
    std::optional<int> date; // from the results file, as YYYYMMDD
};

FiledDay filedDay(const QString& path)
{
    const QFileInfo info(path);
    FiledDay d;
    d.file = info.fileName();
    d.course = QFileInfo(info.absolutePath()).dir().dirName(); // 開催場/COURSE/MEETING/
    RecordFile f;
    f.open(path);
    d.kai = dayNumberText(f.text(card::Kai));
    d.nithi = dayNumberText(f.text(card::Nithi));
    d.year = f.text(card::Year);
    d.races = racesOnCard(f);
    const QString resultsPath = root::seiseki() + openday::resultsFileName(d.file);
    d.results = QFileInfo(resultsPath).isFile();
    if (d.results)
        d.date = backtest::dayDate(resultsPath);
    return d;
}

// Days in date order, a day without a date after the dated days of its year (the card's year; a
// year that is no number puts it last), days of one date in name order.
std::vector<FiledDay> filedDays(QStringList* unreadable)
{
    std::vector<FiledDay> days;
    for (const QString& path : openday::filedCardFiles(unreadable))
        days.push_back(filedDay(path));
    const auto order = [](const FiledDay& d) {
        if (d.date)
            return *d.date;
        const std::optional<int> yearEnd = era::dateKey(d.year + u"1231");
        return yearEnd ? *yearEnd + 1 : std::numeric_limits<int>::max();
    };
    std::stable_sort(days.begin(), days.end(),
                     [&](const FiledDay& a, const FiledDay& b) { return order(a) < order(b); });
    return days;
}

QString isoDate(int key) { return QDate(key / 10000, key / 100 % 100, key % 100).toString(Qt::ISODate); }

QJsonValue numberOrNull(const QString& digits)
{
    const std::optional<int> n = parseNumber(digits.toLatin1());
    return n ? QJsonValue(*n) : QJsonValue(QJsonValue::Null);
}

QJsonObject dayJson(const FiledDay& d)
{
    return {{u"day"_s, d.file},
            {u"basho"_s, d.course},
            {u"kai"_s, numberOrNull(d.kai)},
            {u"nithi"_s, numberOrNull(d.nithi)},
            {u"date"_s, d.date ? QJsonValue(isoDate(*d.date)) : QJsonValue(QJsonValue::Null)},
            {u"races"_s, d.races},
            {u"results"_s, d.results}};
}

} // namespace

int raceCommand(QStringList args)
{
    if (wantsHelp(args)) {
        out(u8(RaceHelp));
        return ExitOk;
    }
    bool json = false, csv = false;
    csv::Style style;
    if (!takeFormat(args, u"race"_s, &json, &csv, &style))
        return ExitUsage;
    const QDir startDir = QDir::current(); // a DAY path is taken from where the command was started
    if (!takeRoot(args))
        return ExitUsage;
    if (args.size() != 2) {
        err(u"usage: turfscan-cli race [--root DIR] DAY R|all [--json | --csv | --excel]"_s);
        return ExitUsage;
    }
    const bool all = args[1] == u"all";
    bool ok = all;
    const int race = all ? 0 : args[1].toInt(&ok);
    if (!ok || (!all && (race < 1 || race > card::MaxRaces))) {
        err(u"race: R must be a race number from 1 to 12 or all, not " + args[1]);
        return ExitUsage;
    }
    const QString cardPath = filedCard(args[0], startDir);
    if (cardPath.isEmpty()) {
        err(u"race: " + args[0] + u" is no card file filed under " + root::kaisai()
            + u" (turfscan-cli days lists them)");
        return ExitFailed;
    }

    FileTable files;
    const openday::ReferenceResult ref = openday::openReferenceFiles(files);
    if (ref != openday::ReferenceResult::Opened) {
        err(u"race: " + openday::message(ref));
        return ExitFailed;
    }
    const QFileInfo card(cardPath);
    if (openday::openDay(files, card.absolutePath() + u'/', card.fileName()) != openday::DayResult::Opened) {
        err(u"race: cannot open the card and horse files of " + card.fileName());
        files.closeAll();
        return ExitFailed;
    }
    std::vector<int> races;
    if (all) {
        for (int r = 1; r <= racesOnCard(files.at(CardFileNo)); ++r)
            races.push_back(r);
    } else if (raceSelectable(files, race)) {
        races.push_back(race);
    }
    if (races.empty()) {
        err(u"race: " + card.fileName() + u" holds no race" + (all ? QString() : u' ' + QString::number(race)));
        files.closeAll();
        return ExitFailed;
    }
    std::vector<RaceView> views;
    for (int r : races)
        views.push_back(loadRace(files, r));
    files.closeAll();

    if (json) {
        QJsonArray array;
        for (const RaceView& v : views)
            array.append(raceJson(v));
        out(jsonText(all ? QJsonValue(array) : array.first()));
    } else if (csv) {
        printCsv(views, all, style);
    } else {
        for (const RaceView& v : views) {
            if (&v != &views.front())
                out({});
            printRace(v);
        }
    }
    return ExitOk;
}

int daysCommand(QStringList args)
{
    if (wantsHelp(args)) {
        out(u8(DaysHelp));
        return ExitOk;
    }
    const bool json = takeFlag(args, u"--json"_s);
    if (!takeRoot(args))
        return ExitUsage;
    if (!args.isEmpty()) {
        err(u"days: unexpected argument " + args.first());
        return ExitUsage;
    }
    QStringList unreadable;
    const std::vector<FiledDay> days = filedDays(&unreadable);
    printUnreadable(u"days"_s, unreadable);
    if (json) {
        QJsonArray array;
        for (const FiledDay& d : days)
            array.append(dayJson(d));
        out(jsonText(array));
        return ExitOk;
    }
    if (days.empty()) {
        err(u"days: no race day is filed under " + root::kaisai());
        return ExitOk;
    }
    out(padRight(u"開催日"_s, 16) + padRight(u"開催場"_s, 8) + padRight(u"回日"_s, 8) + padRight(u"レース"_s, 8)
        + padRight(u"成績"_s, 6) + u"日付"_s);
    for (const FiledDay& d : days)
        out(QString(padRight(cell(d.file), 16) + padRight(cell(d.course), 8)
             + padRight(cell(d.kai) + u"回" + cell(d.nithi) + u"日", 8) + padRight(QString::number(d.races) + u'R', 8)
             + padRight(d.results ? u"あり"_s : u"なし"_s, 6) + (d.date ? isoDate(*d.date) : QString()))
                .trimmed());
    return ExitOk;
}

} // namespace ts::cli
