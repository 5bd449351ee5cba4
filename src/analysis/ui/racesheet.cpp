#include "analysis/ui/racesheet.h"

#include "platform/cp932.h"
#include "platform/ui/fonts.h"
#include "platform/ui/messages.h"
#include "platform/ui/printing.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ts::racesheet {

namespace {

constexpr double HeadingPoints = 19.5;
constexpr double RunnerPoints = 13.5;


// How many places of the recommended order are paired with a, with b, and whether c - d is
// bought, by field size.
struct Plan {
    int runners, withA, withB;
    bool cd;
};
constexpr Plan Plans[] = {
    {5, 1, 0, false},  {6, 2, 0, false},  {7, 2, 0, false},  {8, 2, 1, false},  {9, 3, 1, true},
    {10, 4, 1, true},  {11, 5, 1, true},  {12, 6, 1, true},  {13, 6, 2, true},  {14, 6, 3, true},
    {15, 6, 4, true},  {16, 6, 5, true},  {17, 6, 5, true},  {18, 6, 5, true},
};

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

// Lines of the quinella part: "a - b , c", or "a-b" for a field of five. Pairs with an empty place
// are left out.
QStringList quinellaLines(const RaceView& race)
{
    const auto plan = std::find_if(std::begin(Plans), std::end(Plans),
                                   [&](const Plan& p) { return p.runners == race.runners; });
    if (plan == std::end(Plans))
        return {};
    const auto& order = race.prediction.recommended;
    const auto line = [&](int first, int from, int count) -> QString {
        if (order[first] == prediction::NoRunner)
            return {};
        QStringList partners;
        for (int place = from; place < from + count; ++place)
            if (order[place] != prediction::NoRunner)
                partners << QString::number(order[place]);
        if (partners.isEmpty())
            return {};
        const QString a = QString::number(order[first]);
        return race.runners == 5 ? QString(a + u'-' + partners.front()) : QString(a + u" - " + partners.join(u" , "));
    };
    QStringList out;
    for (const QString& s : {line(1, 2, plan->withA), line(2, 3, plan->withB), plan->cd ? line(3, 4, 1) : QString()})
        if (!s.isEmpty())
            out << s;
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
    for (int place : {1, 2})
        if (race.prediction.recommended[place] != prediction::NoRunner)
            win << QString::number(race.prediction.recommended[place]) + u"番";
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
