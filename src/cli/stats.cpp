#include "cli/cli.h"

#include "analysis/backtest/backtest.h"
#include "analysis/stats/stats.h"
#include "datastore/own/ownstore.h"
#include "platform/csvwriter.h"
#include "platform/datatree.h"
#include "platform/text.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace ts::cli {

namespace {

const char* const Help =
    "turfscan-cli stats [--root DIR] [--from DATE] [--to DATE] [--course NAME] --by KEY[,KEY]\n"
    "                   [--where KEY=VALUE]... [--min-runners N] [--split DATE] [--sort COLUMN]\n"
    "                   [--json | --csv]\n"
    "\n"
    "Counts every runner with a finishing place of every filed race with results, by one key (a\n"
    "table) or two (a pivot): runners, wins, first two, first three with their Wilson 95% intervals,\n"
    "and what 100 yen to win and to place on each runner returned, with a bootstrap over races (2000\n"
    "resamples, a fixed seed; a race's runners are resampled together). The row 全体 is all runners\n"
    "selected. A group whose win rate is outside the baseline's after Holm's correction for the\n"
    "number of groups is marked *. The runners' facts are kept in stats.cache in the data root and\n"
    "read again only for days whose files changed. docs/stats.md lists every key and band.\n"
    "\n"
    "  --root DIR        the data root (else $TURFSCAN_ROOT, else ~/turfscan)\n"
    "  --from DATE       only races from this date, inclusive: YYYYMMDD, or YYMMDD (69-99 1969-1999)\n"
    "  --to DATE         only races up to this date, inclusive\n"
    "  --course NAME     only days at this racecourse (東京, 中山, ...)\n"
    "  --by KEY[,KEY]    the key (or row key and column key) of the groups:\n"
    "                    jockey trainer sire dam-sire owner frame number popularity age sex carried\n"
    "                    body body-change interval last-place distance-change mark own course\n"
    "                    surface distance exact-distance course-distance going class runners month year\n"
    "  --where KEY=VALUE only runners of this group (a band as the table labels it); again for the\n"
    "                    same key: any of the values, for another key: both\n"
    "  --min-runners N   hide groups of fewer runners (default 30)\n"
    "  --split DATE      each group before this date and from it on, side by side\n"
    "  --sort COLUMN     key runners wins top2 top3 winRate top2Rate top3Rate winReturnRate\n"
    "                    placeReturnRate (the larger first; default key)\n"
    "  --json            one JSON object (UTF-8) instead of the table\n"
    "  --csv             one row per group, then 全体, as CSV (UTF-8)\n"
    "\n"
    "Exit status: 0 counted, 1 a reference file is missing, 2 bad arguments or no usable data root.";

const char* const Usage =
    "usage: turfscan-cli stats [--root DIR] [--from DATE] [--to DATE] [--course NAME] --by KEY[,KEY]\n"
    "                          [--where KEY=VALUE]... [--min-runners N] [--split DATE] [--sort COLUMN]\n"
    "                          [--json | --csv]";

using stats::Counts;
using stats::Figures;
using stats::Group;
using stats::Table;

QJsonValue intervalJson(const std::optional<backtest::Interval>& i)
{
    return i ? QJsonValue(QJsonArray{i->low, i->high}) : QJsonValue();
}
QJsonValue rateJson(std::optional<double> v) { return v ? QJsonValue(*v) : QJsonValue(); }

QJsonObject figuresJson(const Figures& f)
{
    const Counts& c = f.counts;
    return {{u"runners"_s, c.runners},
            {u"races"_s, c.races},
            {u"wins"_s, c.wins},
            {u"top2"_s, c.top2},
            {u"top3"_s, c.top3},
            {u"winRate"_s, rateJson(c.winRate())},
            {u"top2Rate"_s, rateJson(c.top2Rate())},
            {u"top3Rate"_s, rateJson(c.top3Rate())},
            {u"wins95"_s, intervalJson(f.wins95)},
            {u"top2_95"_s, intervalJson(f.top2_95)},
            {u"top3_95"_s, intervalJson(f.top3_95)},
            {u"winReturn"_s, c.winReturn},
            {u"winReturnRate"_s, rateJson(c.winReturnRate())},
            {u"winReturn95"_s, intervalJson(f.winReturn95)},
            {u"placeRunners"_s, c.placeRunners},
            {u"placeReturn"_s, c.placeReturn},
            {u"placeReturnRate"_s, rateJson(c.placeReturnRate())},
            {u"placeReturn95"_s, intervalJson(f.placeReturn95)}};
}

QJsonArray partsJson(const std::array<Figures, 2>& parts, int split)
{
    const auto labels = backtest::partLabels(split);
    QJsonArray a;
    for (int p = 0; p < 2; ++p) {
        QJsonObject o = figuresJson(parts[std::size_t(p)]);
        o.insert(u"key"_s, labels[std::size_t(p)]);
        a.append(o);
    }
    return a;
}

QJsonObject tableJson(const Table& t, const stats::Query& q, const stats::Facts& facts)
{
    QJsonArray by;
    for (const stats::Key k : t.by)
        by.append(stats::keyName(k));
    QJsonObject baseline = figuresJson(t.baseline);
    if (q.split)
        baseline.insert(u"parts"_s, partsJson(t.baselineParts, *q.split));
    QJsonArray groups;
    for (const Group& g : t.groups) {
        QJsonObject o = figuresJson(g.figures);
        o.insert(u"key"_s, g.key.size() == 1 ? QJsonValue(g.key[0]) : QJsonValue(QJsonArray::fromStringList(g.key)));
        o.insert(u"p"_s, g.p);
        o.insert(u"outsideUncorrected"_s, g.outsideUncorrected);
        o.insert(u"outside"_s, g.outside);
        if (q.split)
            o.insert(u"parts"_s, partsJson(g.parts, *q.split));
        groups.append(o);
    }
    QJsonObject o{{u"by"_s, by},
                  {u"baseline"_s, baseline},
                  {u"groups"_s, groups},
                  {u"minRunners"_s, t.minRunners},
                  {u"hiddenGroups"_s, t.hiddenGroups},
                  {u"hiddenRunners"_s, t.hiddenRunners},
                  {u"correction"_s, u"holm"_s},
                  {u"expectedOutsideByChance"_s, t.expectedByChance},
                  {u"outsideUncorrected"_s, t.outsideUncorrected},
                  {u"outside"_s, t.outsideCorrected},
                  {u"unplaced"_s, facts.unplaced},
                  {u"skippedRaces"_s, facts.skippedRaces}};
    if (t.by.size() == 2) {
        o.insert(u"rows"_s, QJsonArray::fromStringList(t.rows));
        o.insert(u"columns"_s, QJsonArray::fromStringList(t.columns));
    }
    if (q.split)
        o.insert(u"split"_s, QString::number(*q.split % 1000000).rightJustified(6, u'0'));
    return o;
}

QString percent(std::optional<double> v) { return v ? QString::number(100 * *v, 'f', 1) + u'%' : u"-"_s; }
QString percentWith(std::optional<double> v, const std::optional<backtest::Interval>& i)
{
    QString s = percent(v);
    if (i)
        s += u" [%1-%2]"_s.arg(100 * i->low, 0, 'f', 1).arg(100 * i->high, 0, 'f', 1);
    return s;
}

QStringList figuresCells(const Figures& f)
{
    const Counts& c = f.counts;
    return {QString::number(c.runners), QString::number(c.wins), percentWith(c.winRate(), f.wins95),
            percentWith(c.top2Rate(), f.top2_95), percentWith(c.top3Rate(), f.top3_95),
            percentWith(c.winReturnRate(), f.winReturn95), percentWith(c.placeReturnRate(), f.placeReturn95)};
}

void printTable(const QStringList& headings, const std::vector<QStringList>& rows)
{
    std::vector<int> widths(std::size_t(headings.size()));
    const auto widen = [&](const QStringList& cells) {
        for (qsizetype i = 0; i < cells.size(); ++i)
            widths[std::size_t(i)] = std::max(widths[std::size_t(i)], columns(cells[i]) + (i == 0 ? 2 : 0));
    };
    widen(headings);
    for (const QStringList& r : rows)
        widen(r);
    const auto line = [&](const QStringList& cells) {
        QString s = padRight(cells[0], widths[0]);
        for (qsizetype i = 1; i < cells.size(); ++i)
            s += u' ' + padLeft(cells[i], widths[std::size_t(i)]);
        out(s);
    };
    line(headings);
    for (const QStringList& r : rows)
        line(r);
}

QString title(const std::vector<stats::Key>& by)
{
    QStringList t;
    for (const stats::Key k : by)
        t << stats::keyTitle(k);
    return t.join(u'×');
}

void printText(const Table& t, const stats::Query& q, const stats::Facts& facts)
{
    out(u"条件別成績  %1  %2レース  %3頭"_s.arg(title(t.by)).arg(t.baseline.counts.races).arg(t.baseline.counts.runners));
    if (facts.unplaced > 0)
        out(u"着順のない出走馬 %1頭は数えていません (取消・除外・中止)"_s.arg(facts.unplaced));
    out(u"%1頭未満の組は表示しません (--min-runners %1): %2組 %3頭"_s.arg(t.minRunners).arg(t.hiddenGroups).arg(t.hiddenRunners));
    out({});
    if (t.by.size() == 2) {
        // The pivot: the win rate and the runners of each cell.
        QHash<QString, const Group*> cells;
        for (const Group& g : t.groups)
            cells.insert(g.key[0] + u'\n' + g.key[1], &g);
        QStringList headings{title(t.by)};
        headings << t.columns;
        std::vector<QStringList> rows;
        for (const QString& r : t.rows) {
            QStringList row{cell(r)};
            for (const QString& c : t.columns) {
                const Group* g = cells.value(r + u'\n' + c);
                row << (g ? percent(g->figures.counts.winRate()) + u'/' + QString::number(g->figures.counts.runners)
                              + (g->outside ? u"*"_s : QString())
                          : QString());
            }
            rows.push_back(row);
        }
        out(u"勝率/頭数"_s);
        printTable(headings, rows);
    } else {
        const QStringList headings{stats::keyTitle(t.by[0]), u"頭数"_s, u"1着"_s, u"勝率 [95%]"_s, u"連対率 [95%]"_s,
                                   u"複勝率 [95%]"_s, u"単回収率 [95%]"_s, u"複回収率 [95%]"_s};
        std::vector<QStringList> rows;
        const auto labels = q.split ? backtest::partLabels(*q.split) : std::array<QString, 2>{};
        for (const Group& g : t.groups) {
            rows.push_back(QStringList{cell(g.key[0]) + (g.outside ? u" *"_s : QString())} << figuresCells(g.figures));
            if (q.split)
                for (int p = 0; p < 2; ++p)
                    rows.push_back(QStringList{u"  " + labels[std::size_t(p)]} << figuresCells(g.parts[std::size_t(p)]));
        }
        rows.push_back(QStringList{u"全体"_s} << figuresCells(t.baseline));
        if (q.split)
            for (int p = 0; p < 2; ++p)
                rows.push_back(QStringList{u"  " + labels[std::size_t(p)]} << figuresCells(t.baselineParts[std::size_t(p)]));
        printTable(headings, rows);
    }
    out({});
    out(u"%1組のうち、偶然だけでも約%2組 (5%) は全体の勝率 %3 の区間から外れます。外れた組 %4、"
        u"Holm の補正の後も外れる組 %5 (*)。"_s.arg(t.groups.size())
            .arg(t.expectedByChance, 0, 'f', 1)
            .arg(percent(t.baseline.counts.winRate()))
            .arg(t.outsideUncorrected)
            .arg(t.outsideCorrected));
}

QString csvNumber(std::optional<double> v) { return v ? QString::number(*v, 'f', 4) : QString(); }
QStringList csvInterval(const std::optional<backtest::Interval>& i)
{
    return i ? QStringList{QString::number(i->low, 'f', 4), QString::number(i->high, 'f', 4)} : QStringList{{}, {}};
}
QStringList csvFigures(const Figures& f)
{
    const Counts& c = f.counts;
    QStringList cells{QString::number(c.runners), QString::number(c.races), QString::number(c.wins),
                      QString::number(c.top2), QString::number(c.top3), csvNumber(c.winRate()),
                      csvNumber(c.top2Rate()), csvNumber(c.top3Rate())};
    cells << csvInterval(f.wins95) << csvInterval(f.top2_95) << csvInterval(f.top3_95);
    cells << QString::number(c.winReturn) << csvNumber(c.winReturnRate()) << csvInterval(f.winReturn95);
    cells << QString::number(c.placeRunners) << QString::number(c.placeReturn) << csvNumber(c.placeReturnRate())
          << csvInterval(f.placeReturn95);
    return cells;
}

void printCsv(const Table& t, const stats::Query& q)
{
    QStringList head;
    for (const stats::Key k : t.by)
        head << stats::keyName(k);
    if (q.split)
        head << u"part"_s;
    head << u"runners,races,wins,top2,top3,winRate,top2Rate,top3Rate,wins95Low,wins95High,top2_95Low,top2_95High,"
            u"top3_95Low,top3_95High,winReturn,winReturnRate,winReturn95Low,winReturn95High,placeRunners,"
            u"placeReturn,placeReturnRate,placeReturn95Low,placeReturn95High,outside"_s;
    out(head.join(u','));
    const auto labels = q.split ? backtest::partLabels(*q.split) : std::array<QString, 2>{};
    const auto row = [&](const QStringList& key, const Figures& f, const QString& part, const QString& outside) {
        QStringList cells;
        for (const QString& k : key)
            cells << csvCell(k);
        if (q.split)
            cells << part;
        cells << csvFigures(f) << outside;
        out(cells.join(u','));
    };
    for (const Group& g : t.groups) {
        row(g.key, g.figures, {}, g.outside ? u"1"_s : u"0"_s);
        if (q.split)
            for (int p = 0; p < 2; ++p)
                row(g.key, g.parts[std::size_t(p)], labels[std::size_t(p)], {});
    }
    const QStringList all(qsizetype(t.by.size()), u"全体"_s);
    row(all, t.baseline, {}, {});
    if (q.split)
        for (int p = 0; p < 2; ++p)
            row(all, t.baselineParts[std::size_t(p)], labels[std::size_t(p)], {});
}

int usageError(const QString& message)
{
    err(u"stats: " + message);
    return ExitUsage;
}

} // namespace

QStringList statsKeyNames() { return stats::keyNames(); }
QStringList statsSortNames() { return stats::sortColumns(); }

int statsCommand(QStringList args)
{
    if (wantsHelp(args)) {
        out(u8(Help));
        return ExitOk;
    }
    bool json = false, csv = false;
    if (!takeFormat(args, u"stats"_s, &json, &csv))
        return ExitUsage;
    stats::Query q;
    bool missing = false;
    const QString by = takeOption(args, u"--by"_s, &missing);
    if (missing || by.isEmpty())
        return usageError(u"--by needs one key or two: " + stats::keyNames().join(u' '));
    for (const QString& name : by.split(u',')) {
        if (name == u"odds")
            return usageError(u"odds: the filed results hold the odds of the winners only (their win payout); "
                              u"popularity ranks every runner"_s);
        const auto key = stats::keyNamed(name);
        if (!key)
            return usageError(u"unknown key " + name + u": " + stats::keyNames().join(u' '));
        q.by.push_back(*key);
    }
    if (q.by.size() > 2)
        return usageError(u"--by takes one key or two, not " + by);
    if (q.by.size() == 2 && q.by[0] == q.by[1])
        return usageError(u"--by names " + by.section(u',', 0, 0) + u" twice");
    std::vector<std::pair<stats::Key, QString>> wheres;
    for (;;) {
        const QString w = takeOption(args, u"--where"_s, &missing);
        if (missing)
            return usageError(u"--where needs KEY=VALUE"_s);
        if (w.isNull())
            break;
        const qsizetype eq = w.indexOf(u'=');
        const QString name = w.left(eq);
        const auto key = eq > 0 ? stats::keyNamed(name) : std::nullopt;
        if (eq <= 0)
            return usageError(u"--where needs KEY=VALUE, not " + w);
        if (!key)
            return usageError(u"--where: unknown key " + name + u": " + stats::keyNames().join(u' '));
        wheres.push_back({*key, w.mid(eq + 1)});
    }
    const QString min = takeOption(args, u"--min-runners"_s, &missing);
    if (missing || (!min.isNull() && (min.toInt() < 1 || QString::number(min.toInt()) != min)))
        return usageError(u"--min-runners needs a number of runners from 1 on, not " + min);
    if (!min.isNull())
        q.minRunners = min.toInt();
    const QString sort = takeOption(args, u"--sort"_s, &missing);
    if (missing || (!sort.isNull() && !stats::sortColumns().contains(sort)))
        return usageError(u"--sort needs one of " + stats::sortColumns().join(u' ') + (sort.isEmpty() ? QString() : u", not " + sort));
    if (!takeDate(args, u"stats"_s, u"--from"_s, &q.from) || !takeDate(args, u"stats"_s, u"--to"_s, &q.to)
        || !takeDate(args, u"stats"_s, u"--split"_s, &q.split))
        return ExitUsage;
    if (q.from && q.to && *q.from > *q.to)
        return usageError(u"--from is after --to"_s);
    q.course = takeOption(args, u"--course"_s, &missing);
    if (missing || (!q.course.isNull() && !courseNames().contains(q.course)))
        return usageError(u"--course needs a racecourse name: " + courseNames().join(u' '));
    if (!takeRoot(args))
        return ExitUsage;
    if (!args.isEmpty()) {
        err(u"stats: unexpected argument " + args.first());
        err(u8(Usage));
        return ExitUsage;
    }

    stats::Facts facts;
    if (stats::load(facts) != stats::LoadResult::Loaded) {
        FileTable files;
        err(u"stats: " + openday::message(openday::openReferenceFiles(files)));
        files.closeAll();
        return ExitFailed;
    }
    printUnreadable(u"stats"_s, facts.unreadable);
    stats::OwnMarks own;
    const auto uses = [&](stats::Key k) {
        return std::find(q.by.begin(), q.by.end(), k) != q.by.end()
            || std::any_of(wheres.begin(), wheres.end(), [&](const auto& w) { return w.first == k; });
    };
    if (uses(stats::Key::Own)) {
        own::Store store;
        store.setRoot(root::dir());
        QHash<QString, int> dayIndex;
        for (std::size_t d = 0; d < facts.days.size(); ++d)
            dayIndex.insert(facts.days[d].name, int(d));
        for (const own::MarkEntry& m : store.allMarks())
            if (const auto it = dayIndex.constFind(m.day); it != dayIndex.cend())
                own[{*it, m.race, m.uma}] = int(m.mark);
        if (!store.error().isEmpty())
            err(u"stats: " + store.error());
    }
    for (const auto& [key, value] : wheres) {
        if (const QString why = stats::checkValue(facts, key, value, own); !why.isEmpty())
            return usageError(u"--where " + stats::keyName(key) + u'=' + value + u": " + why);
        auto it = std::find_if(q.where.begin(), q.where.end(), [&](const auto& w) { return w.first == key; });
        if (it == q.where.end())
            q.where.push_back({key, {value}});
        else
            it->second << value;
    }
    Table table = stats::compute(facts, q, own);
    if (!sort.isNull())
        stats::sortGroups(table.groups, sort);
    else if (table.by.size() == 1 && stats::isNameKey(table.by[0]))
        stats::sortGroups(table.groups, u"runners"_s); // names: the busiest first
    if (json)
        out(jsonText(tableJson(table, q, facts)));
    else if (csv)
        printCsv(table, q);
    else
        printText(table, q, facts);
    return ExitOk;
}

} // namespace ts::cli
