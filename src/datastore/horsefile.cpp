#include "datastore/horsefile.h"

#include "platform/cp932.h"

namespace ts::horse {

std::array<int, 4> counts(const RecordFile& f, qint64 base)
{
    std::array<int, 4> c{};
    for (int i = 0; i < 4; ++i)
        c[std::size_t(i)] = f.number(digits(3 * i, 3), base).value_or(0);
    return c;
}

RunScoring readRunScoring(const RecordFile& f, qint64 index, int run)
{
    const qint64 b = runBase(index, run);
    const auto d = [&](const Field& field) { return Digits::read(f, field, b); };
    RunScoring r;
    r.course = f.text(RunCourse, b);
    r.track = f.text(RunTrack, b);
    r.classCode = f.text(RunClass, b);
    r.distance = d(RunDistance);
    r.timeMin = d(RunTimeMin);
    r.timeSec = d(RunTimeSec);
    r.timeTenth = d(RunTimeTenth);
    r.weight = d(RunWeight);
    r.bodyWeight = d(RunBodyWeight);
    return r;
}

PastRun readPastRun(const RecordFile& f, qint64 index, int run)
{
    const qint64 b = runBase(index, run);
    const auto t = [&](const Field& field) { return f.text(field, b); };
    const auto d = [&](const Field& field) { return Digits::read(f, field, b); };
    const auto raw = [&](const Field& field) { return f.raw(field, b); };
    // The other horse and the jockey are half-width in the data, as many characters as bytes. In
    // full-width characters (the names a CSV import files), a read of that many characters would
    // run into the fields after them: it stops at the field's last byte.
    const auto halfWidth = [&](const Field& field) {
        const QByteArray all = f.raw(field, b);
        qsizetype n = 0;
        for (qsizetype w = 1; n < all.size(); n += w) {
            w = cp932::isLeadByte(static_cast<unsigned char>(all[n])) ? 2 : 1;
            if (n + w > field.bytes)
                break;
        }
        return all.left(n);
    };
    PastRun r;
    static_cast<RunScoring&>(r) = readRunScoring(f, index, run);
    r.grade = t(RunGrade);
    r.weather = t(RunWeather);
    r.going = t(RunGoing);
    r.raceName = raw(RunRaceName);
    r.otherHorse = halfWidth(RunOtherHorse);
    r.otherHorse9 = raw(RunOtherHorse9);
    r.jockey = halfWidth(RunJockey);
    r.jockey7 = raw(RunJockey7);
    r.winnerTime = t(RunWinnerTime);
    r.time = t(RunTime);
    r.year = d(RunYear);
    r.kai = d(RunKai);
    r.nithi = d(RunNithi);
    r.umaBan = d(RunUmaBan);
    r.month = d(RunMonth);
    r.day = d(RunDay);
    r.runners = d(RunRunners);
    r.frame = d(RunFrame);
    r.place = d(RunPlace);
    r.popularity = d(RunPopularity);
    r.weightKg = d(RunWeightKg);
    r.weightTenth = d(RunWeightTenth);
    for (std::size_t k = 0; k < RunCorner.size(); ++k)
        r.corner[k] = d(RunCorner[k]);
    r.last3FSec = d(RunLast3FSec);
    r.last3FTenth = d(RunLast3FTenth);
    return r;
}

} // namespace ts::horse
