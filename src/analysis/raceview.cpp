#include "analysis/raceview.h"

#include "datastore/codetables.h"
#include "datastore/era.h"
#include "datastore/horsefile.h"
#include "datastore/openday.h"
#include "datastore/people.h"
#include "datastore/racecard.h"
#include "datastore/racecourse.h"

#include <QDate>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace ts {

int frameOf(int runners, int n)
{
    if (runners <= 8)
        return n; // fewer than five runners have no frame table: runner n in frame n as for 5 to 8
    if (runners <= 16) {
        const int singles = 16 - runners; // frames 1 to 16 - N hold one runner, the rest two
        return n <= singles ? n : singles + 1 + (n - singles - 1) / 2;
    }
    const int doubled = runners == 17 ? 16 : 14; // 17: frame 8 takes three; 18: frames 7 and 8 do
    if (n <= doubled)
        return (n + 1) / 2;
    return runners == 17 ? 8 : (n == 15 ? 7 : 8);
}

bool raceSelectable(const FileTable& files, int race) { return card::boardHasRace(files.at(CardFileNo), race); }

namespace {

// A horse or frame number without its leading zeros; a field without digits as stored.
QString plainNumber(const QString& stored)
{
    const auto n = parseNumber(stored.toLatin1());
    return n ? QString::number(*n) : stored;
}

enum class Numbers { One, Pair };

std::vector<PayoutLine> lines(const std::vector<results::Paid>& paid, Numbers numbers)
{
    std::vector<PayoutLine> out;
    for (const results::Paid& p : paid) {
        PayoutLine l;
        l.numbers = plainNumber(p.first);
        l.shown = p.first;
        if (numbers == Numbers::Pair) {
            l.numbers += u'-' + plainNumber(p.second);
            l.shown += u'-' + p.second;
        }
        l.pay = p.pay;
        l.yen = parseNumber(p.pay.toLatin1()).value_or(0);
        out.push_back(l);
    }
    return out;
}

// Age from two-digit years: the race's year by the century rule, the birth year the last one before
// it, counted as the race's era counts: a horse born in "98" runs in "00" at three and in "01" at three.
int ageOf(std::optional<int> raceYear, std::optional<int> birthYear)
{
    if (!raceYear || !birthYear)
        return 0;
    const int year = era::fullYear(*raceYear);
    return era::age(year, era::birthYear(*birthYear, year));
}

} // namespace

RaceView loadRace(const FileTable& files, int race)
{
    const RecordFile& cardFile = files.at(CardFileNo);
    const RecordFile& horseFile = files.at(HorseFileNo);
    RaceView v;
    v.day = QFileInfo(cardFile.path()).fileName();
    v.race = race;
    if (race < 1 || race > card::MaxRaces)
        return v;

    const card::RaceHeader h = card::readHeader(cardFile, race);
    const QString r = QString::number(race);
    v.runners = h.runners;
    v.basho = racecourseName(cardFile.text(card::Course, card::raceBase(1)));
    v.kai = h.kai;
    v.nithi = h.nithi;
    v.year = h.year;
    v.kaiNithi = h.kai + u"回" + h.nithi + u"日" + r + u'R';
    v.hondai = h.name;
    v.caption = h.kai + u"回" + v.basho + h.nithi + u"日" + r + u'R' + h.name;
    v.trackText = trackText(h.track, Wording::Board);
    v.distance = h.distance;
    v.trackKyori = v.trackText + distanceText(h.distance, u'm');
    // A race filed without its distance or surface (a CSV that gives none) scales no run to it.
    if (!parseNumber(h.distance.toLatin1()).value_or(0) || h.track.trimmed().isEmpty())
        v.notice = u"距離・コースがないので指数を出せません"_s;
    const era::DateKey date = openday::wordingDate(files);
    v.jouken = classText(h.category, h.classCode, Wording::Board, date);
    v.shubethu = categoryText(h.category, Wording::Board, date);
    v.juu = weightRuleText(h.weightRule, Wording::Board);
    v.tousuu = h.runnersText + u"頭";

    const std::optional<int> raceYear = parseNumber(h.year.toLatin1());
    const qint64 first = card::horseIndex(cardFile, race, 1);
    for (int n = 1; n <= v.runners; ++n) {
        const card::RunnerEntry e = card::readEntry(cardFile, race, n);
        const qint64 hb = horse::recordBase(first + n - 1);
        RunnerView rv;
        rv.uma = n;
        rv.waku = frameOf(v.runners, n);
        rv.bamei = horseFile.text(horse::Name, hb);
        rv.fuba = horseFile.text(horse::Sire, hb);
        rv.banusi = horseFile.text(horse::Owner, hb);
        rv.sei = sexText(e.sex);
        rv.nenrei = ageOf(raceYear, horseFile.number(horse::BirthYear, hb));
        if (const auto yy = horseFile.number(horse::BirthYear, hb)) {
            rv.bornYear = era::fullYear(*yy);
            const QDate d(rv.bornYear, horseFile.number(horse::BirthMonth, hb).value_or(0),
                          horseFile.number(horse::BirthDay, hb).value_or(0));
            rv.born = d.isValid() ? d.toString(Qt::ISODate) : QString::number(rv.bornYear);
        }
        rv.seki = e.weightKg + u'.' + e.weightTenths;
        rv.keiro = coatShort(horseFile.number(horse::Coat, hb));
        // The codes are compared byte for byte with the four bytes at position 1 of each record.
        const qint64 eb = card::entryBase(race, n);
        rv.jockeyCode = cardFile.bytes(eb + card::JockeyCode.pos, card::JockeyCode.bytes).toByteArray();
        rv.trainerCode = cardFile.bytes(eb + card::TrainerCode.pos, card::TrainerCode.bytes).toByteArray();
        rv.kishu = people::boardJockeyName(files.at(JockeyFileNo), rv.jockeyCode);
        const people::BoardTrainer t = people::boardTrainer(files.at(TrainerFileNo), rv.trainerCode);
        rv.choukyoushi = t.name;
        rv.shozoku = t.affiliation;
        v.runner.push_back(rv);
    }

    v.prediction = prediction::predict(cardFile, horseFile, files.at(StandardTimeFileNo), race);

    if (const auto p = results::readPayouts(files.file(ResultsFileNo), race))
        v.payouts = BoardPayouts{lines(p->win, Numbers::One), lines(p->place, Numbers::One),
                                 lines(p->bracket, Numbers::Pair), lines(p->quinella, Numbers::Pair)};
    return v;
}

} // namespace ts
