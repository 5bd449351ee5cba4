#include "analysis/prediction/prediction.h"

#include "datastore/codetables.h"
#include "datastore/horsefile.h"
#include "datastore/racecard.h"
#include "datastore/standardtime.h"
#include "platform/text.h"

#include <cmath>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace ts::prediction {

QString Rgb::name() const { return QString::asprintf("#%02x%02x%02x", r, g, b); }

int roundHalfEven(double v)
{
    if (!std::isfinite(v))
        return 0;
    // The default rounding mode (to nearest) sends a half to the even neighbour.
    const double r = std::nearbyint(v);
    if (r >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (r <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

int topTwoRate(int c1, int c2, int c3, int c4)
{
    const int top = c1 + c2;
    const int rest = c3 + c4;
    if (top == 0)
        return 0;
    if (rest == 0)
        return 100;
    return roundHalfEven(double(top) / double(top + rest) * 100.0);
}

namespace {

// Racecourse groups of the class allowance.
enum Group { GroupA, GroupB, GroupC };

// The number of a code of `width` ASCII digits; none for anything else. The codes are compared as
// numbers: every run scored looks up its racecourse and class.
std::optional<int> codeNumber(const QString& code, int width)
{
    if (code.size() != width)
        return std::nullopt;
    int n = 0;
    for (const QChar c : code) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

std::optional<Group> groupOf(const QString& course)
{
    static constexpr Group byCode[] = {GroupA, GroupA, GroupA, GroupA, GroupB, GroupB, GroupA, GroupC, GroupC, GroupA};
    const auto n = codeNumber(course, 2); // 01 to 10
    if (!n || *n < 1 || *n > 10)
        return std::nullopt;
    return byCode[*n - 1];
}

// Columns of the allowance table: the three maiden classes share one.
std::optional<int> classColumn(const QString& code)
{
    switch (codeNumber(bandCode(code), 3).value_or(-1)) { // an older class counts as its band
    case 701: case 702: case 703: return 0;
    case 5: return 1;   // 005
    case 9: return 2;   // 009
    case 15: return 3;  // 015
    case 999: return 4;
    }
    return std::nullopt;
}

// Class allowance by group, surface (turf, dirt) and class column.
constexpr double Allowance[3][2][5] = {
    {{0.049, 0.01, -0.032, -0.062, -0.101}, {0.082, 0.017, -0.06, -0.104, -0.118}},  // A
    {{0.071, 0.012, -0.028, -0.081, -0.11}, {0.093, 0.021, -0.058, -0.096, -0.15}},  // B
    {{0.092, 0.012, -0.06, -0.077, -0.123}, {0.117, 0.015, -0.043, -0.097, -0.127}}, // C
};

constexpr int Cap = 190; // a value above it counts as none in every ranking

// What the race being predicted gives every run: f, and the runner's carried weight Wcur.
struct Today {
    std::optional<int> f;
    std::optional<int> weight;
};

RunCell scoreRun(const horse::RunScoring& run, const RecordFile& standard, const Today& today)
{
    RunCell cell;
    const Surface surface = surfaceOf(run.track);
    if (surface == Surface::Other) {
        // A track code of digits outside turf and dirt is a steeplechase; a blank one is a run that
        // is not there (a horse with fewer than five runs, or a file that ended).
        if (isTwoDigitCode(run.track))
            cell.text = u"障害"_s;
        return cell;
    }
    const auto group = groupOf(run.course);
    const auto column = classColumn(run.classCode);
    const auto S = standard::lookup(standard, run.course, run.track, run.distance.text());
    const auto D = run.distance.value;
    const auto min = run.timeMin.value;
    const auto sec = run.timeSec.value;
    const auto tenth = run.timeTenth.value;
    const auto wrun = run.weight.value;
    const auto B = run.bodyWeight.value;
    // A field without digits, like a weight of "000", leaves the run without an index. A body weight
    // cut by the end of the file reads as no digits, so F never has to be taken as 0 for it.
    if (!group || !column || !S || !D || !min || !sec || !tenth || !wrun || !B || !today.f || *wrun == 0 || *B == 0)
        return cell;

    const double c = Allowance[*group][surface == Surface::Turf ? 0 : 1][*column];
    const double f = *today.f;
    const double T = *min * 6000.0 + *sec * 100.0 + *tenth * 10.0;
    const double d = *D / 100.0;
    const double w = (*wrun / 10.0) / *B;
    const double e = w * w * w * 309 / 10;
    double idx = ((((T / d) - ((*S / d) + c)) / d) + e) * f;

    double F = 0;
    if (!today.weight || *today.weight == 0) {
        idx = 0;
    } else {
        const double r = (*today.weight / 10.0) / *B;
        F = r * r * r * 309 / 10 * f + 100;
    }
    cell.background = surface == Surface::Turf ? TurfGreen : DirtYellow;

    cell.score = F * idx == 0 ? 0 : roundHalfEven(1000 / ((F + idx) * 5) * 50);
    if (cell.score >= 1 && cell.score <= 99)
        cell.text = u' ' + QString::number(cell.score);
    else if (cell.score != 0)
        cell.text = QString::number(cell.score);
    if (cell.score >= 0 && cell.score <= 84)
        cell.color = Purple;
    else if (cell.score >= 85 && cell.score <= 99)
        cell.color = DarkRed;
    else if (cell.score >= 100 && cell.score <= 114)
        cell.color = Blue;
    else
        cell.color = Black;
    return cell;
}

// Mean of the non-zero values, rounded; 0 when every value is 0.
int meanOfScored(std::initializer_list<int> values)
{
    double sum = 0;
    int count = 0;
    for (int v : values)
        if (v != 0) {
            sum += v;
            ++count;
        }
    return count == 0 ? 0 : roundHalfEven(sum / count);
}

// Places 1 to `places` of `out` by value, highest first, the lower runner number on a tie. Only a
// runner with a value from 1 to the cap is placed, each once; the places left are NoRunner.
template <std::size_t Size>
void rank(const Result& r, int (*value)(const RunnerScores&), std::array<int, Size>& out, int places)
{
    std::array<int, 19> v{};
    for (int n = 1; n <= r.runners; ++n) {
        const int x = value(r.runner[std::size_t(n)]);
        v[std::size_t(n)] = x > Cap ? 0 : x;
    }
    for (int p = 1; p <= places; ++p) {
        int best = NoRunner;
        int m = 0;
        for (int n = 1; n <= r.runners; ++n)
            if (v[std::size_t(n)] > m) {
                m = v[std::size_t(n)];
                best = n;
            }
        out[std::size_t(p)] = best;
        if (best != NoRunner)
            v[std::size_t(best)] = 0;
    }
}

const char* const Marks[] = {"", "◎", "○", "▲", "△", "△", "Ｘ", "Ｘ", "Ｘ"};

} // namespace

Result predict(const RecordFile& card, const RecordFile& horse, const RecordFile& standard, int race)
{
    Result r;
    if (race < 1 || race > card::MaxRaces)
        return r;
    r.runners = card::runnersOf(card, race);
    const std::optional<int> f = card.number(card::DistanceHundreds, card::raceBase(race));
    const qint64 first = card::horseIndex(card, race, 1);

    for (int n = 1; n <= r.runners; ++n) {
        RunnerScores& s = r.runner[std::size_t(n)];
        const Today today{f, card.number(card::Weight, card::entryBase(race, n))};
        for (int k = 1; k <= 5; ++k)
            s.run[std::size_t(k)] = scoreRun(horse::readRunScoring(horse, first + n - 1, k), standard, today);
        const auto score = [&](int k) { return s.run[std::size_t(k)].score; };
        s.avg3 = meanOfScored({score(1), score(2), score(3)});
        s.avg5 = meanOfScored({score(1), score(2), score(3), score(4), score(5)});
        s.avgAll = meanOfScored({score(1), s.avg3, s.avg5});
    }

    rank(r, [](const RunnerScores& s) { return s.run[1].score; }, r.av1, 6);
    rank(r, [](const RunnerScores& s) { return s.avg3; }, r.recommended, 8);
    for (int p = 1; p <= 6; ++p)
        r.av2[std::size_t(p)] = r.recommended[std::size_t(p)];
    rank(r, [](const RunnerScores& s) { return s.avg5; }, r.av3, 6);
    rank(r, [](const RunnerScores& s) { return s.avgAll; }, r.av4, 6);

    for (int p = 1; p <= 8; ++p)
        if (const int n = r.recommended[std::size_t(p)]; n != NoRunner)
            r.mark[std::size_t(n)] = u8(Marks[p]);
    return r;
}

} // namespace ts::prediction
