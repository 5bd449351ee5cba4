#include "analysis/ui/racesheet.h"

#include "analysis/tickets.h"
#include "platform/cp932.h"
#include "platform/ui/fonts.h"
#include "platform/ui/messages.h"
#include "platform/ui/printing.h"

#include <QStringList>

#include <algorithm>
#include <map>

using namespace Qt::StringLiterals;

namespace ts::racesheet {

namespace {

constexpr double HeadingPoints = 19.5;
constexpr double RunnerPoints = 13.5;

// " 87" gets one more blank, "100" one; no value prints as " - ".
QString scoreText(int score)
{
    if (score < 1 || score > 200)
        return u"  - "_s;
    return (score < 100 ? u"  "_s : u" "_s) + QString::number(score);
}

// Printed width in half-width columns: a full-width character takes two, as its two bytes do.
qsizetype columns(const QString& s) { return cp932::encode(s).size(); }

QString runnerPart(const RunnerView& r, int n)
{
    return QString::number(n).rightJustified(2, u' ') + r.bamei + u' ' + r.seki + u' ' + r.sei + u' ' +
           QString::number(r.nenrei) + u' ' + r.kishu;
}

// Lines of the quinella part, a line for each better place of a pair: "a - b , c" (the places'
// runners, as the order has them), or "a-b" for a field of five.
QStringList quinellaLines(const RaceView& race)
{
    const auto& order = race.prediction.recommended;
    const auto runner = [&](int place) { return QString::number(order[std::size_t(place)]); };
    std::map<int, QString> byPlace; // the better place of the pairs, in order
    for (const tickets::Pair& p : tickets::quinella(order, race.runners)) {
        QString& line = byPlace[p.placeA];
        if (line.isEmpty())
            line = runner(p.placeA) + (race.runners == 5 ? u"-"_s : u" - "_s) + runner(p.placeB);
        else
            line += u" , " + runner(p.placeB);
    }
    QStringList out;
    for (const auto& [place, line] : byPlace)
        out << line;
    return out;
}

} // namespace

std::vector<Line> lines(const RaceView& race)
{
    std::vector<Line> out;
    const auto add = [&](double points, const QString& text) { out.push_back({points, text}); };

    add(HeadingPoints, race.basho + u' ' + race.kai + u"回" + u' ' + race.nithi + u"日" + QString::number(race.race) +
                           u"Ｒ" + u"     " + race.hondai);
    add(HeadingPoints, race.shubethu + u' ' + race.jouken + u' ' + race.juu + u' ' + race.trackText + u' ' +
                           race.distance + u'm' + u' ' + QString::number(race.runners) + u"頭立て");
    out.push_back({HeadingPoints, {}, true});

    // The runner texts are padded to one width so that the score columns line up under the heading.
    QStringList parts;
    for (int n = 1; n <= race.runners; ++n)
        parts << runnerPart(race.at(n), n);
    qsizetype width = 0;
    for (const QString& p : parts)
        width = std::max(width, columns(p));
    add(RunnerPoints, QString(width, u' ') + u"前走２走３走４走５走");
    for (int n = 1; n <= race.runners; ++n) {
        QString text = parts[n - 1] + QString(width - columns(parts[n - 1]), u' ');
        for (int k = 1; k <= 5; ++k)
            text += scoreText(race.prediction.runner[n].run[k].score);
        add(RunnerPoints, text);
    }

    add(HeadingPoints, u"推奨買い目"_s);
    add(HeadingPoints, u"単勝式"_s);
    QStringList win;
    for (const int runner : tickets::win(race.prediction.recommended))
        win << QString::number(runner) + u"番";
    add(HeadingPoints, win.join(u"    "));
    add(HeadingPoints, u"馬番連勝式"_s);
    for (const QString& q : quinellaLines(race))
        add(HeadingPoints, q);
    add(HeadingPoints, {});
    add(HeadingPoints, u"               TURF SCAN  Ver.1.5"_s);
    return out;
}

void print(QWidget* owner, const RaceView& race)
{
    if (!ui::confirm(owner, u"印刷を開始しますか？"_s))
        return;
    const std::vector<Line> page = lines(race);
    const ui::PrintOutcome outcome = ui::printPage(
        [&](ui::PageWriter& w) {
            double points = 0;
            for (const Line& l : page) {
                if (l.points != points)
                    w.setFont(ui::PrintMincho, points = l.points, true);
                if (l.rule)
                    w.rule();
                else
                    w.line(l.text);
            }
        },
        race.basho + race.kai + u"回" + race.nithi + u"日" + QString::number(race.race) + u'R');
    if (!outcome.ok)
        ui::warn(owner, u"印刷できませんでした。\n"_s + outcome.error);
    else if (!outcome.pdfPath.isEmpty())
        ui::show({owner, ui::appTitle(), u"印刷結果を次のファイルに保存しました。\n"_s + outcome.pdfPath,
                  ui::Icon::Information, ui::Buttons::Ok});
}

} // namespace ts::racesheet
