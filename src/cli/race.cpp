#include "cli/cli.h"

#include "analysis/raceview.h"
#include "datastore/openday.h"
#include "datastore/racecard.h"
#include "platform/datatree.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace ts::cli {

namespace {

const char* const RaceHelp =
    "turfscan-cli race [--root DIR] DAY R [--json | --csv]\n"
    "\n"
    "Shows race R (1 to 12) of a filed race day as the runner board shows it: the heading, one line\n"
    "per runner with its frame, mark, names, sex, affiliation, age, carried weight, coat, jockey,\n"
    "trainer and the run scores of its last five runs, the averages, the four top-six lists, the\n"
    "recommended order and, when the results are filed, the payouts. DAY is the name of a filed\n"
    "card file such as 96東京31.dat, or a path to one. The jockey, trainer and standard-time files\n"
    "are those of the data root, as when the day is opened in the program.\n"
    "\n"
    "  --root DIR   the data root (else $TURFSCAN_ROOT, else ~/turfscan)\n"
    "  --json       one JSON object (UTF-8) instead of the table\n"
    "  --csv        the runner rows as CSV (UTF-8, a header row of the JSON runner keys; the five\n"
    "               runs of scores, scoreTexts, scoreColors, scoreBackgrounds as KEY1 ... KEY5)\n"
    "\n"
    "Exit status: 0 shown, 1 the day, its reference files or the race are missing, 2 bad arguments\n"
    "or no usable data root.";

const char* const DaysHelp =
    "turfscan-cli days [--root DIR]\n"
    "\n"
    "Lists the filed race days: the card file name (the DAY of the race command), racecourse,\n"
    "meeting and day, the number of races the card file holds, and whether the results are filed.\n"
    "\n"
    "  --root DIR   the data root (else $TURFSCAN_ROOT, else ~/turfscan)";

// A place of a list: its runner number, or blank when the place stayed empty.
QString place(int n) { return n == prediction::NoRunner ? QString() : QString::number(n); }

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
            a.append(QJsonObject{{QStringLiteral("numbers"), l.numbers}, {QStringLiteral("yen"), qint64(l.yen)}});
        return a;
    };
    return QJsonObject{{QStringLiteral("tan"), group(payouts->tan)},
                       {QStringLiteral("fuku"), group(payouts->fuku)},
                       {QStringLiteral("waku"), group(payouts->waku)},
                       {QStringLiteral("uma"), group(payouts->uma)}};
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
            {QStringLiteral("uma"), r.uma},
            {QStringLiteral("waku"), r.waku},
            {QStringLiteral("sirusi"), v.prediction.mark[std::size_t(r.uma)]},
            {QStringLiteral("bamei"), r.bamei},
            {QStringLiteral("fuba"), r.fuba},
            {QStringLiteral("banusi"), r.banusi},
            {QStringLiteral("sei"), r.sei},
            {QStringLiteral("shozoku"), r.shozoku},
            {QStringLiteral("nenrei"), r.nenrei},
            {QStringLiteral("seki"), r.seki},
            {QStringLiteral("keiro"), r.keiro},
            {QStringLiteral("kishu"), r.kishu},
            {QStringLiteral("choukyoushi"), r.choukyoushi},
            {QStringLiteral("scores"), scores},
            {QStringLiteral("scoreTexts"), texts},
            {QStringLiteral("scoreColors"), colors},
            {QStringLiteral("scoreBackgrounds"), backgrounds},
            {QStringLiteral("avg3"), s.avg3},
            {QStringLiteral("avg5"), s.avg5},
            {QStringLiteral("avgAll"), s.avgAll},
        });
    }
    const prediction::Result& p = v.prediction;
    return QJsonObject{
        {QStringLiteral("race"), v.race},
        {QStringLiteral("basho"), v.basho},
        {QStringLiteral("kaiNithi"), v.kaiNithi},
        {QStringLiteral("hondai"), v.hondai},
        {QStringLiteral("caption"), v.caption},
        {QStringLiteral("trackKyori"), v.trackKyori},
        {QStringLiteral("jouken"), v.jouken},
        {QStringLiteral("shubethu"), v.shubethu},
        {QStringLiteral("juu"), v.juu},
        {QStringLiteral("tousuu"), v.tousuu},
        {QStringLiteral("runners"), runners},
        {QStringLiteral("av1"), places(p.av1)},
        {QStringLiteral("av2"), places(p.av2)},
        {QStringLiteral("av3"), places(p.av3)},
        {QStringLiteral("av4"), places(p.av4)},
        {QStringLiteral("recommended"), places(p.recommended)},
        {QStringLiteral("payouts"), payoutsJson(v.payouts)},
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

// A field quoted when it holds a comma, a quote or a line break, its quotes doubled.
QString csvField(const QJsonValue& value)
{
    QString s = value.isString() ? value.toString() : QString::number(value.toInteger());
    if (s.contains(u',') || s.contains(u'"') || s.contains(u'\n') || s.contains(u'\r'))
        s = u'"' + s.replace(u'"', u"\"\""_qs) + u'"';
    return s;
}

// The runner rows of the JSON form, one CSV line each under a header row.
void printCsv(const RaceView& v)
{
    QStringList header;
    for (const CsvColumn& c : CsvColumns) {
        const QString key = QString::fromUtf8(c.key);
        if (c.runs == 0)
            header << key;
        for (int k = 1; k <= c.runs; ++k)
            header << key + QString::number(k);
    }
    out(header.join(u','));
    for (const QJsonValue& runner : raceJson(v)[u"runners"].toArray()) {
        QStringList cells;
        for (const CsvColumn& c : CsvColumns) {
            const QJsonValue value = runner[QString::fromUtf8(c.key)];
            if (c.runs == 0)
                cells << csvField(value);
            for (int k = 0; k < c.runs; ++k)
                cells << csvField(value[k]);
        }
        out(cells.join(u','));
    }
}

// The board as an aligned table: its heading, the runner rows with the five scores in the board's
// order (run 5 on the left), the lists and the payouts.
void printRace(const RaceView& v)
{
    const auto u8 = [](const char* s) { return QString::fromUtf8(s); };
    out(v.basho + u"  " + v.kaiNithi + u"  " + v.hondai.trimmed());
    out(QStringList{v.shubethu.trimmed(), v.jouken, v.juu, v.trackKyori, v.tousuu}.join(u"  "));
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
            line << (c.right ? padLeft(cells[i], c.width) : padRight(cells[i], c.width));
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
                          r.bamei.trimmed(), r.fuba.trimmed(), r.banusi.trimmed(), r.sei, r.shozoku,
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
            cells << padLeft(place(order[std::size_t(p)]), 2);
        out(padRight(u8(name), 12) + cells.join(u' '));
    };
    ranking("1走平均順", v.prediction.av1, 6);
    ranking("3走平均順", v.prediction.av2, 6);
    ranking("5走平均順", v.prediction.av3, 6);
    ranking("全走平均順", v.prediction.av4, 6);
    ranking("推奨順", v.prediction.recommended, 8);
    out({});

    if (!v.payouts) {
        out(u8("払戻  成績ファイルなし"));
        return;
    }
    const auto group = [&](const char* name, const std::vector<PayoutLine>& lines) {
        QStringList cells;
        for (const PayoutLine& l : lines)
            cells << l.numbers + u"  ¥" + QString::number(l.yen);
        out(padRight(u8(name), 10) + cells.join(u"    "));
    };
    group("単勝", v.payouts->tan);
    group("複勝式", v.payouts->fuku);
    group("枠番連勝", v.payouts->waku);
    group("馬番連勝", v.payouts->uma);
}

} // namespace

int raceCommand(QStringList args)
{
    if (wantsHelp(args)) {
        out(QString::fromUtf8(RaceHelp));
        return ExitOk;
    }
    const bool json = takeFlag(args, QStringLiteral("--json"));
    const bool csv = takeFlag(args, QStringLiteral("--csv"));
    if (json && csv) {
        err(QStringLiteral("race: --json and --csv exclude each other"));
        return ExitUsage;
    }
    const QDir startDir = QDir::current(); // a DAY path is taken from where the command was started
    if (!takeRoot(args))
        return ExitUsage;
    if (args.size() != 2 || args[0].startsWith(u'-') || args[1].startsWith(u'-')) {
        err(QStringLiteral("usage: turfscan-cli race [--root DIR] DAY R [--json | --csv]"));
        return ExitUsage;
    }
    bool ok = false;
    const int race = args[1].toInt(&ok);
    if (!ok || race < 1 || race > card::MaxRaces) {
        err(u"race: R must be a race number from 1 to 12, not " + args[1]);
        return ExitUsage;
    }
    const QString day = args[0].contains(u'/') ? startDir.absoluteFilePath(args[0]) : args[0];
    const QString cardPath = openday::findCardFile(day);
    if (cardPath.isEmpty()) {
        err(u"race: no filed card file " + args[0]);
        return ExitFailed;
    }

    FileTable& files = openFiles();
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
    if (!raceSelectable(files, race)) {
        err(u"race: " + card.fileName() + u" holds no race " + QString::number(race));
        files.closeAll();
        return ExitFailed;
    }
    const RaceView v = loadRace(files, race);
    files.closeAll();
    if (json) {
        const QByteArray bytes = QJsonDocument(raceJson(v)).toJson(QJsonDocument::Indented);
        out(QString::fromUtf8(bytes).trimmed());
    } else if (csv) {
        printCsv(v);
    } else {
        printRace(v);
    }
    return ExitOk;
}

int daysCommand(QStringList args)
{
    if (wantsHelp(args)) {
        out(QString::fromUtf8(DaysHelp));
        return ExitOk;
    }
    if (!takeRoot(args))
        return ExitUsage;
    if (!args.isEmpty()) {
        err(u"days: unexpected argument " + args.first());
        return ExitUsage;
    }
    const QStringList days = openday::filedCardFiles();
    if (days.isEmpty()) {
        err(u"days: no race day is filed under " + root::kaisai());
        return ExitOk;
    }
    const auto u8 = [](const char* s) { return QString::fromUtf8(s); };
    out(padRight(u8("開催日"), 16) + padRight(u8("開催場"), 8) + padRight(u8("回日"), 8) + padRight(u8("レース"), 8)
        + u8("成績"));
    for (const QString& path : days) {
        const QFileInfo info(path);
        RecordFile f;
        f.open(path);
        const qint64 races = std::min<qint64>(card::MaxRaces, (f.size() + card::RecordSize - 1) / card::RecordSize);
        const QString kaiNithi = f.text(card::Kai) + u"回" + f.text(card::Nithi) + u"日";
        const bool results = fs::exists(root::seiseki() + openday::resultsFileName(info.fileName()));
        const QString course = QFileInfo(info.absolutePath()).dir().dirName(); // 開催場/COURSE/MEETING/
        out(padRight(info.fileName(), 16) + padRight(course, 8) + padRight(kaiNithi, 8) + padRight(QString::number(races) + u'R', 8) + (results ? u8("あり") : u8("なし")));
    }
    return ExitOk;
}

} // namespace ts::cli
