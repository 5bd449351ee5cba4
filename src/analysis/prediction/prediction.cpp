#include "analysis/prediction/prediction.h"

#include "datastore/codetables.h"
#include "datastore/horsefile.h"
#include "datastore/racecard.h"
#include "datastore/standardtime.h"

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

std::optional<Group> groupOf(int course)
{
    static constexpr Group byCode[] = {GroupA, GroupA, GroupA, GroupA, GroupB, GroupB, GroupA, GroupC, GroupC, GroupA};
    if (course < 1 || course > 10)
        return std::nullopt;
    return byCode[course - 1];
}

// Columns of the allowance table: the three maiden classes share one.
std::optional<int> classColumn(int code)
{
    switch (bandCode(code)) { // an older class counts as its band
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

// The scoring fields of a past run, parsed from the horse file's bytes without a copy: every run of
// every runner is scored, by the board and by a backtest over years of races. A field reads as the
// text and number readers read it: a number is digits after leading blanks, a code only ASCII digits
// (no other CP932 character is one), and a field the file ends inside is neither.
class RunBytes {
public:
    RunBytes(const RecordFile& f, qint64 base) : m_bytes(f.bytes(base, horse::RunBodyWeight.pos + horse::RunBodyWeight.bytes)) {}

    std::optional<int> number(const Field& f) const
    {
        if (f.pos + f.bytes > m_bytes.size())
            return std::nullopt;
        return parseNumber(m_bytes.sliced(f.pos, f.bytes));
    }
    std::optional<int> code(const Field& f) const
    {
        if (f.pos + f.bytes > m_bytes.size())
            return std::nullopt;
        int n = 0;
        for (const char c : m_bytes.sliced(f.pos, f.bytes)) {
            if (c < '0' || c > '9')
                return std::nullopt;
            n = n * 10 + (c - '0');
        }
        return n;
    }

private:
    QByteArrayView m_bytes;
};

// A run's score and the surface it was run on; a cell of no surface is a run that is not there, or a
// steeplechase (a track code of other digits), or one without a needed field, all cream.
struct RunScore {
    enum Kind { None, Steeplechase, Turf, Dirt } kind = None;
    int score = 0;
};

// `standard(course, surface, distance)` is the standard time.
template <typename StandardTime>
RunScore scoreRun(const RecordFile& horseFile, qint64 base, const StandardTime& standard, const Today& today)
{
    using namespace horse;
    const RunBytes run(horseFile, base);
    const std::optional<int> track = run.code(RunTrack);
    const Surface surface = track ? surfaceOf(*track) : Surface::Other;
    if (surface == Surface::Other)
        return {track ? RunScore::Steeplechase : RunScore::None};
    const auto course = run.code(RunCourse);
    const auto group = course ? groupOf(*course) : std::nullopt;
    const auto classCode = run.code(RunClass);
    const auto column = classCode ? classColumn(*classCode) : std::nullopt;
    const auto D = run.number(RunDistance);
    const auto S = group && D ? standard(*course, surface, *D) : std::nullopt;
    const auto min = run.number(RunTimeMin);
    const auto sec = run.number(RunTimeSec);
    const auto tenth = run.number(RunTimeTenth);
    const auto wrun = run.number(RunWeight);
    const auto B = run.number(RunBodyWeight);
    // A field without digits, like a weight of "000", leaves the run without an index. A body weight
    // cut by the end of the file reads as no digits, so F never has to be taken as 0 for it.
    if (!group || !column || !S || !D || !min || !sec || !tenth || !wrun || !B || !today.f || *wrun == 0 || *B == 0)
        return {};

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
    return {surface == Surface::Turf ? RunScore::Turf : RunScore::Dirt,
            F * idx == 0 ? 0 : roundHalfEven(1000 / ((F + idx) * 5) * 50)};
}

RunCell cellOf(const RunScore& run)
{
    RunCell cell;
    if (run.kind == RunScore::None)
        return cell;
    if (run.kind == RunScore::Steeplechase) {
        cell.text = u"障害"_s;
        return cell;
    }
    cell.background = run.kind == RunScore::Turf ? TurfGreen : DirtYellow;
    cell.score = run.score;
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

// The runners of a race with what the prediction reads of each in every run.
struct RaceRunners {
    int runners = 0;
    std::optional<int> f;
    qint64 first = 0; // the horse record of runner 1

    RaceRunners(const RecordFile& card, int race)
        : runners(card::runnersOf(card, race)), f(card.number(card::DistanceHundreds, card::raceBase(race))),
          first(card::horseIndex(card, race, 1))
    {
    }
    Today today(const RecordFile& card, int race, int n) const { return {f, card.number(card::Weight, card::entryBase(race, n))}; }
    qint64 run(int n, int k) const { return horse::runBase(first + n - 1, k); }
};

using Values = std::array<int, 19>; // 1 to 18 by runner

// Places 1 to `places` of `out` by value, highest first, the lower runner number on a tie. Only a
// runner with a value from 1 to the cap is placed, each once; the places left are NoRunner.
template <std::size_t Size>
void rank(Values v, int runners, std::array<int, Size>& out, int places)
{
    for (int n = 1; n <= runners; ++n)
        if (v[std::size_t(n)] > Cap)
            v[std::size_t(n)] = 0;
    for (int p = 1; p <= places; ++p) {
        int best = NoRunner;
        int m = 0;
        for (int n = 1; n <= runners; ++n)
            if (v[std::size_t(n)] > m) {
                m = v[std::size_t(n)];
                best = n;
            }
        out[std::size_t(p)] = best;
        if (best != NoRunner)
            v[std::size_t(best)] = 0;
    }
}

} // namespace

const QString& markOfPlace(int place)
{
    static const std::array<QString, 9> marks = {QString(), u"◎"_s, u"○"_s, u"▲"_s, u"△"_s,
                                                 u"△"_s,    u"Ｘ"_s, u"Ｘ"_s, u"Ｘ"_s};
    return marks[std::size_t(place >= 1 && place <= 8 ? place : 0)];
}

Result predict(const RecordFile& card, const RecordFile& horse, const RecordFile& standard, int race)
{
    Result r;
    if (race < 1 || race > card::MaxRaces)
        return r;
    const RaceRunners field(card, race);
    r.runners = field.runners;
    const auto standardTime = [&](int course, Surface s, int distance) { return standard::lookup(standard, course, s, distance); };
    Values run1{}, avg3{}, avg5{}, avgAll{};
    for (int n = 1; n <= r.runners; ++n) {
        RunnerScores& s = r.runner[std::size_t(n)];
        const Today today = field.today(card, race, n);
        for (int k = 1; k <= 5; ++k)
            s.run[std::size_t(k)] = cellOf(scoreRun(horse, field.run(n, k), standardTime, today));
        const auto score = [&](int k) { return s.run[std::size_t(k)].score; };
        s.avg3 = meanOfScored({score(1), score(2), score(3)});
        s.avg5 = meanOfScored({score(1), score(2), score(3), score(4), score(5)});
        s.avgAll = meanOfScored({score(1), s.avg3, s.avg5});
        run1[std::size_t(n)] = score(1);
        avg3[std::size_t(n)] = s.avg3;
        avg5[std::size_t(n)] = s.avg5;
        avgAll[std::size_t(n)] = s.avgAll;
    }

    rank(run1, r.runners, r.av1, 6);
    rank(avg3, r.runners, r.recommended, 8);
    for (int p = 1; p <= 6; ++p)
        r.av2[std::size_t(p)] = r.recommended[std::size_t(p)];
    rank(avg5, r.runners, r.av3, 6);
    rank(avgAll, r.runners, r.av4, 6);

    for (int p = 1; p <= 8; ++p)
        if (const int n = r.recommended[std::size_t(p)]; n != NoRunner)
            r.mark[std::size_t(n)] = markOfPlace(p);
    return r;
}

std::array<int, 9> recommended(const RecordFile& card, const RecordFile& horse, const standard::Times& standard, int race)
{
    std::array<int, 9> order{};
    if (race < 1 || race > card::MaxRaces)
        return order;
    const RaceRunners field(card, race);
    Values avg3{};
    for (int n = 1; n <= field.runners; ++n) {
        const Today today = field.today(card, race, n);
        const auto score = [&](int k) { return scoreRun(horse, field.run(n, k), standard, today).score; };
        avg3[std::size_t(n)] = meanOfScored({score(1), score(2), score(3)});
    }
    rank(avg3, field.runners, order, 8);
    return order;
}

} // namespace ts::prediction
