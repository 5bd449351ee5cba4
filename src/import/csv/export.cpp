/*
 * Turns the filed race days into rows for a sink: one row per runner, plus the payouts of races
 * that have an id. An Exporter lists the days, indexes the runner names of each day, then reads
 * the past runs in the horse files to fill in what a race's own files do not tell. A past run that
 * matches no filed runner is kept aside and merged into the output by date as a row of its own.
 * The steps share m_days and m_index, so sorting, indexing and matching must be finished before
 * the first row is written. writeExport puts a pair of CSV writers behind the sink and commits
 * them only after the whole run has succeeded.
 */
#include "import/csv/export.h"

#include "datastore/codetables.h"
#include "datastore/era.h"
#include "datastore/horsefile.h"
#include "datastore/openday.h"
#include "datastore/people.h"
#include "datastore/racecard.h"
#include "datastore/racecourse.h"
#include "datastore/results.h"
#include "datastore/settingsfile.h"
#include "import/csv/csvwriter.h"
#include "platform/cp932.h"
#include "platform/datatree.h"
#include "platform/text.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <map>

using namespace Qt::StringLiterals;

namespace ts::csv {

namespace {

// Column indices of a results row.
enum Col {
    // The order is the column order of the file and must match ResultHeaders entry for entry. The
    // four corners must stay adjacent, because they are filled as Corner1 + c. The enumerator
    // Surface hides the type of that name here, which is why the code below writes ts::Surface.
    RaceId, Date, CourseCode, CourseName, Kai, Nithi, RaceNo, RaceName, Edition, Condition, Grade, GradeCode,
    CategoryCode, ClassCode, WeightRule, Surface, Direction, TrackCode, Distance, Weather, Going, FieldSize,
    Place, Frame, HorseNo, HorseName, Sex, Age, Birth, Coat, Sire, Dam, DamSire, DamDam,
    Owner, Carried, Jockey, JockeyCode, Trainer, TrainerCode, Time, Corner1, Corner2, Corner3, Corner4, Last3F,
    WinOdds, Popularity, BodyWeight, BodyChange, WinnerTime, OtherHorse, PastJockey, PastRunOnly, ColumnCount
};

// Indexed by Col. The compiler rejects too many entries but not too few: a missing one would leave
// a null pointer at the end and shift the headers after the gap.
const char* const ResultHeaders[ColumnCount] = {
    "レースID", "レース日付", "競馬場コード", "競馬場名", "開催回数", "開催日数", "レース番号", "レース名", "回次",
    "競争条件", "グレード", "グレードコード", "種別コード", "条件コード", "重量", "芝・ダート区分",
    "右左回り・直線区分", "トラックコード", "距離(m)", "天候", "馬場状態1", "頭数", "着順", "枠番", "馬番", "馬名",
    "性別", "馬齢", "生年月日", "毛色", "父", "母", "母父", "母母", "馬主", "斤量", "騎手", "騎手コード",
    "調教師", "調教師コード", "タイム", "1コーナー", "2コーナー", "3コーナー", "4コーナー", "上り", "単勝", "人気",
    "馬体重", "増減", "勝ちタイム", "相手馬", "過去走騎手", "過去走のみ",
};

// Pools of the wide form and the combinations each has columns for.
struct WidePool {
    // The pool's name as it also stands in Paid::pool; wideOddsRow matches on this text.
    const char* name;
    // Slots above one leave room for dead heats and, in the place pool, for several placed horses.
    int slots;
    // A pair takes three cells per slot (two numbers and the payout), a single horse two.
    bool pair;
};
// With the race id in front this makes 1 + 2*2 + 5*2 + 2*3 + 2*3 = 27 columns. wideOddsColumns and
// wideOddsRow both walk this table, so header and rows change together.
constexpr WidePool WidePools[] = {{"単勝", 2, false}, {"複勝", 5, false}, {"枠連", 2, true}, {"馬連", 2, true}};

// Strips ASCII and full-width spaces from both ends and leaves those inside the text alone. Text
// of spaces only ends with b equal to e and gives an empty string.
QString trimmed(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == u' ' || s[b] == u'\u3000'))
        ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\u3000'))
        --e;
    return s.mid(b, e - b);
}
QString decoded(const QByteArray& bytes) { return trimmed(cp932::decode(bytes)); }

// Keeps a 0 as "0"; only a field without a value becomes empty. Use positive() where 0 stands for
// no entry.
QString number(const Digits& d) { return d.value ? QString::number(*d.value) : QString(); }
// A field where 0 means none.
QString positive(const Digits& d) { return d.value && *d.value > 0 ? QString::number(*d.value) : QString(); }
// Pads to at least two digits and never cuts: 7 gives "07", 12 stays "12".
QString twoDigits(int n) { return u"%1"_s.arg(n, 2, 10, QChar(u'0')); }

// "1:34.5" from minutes, seconds and tenths; empty when any is missing or the time is 0.
QString timeText(const Digits& min, const Digits& sec, const Digits& tenth)
{
    // The zero test needs all three parts to be 0, so a time such as 0 minutes 58.3 seconds is
    // kept and gives "0:58.3".
    if (!min.value || !sec.value || !tenth.value || (*min.value == 0 && *sec.value == 0 && *tenth.value == 0))
        return {};
    return u"%1:%2.%3"_s.arg(*min.value).arg(*sec.value, 2, 10, QChar(u'0')).arg(*tenth.value);
}
// The same from the four characters a time field holds.
QString timeText(const QString& mmss)
{
    // The layout is one digit of minutes, two of seconds and one of tenths: "1345" gives "1:34.5".
    // Any other length, or a character that is not an ASCII digit, gives an empty text.
    if (mmss.size() != 4)
        return {};
    for (const QChar c : mmss)
        if (c < u'0' || c > u'9')
            return {};
    if (mmss == u"0000")
        return {};
    return u"%1:%2.%3"_s.arg(mmss[0]).arg(mmss.mid(1, 2)).arg(mmss[3]);
}
// A weight or time in tenths as "55.0", "34.5".
QString tenthsText(const Digits& whole, const Digits& tenth)
{
    // Both parts must be present, and 0.0 counts as no entry: 55 and 0 give "55.0", while 0 and 0
    // give an empty text.
    if (!whole.value || !tenth.value || (*whole.value == 0 && *tenth.value == 0))
        return {};
    return u"%1.%2"_s.arg(*whole.value).arg(*tenth.value);
}

QString sexText(const QString& code)
{
    if (code == u"1") return u"牡"_s;
    if (code == u"2") return u"牝"_s;
    if (code == u"3") return u"セ"_s;
    return {};
}

QString gradeText(const QString& code)
{
    if (code == u"A") return u"G1"_s;
    if (code == u"B") return u"G2"_s;
    if (code == u"C") return u"G3"_s;
    return {};
}

// A class as the conditions of the race's date word it.
QString classWording(const QString& code, const QDate& date)
{
    // The switch is by day and not by year: code "005" is 500万下 on 31 May 2019 and 1勝クラス on 1 June
    // 2019. An invalid date makes both flags false and so gets the oldest wording.
    const bool wins = date.isValid() && date >= QDate(2019, 6, 1); // classes named by wins from June 2019
    const bool from2006 = date.isValid() && date.year() >= 2006;
    if (code == u"701") return u"新馬"_s;
    if (code == u"702") return u"未出走"_s;
    if (code == u"703") return u"未勝利"_s;
    if (code == u"005") return wins ? u"1勝クラス"_s : u"500万下"_s;
    if (code == u"009") return wins ? u"2勝クラス"_s : from2006 ? u"1000万下"_s : u"900万下"_s;
    if (code == u"015") return wins ? u"3勝クラス"_s : from2006 ? u"1600万下"_s : u"1500万下"_s;
    if (code == u"999") return u"オープン"_s;
    return {};
}

// The condition text of a race: the age part its category gives at the race's year, then the class.
QString conditionText(const QString& category, const QString& classCode, int year, const QDate& date)
{
    // The same category code names an age one year lower once ages count from zero. Category "13"
    // with class "005" in July 2019 gives 3歳以上1勝クラス if that year counts from zero.
    const bool zero = era::countsFromZero(year);
    const QString cls = classWording(classCode, date);
    if (category == u"11") return (zero ? u"2歳"_s : u"3歳"_s) + cls;
    if (category == u"12") return (zero ? u"3歳"_s : u"4歳"_s) + cls;
    if (category == u"13") return (zero ? u"3歳以上"_s : u"4歳以上"_s) + cls;
    if (category == u"14") return (zero ? u"4歳以上"_s : u"5歳以上"_s) + cls;
    if (category == u"18" || category == u"19") return u"障害"_s + (zero ? u"3歳以上"_s : u"4歳以上"_s) + cls;
    // Past-only rows pass an empty category, so their condition is the class alone. This test must
    // come before the last return, which gives every remaining category the アラ系 prefix.
    if (category.isEmpty()) return cls;
    return u"アラ系"_s + cls;
}

// Fills the track code, surface and direction of a row. Codes are compared as text, which orders
// them like numbers as long as they have two digits.
void putTrack(QStringList& row, const QString& track)
{
    row[TrackCode] = track;
    switch (surfaceOf(track)) {
    case ts::Surface::Turf:
        row[Surface] = u"芝"_s;
        row[Direction] = track <= u"16" ? u"左"_s : u"右"_s;
        break;
    case ts::Surface::Dirt:
        row[Surface] = u"ダート"_s;
        row[Direction] = track == u"23" ? u"左"_s : u"右"_s;
        break;
    case ts::Surface::Other:
        // A blank track leaves the surface empty instead of calling it a jump race. The direction
        // stays empty in both cases.
        row[Surface] = track.trimmed().isEmpty() ? QString() : u"障害"_s;
        break;
    }
}

// The day's key as past runs name it: racecourse, year, meeting, day.
QString dayKey(const QString& course, const QString& year, const QString& kai, const QString& nithi)
{
    // The key is compared as plain text, so the card's fields and the past run's fields must be
    // passed in the same stored form; "1" and "01" would not meet.
    return course + year + kai + nithi;
}

// One filed day. The files are held as paths and opened again for each pass, so no day's files
// stay open between passes.
struct DayFiles {
    QString card, horse, results; // paths; results empty when not filed
    QString key;
    QDate date; // null without results that give one
};

// What the past runs of later horse files tell of a filed race and its runners.
struct RunnerLater {
    // Set by the first past run that matches this runner; later matches then leave the entry
    // alone.
    bool known = false;
    QByteArray otherHorse, jockey;
};
// The runner array is indexed by horse number from 1, so entry 0 is unused.
struct RaceLater {
    bool known = false;
    QString grade, classCode, winnerTime;
    std::array<RunnerLater, card::MaxRunners + 1> runner;
};

// Both vectors have one element per race, at race number minus 1, and are sized together by
// indexDay.
struct DayIndex {
    std::vector<std::array<std::size_t, card::MaxRunners + 1>> names; // hash of each runner's name, per race
    std::vector<RaceLater> later;
};

// A past run of a race day that is not filed, with what the horse file says of its horse.
struct PastOnly {
    // Holds copies of the horse's fields because the row is written after the horse file it came
    // from has been closed.
    QDate date;
    QString course;
    horse::PastRun run;
    QString name, owner, sire, dam, damSire, damDam, coat, sex;
    Digits birthYear, birthMonth, birthDay;
};

// Gives a null date when a part is missing and an invalid one for an impossible day such as 31
// February, so callers test isValid().
QDate dateOf(const Digits& yy, const Digits& month, const Digits& day)
{
    if (!yy.value || !month.value || !day.value)
        return {};
    return QDate(era::fullYear(*yy.value), *month.value, *day.value);
}

// Takes the first race with a valid date as the date of the whole day. The search ends at the
// first race number without results, so races after a gap are not looked at.
QDate resultsDate(const RecordFile& res)
{
    for (int r = 1; r <= card::MaxRaces && results::hasRace(&res, r); ++r) {
        const results::Particulars p = results::readParticulars(res, r);
        const QDate d = dateOf(p.year, p.month, p.day);
        if (d.isValid())
            return d;
    }
    return {};
}

// Races of a card file: from race 1, each whose record begins in the file.
int racesOf(const RecordFile& card)
{
    // Tests the first byte of the next race's record: if race 3 would begin past the end of the
    // file, the count is 2.
    int n = 0;
    while (n < card::MaxRaces && !card.eofAt(card::raceBase(n + 1) + 1))
        ++n;
    return n;
}

// Both ends of the period are inclusive, and a null end sets no limit on its side. A day without a
// date passes only when the period is open, since it cannot be compared with a limit.
bool inPeriod(const Period& p, const QDate& d)
{
    if (p.open())
        return true;
    if (!d.isValid())
        return false;
    return (p.from.isNull() || d >= p.from) && (p.to.isNull() || d <= p.to);
}

// Names of jockeys and trainers by code as the files store them, with the affiliation first.
class People {
public:
    // Returns an empty text on success, otherwise the message for the first file that failed. It
    // must succeed before jockey() or trainer() is called.
    QString open()
    {
        if (!openThrough(KishuIniName, m_jockeys))
            return openday::message(openday::ReferenceResult::NoJockeyFile);
        if (!openThrough(ChouIniName, m_trainers))
            return openday::message(openday::ReferenceResult::NoTrainerFile);
        return {};
    }
    QString jockey(const QString& code) { return name(m_jockeys, people::Jockey, code, m_jockeyNames); }
    QString trainer(const QString& code) { return name(m_trainers, people::Trainer, code, m_trainerNames); }

private:
    // The ini file holds the path of the data file. An unreadable ini, an empty path and a data
    // file that does not open all count as the same failure.
    static bool openThrough(const char* ini, RecordFile& f)
    {
        const auto path = settings::readPath(root::dir() + u8(ini));
        return path && !path->isEmpty() && f.open(*path);
    }
    // Finds a name by code and remembers it. Jockeys and trainers have separate caches because the
    // same code may occur in both files.
    static QString name(const RecordFile& f, const people::Layout& l, const QString& code,
                        QHash<QString, QString>& cache)
    {
        if (const auto it = cache.constFind(code); it != cache.cend())
            return *it;
        QString text;
        if (const auto r = people::find(f, l, cp932::encode(code))) {
            const people::StoredName n = people::storedName(f, l, *r);
            // An unlisted kind adds no prefix. With kind "1" the text is [東], the family name, a
            // full-width space and the given name; the space is left out when there is no given
            // name.
            const QString prefix = n.kind == u"1" ? u"[東]"_s : n.kind == u"2" ? u"[西]"_s : n.kind == u"3" ? u"[外]"_s : QString();
            const QString family = trimmed(n.family), given = trimmed(n.given);
            text = prefix + family + (given.isEmpty() ? QString() : u"　"_s + given);
        }
        // A code that was not found is stored too, as an empty text, so the file is searched once
        // per code.
        cache.insert(code, text);
        return text;
    }
    RecordFile m_jockeys, m_trainers;
    QHash<QString, QString> m_jockeyNames, m_trainerNames;
};

// Keeps references to the period, the sink and the summary, so all three must outlive it. It is
// meant for a single run(), as the day list and the past-run map are filled and not cleared.
class Exporter {
public:
    Exporter(const Period& period, ExportSink& sink, ExportSummary& summary)
        : m_period(period), m_sink(sink), m_summary(summary)
    {
    }
    QString run();

private:
    QString findDays();
    QString indexDay(std::size_t d);
    void notePastRuns(const RecordFile& card, const RecordFile& horses);
    void attach(const QString& key, const QString& name, qint64 record, const RecordFile& horses,
                const horse::PastRun& p, const QString& sex);
    bool attachToFiled(const QString& key, std::size_t nameHash, int uma, const horse::PastRun& p,
                       const QByteArray& jockey);
    QString writeDay(std::size_t d);
    void writePastOnly(const PastOnly& p);

    const Period& m_period;
    ExportSink& m_sink;
    ExportSummary& m_summary;
    People m_people;
    std::vector<DayFiles> m_days;
    std::vector<DayIndex> m_index;
    QHash<QString, std::size_t> m_dayByKey;
    std::map<QString, PastOnly> m_pastOnly; // by date, day, horse number and name: in date order
};

// Builds m_days, sorts it and then maps each day's key to its position. An error text is returned
// when no card is filed or when a card or existing results file cannot be opened.
QString Exporter::findDays()
{
    const QStringList cards = openday::filedCardFiles();
    if (cards.isEmpty())
        return u"出力する開催日がありません: no race day is filed under "_s + root::kaisai();
    for (const QString& path : cards) {
        const QFileInfo info(path);
        DayFiles d;
        d.card = path;
        // The horse file is expected beside the card, while results lie in their own folder. Only
        // missing results are tolerated here; a missing horse file ends the run later, in
        // indexDay.
        d.horse = info.absolutePath() + u'/' + openday::horseFileName(info.fileName());
        const QString res = root::seiseki() + openday::resultsFileName(info.fileName());
        if (QFileInfo(res).isFile())
            d.results = res;
        RecordFile card;
        if (!card.open(path))
            return u"読めないファイルがあります: cannot read "_s + path;
        // The key comes from the card's contents and not from its file name, since past runs name
        // a day by these same four fields.
        d.key = dayKey(card.text(card::Course), card.text(card::Year), card.text(card::Kai), card.text(card::Nithi));
        if (!d.results.isEmpty()) {
            RecordFile r;
            if (!r.open(d.results))
                return u"読めないファイルがあります: cannot read "_s + d.results;
            d.date = resultsDate(r);
        }
        m_days.push_back(d);
    }
    // Date order; days without a date after the dated ones, in the tree's order.
    std::stable_sort(m_days.begin(), m_days.end(), [](const DayFiles& a, const DayFiles& b) {
        // Dated days sort before undated ones, and two undated days compare as equal, which keeps
        // the ordering strict as stable_sort requires.
        if (a.date.isValid() != b.date.isValid())
            return a.date.isValid();
        return a.date.isValid() && a.date < b.date;
    });
    // Must follow the sort, because the map stores positions in m_days. If two cards carry the
    // same key, the later position replaces the earlier one.
    for (std::size_t d = 0; d < m_days.size(); ++d)
        m_dayByKey.insert(m_days[d].key, d);
    return {};
}

// Stores a hash of each runner's name for one day and sizes its later-run slots. This has to be
// done for every day before any past run is matched, since a horse file may refer to any filed
// day.
QString Exporter::indexDay(std::size_t d)
{
    RecordFile card, horses;
    if (!card.open(m_days[d].card))
        return u"読めないファイルがあります: cannot read "_s + m_days[d].card;
    if (!horses.open(m_days[d].horse))
        return u"馬ファイルがありません: cannot read "_s + m_days[d].horse;
    DayIndex& ix = m_index[d];
    const int races = racesOf(card);
    ix.names.resize(std::size_t(races));
    ix.later.resize(std::size_t(races));
    for (int r = 1; r <= races; ++r) {
        const int runners = card::runnersOf(card, r);
        // A race's horses lie in consecutive records, so runner n is at first + n - 1.
        const qint64 first = card::horseIndex(card, r, 1);
        for (int n = 1; n <= runners; ++n)
            ix.names[std::size_t(r - 1)][std::size_t(n)] =
                qHash(horses.text(horse::Name, horse::recordBase(first + n - 1)));
    }
    return {};
}

// Looks for the filed race a past run belongs to. The key gives only the day, so the race is the
// one where the horse number carries the same name hash. False means the day is not filed or no
// race on it has that horse at that number.
bool Exporter::attachToFiled(const QString& key, std::size_t nameHash, int uma, const horse::PastRun& p,
                             const QByteArray& jockey)
{
    const auto it = m_dayByKey.constFind(key);
    // The range test protects the array index below, as the horse number comes straight from a
    // file field.
    if (it == m_dayByKey.cend() || uma < 1 || uma > card::MaxRunners)
        return false;
    DayIndex& ix = m_index[*it];
    for (std::size_t r = 0; r < ix.names.size(); ++r) {
        if (ix.names[r][std::size_t(uma)] != nameHash)
            continue;
        RaceLater& race = ix.later[r];
        // Grade, class and winner's time belong to the race, so the first matching run of any of
        // its horses supplies them for all runners.
        if (!race.known) {
            race.known = true;
            race.grade = trimmed(p.grade);
            race.classCode = trimmed(p.classCode);
            race.winnerTime = timeText(p.winnerTime);
        }
        RunnerLater& runner = race.runner[std::size_t(uma)];
        if (!runner.known) {
            runner.known = true;
            runner.otherHorse = p.otherHorse;
            runner.jockey = jockey;
        }
        return true;
    }
    return false;
}

// The past runs of one day's horse file: to the filed race they describe, else kept as a past run
// known only from here.
void Exporter::notePastRuns(const RecordFile& card, const RecordFile& horses)
{
    // Walks every runner of the day and the five past-run slots of its horse record. The sex is
    // taken from the card entry and passed along.
    const int races = racesOf(card);
    for (int r = 1; r <= races; ++r) {
        const int runners = card::runnersOf(card, r);
        const qint64 first = card::horseIndex(card, r, 1);
        for (int n = 1; n <= runners; ++n) {
            const qint64 index = first + n - 1;
            const QString name = horses.text(horse::Name, horse::recordBase(index));
            const QString sex = card::readEntry(card, r, n).sex;
            for (int k = 1; k <= 5; ++k) {
                const horse::PastRun p = horse::readPastRun(horses, index, k);
                // A used slot needs a full date and a horse number. attach() reads the horse
                // number without testing it and relies on this check.
                if (!p.year.value || !p.month.value || !p.day.value || !p.umaBan.value)
                    continue; // no run there
                const QString key = dayKey(p.course, p.year.text(), p.kai.text(), p.nithi.text());
                attach(key, name, index, horses, p, sex);
            }
        }
    }
}

// Hands the run to its filed race, or else keeps it in m_pastOnly. The run must have a horse
// number.
void Exporter::attach(const QString& key, const QString& name, qint64 record, const RecordFile& horses,
                      const horse::PastRun& p, const QString& sex)
{
    if (attachToFiled(key, qHash(name), *p.umaBan.value, p, p.jockey))
        return;
    const QDate date = dateOf(p.year, p.month, p.day);
    // Without a valid date the run could be neither ordered nor tested against the period, so it
    // is dropped.
    if (!date.isValid())
        return;
    // The date leads as yyyyMMdd so that the map's text order is date order. For horse number 7 on
    // 4 March 2001 the id is "20010304", the day key, "07" and the name.
    const QString id = date.toString(u"yyyyMMdd"_s) + key + twoDigits(*p.umaBan.value) + name;
    // The same run can stand in several horse files, once for each later start of the horse. The
    // first one seen is kept, so the run gives a single row.
    if (m_pastOnly.count(id))
        return;
    const qint64 b = horse::recordBase(record);
    PastOnly o;
    o.date = date;
    o.course = p.course;
    o.run = p;
    o.name = name;
    o.owner = horses.text(horse::Owner, b);
    o.sire = horses.text(horse::Sire, b);
    o.dam = horses.text(horse::Dam, b);
    o.damSire = horses.text(horse::DamSire, b);
    o.damDam = horses.text(horse::DamDam, b);
    o.coat = horses.text(horse::Coat, b);
    o.sex = sex;
    o.birthYear = Digits::read(horses, horse::BirthYear, b);
    o.birthMonth = Digits::read(horses, horse::BirthMonth, b);
    o.birthDay = Digits::read(horses, horse::BirthDay, b);
    m_pastOnly.emplace(id, std::move(o));
}

// The horse's own columns, as its record of the day's horse file holds them.
void putHorse(QStringList& row, const QString& name, const Digits& birthYear, const Digits& birthMonth,
              const Digits& birthDay, const QString& coat, const QString& sire, const QString& dam,
              const QString& damSire, const QString& damDam, const QString& owner, int raceYear)
{
    // Shared by both kinds of row. An incomplete or impossible birth date falls back to the year
    // alone.
    row[HorseName] = trimmed(name);
    if (birthYear.value) {
        const int born = era::fullYear(*birthYear.value);
        const QDate date = birthMonth.value && birthDay.value ? QDate(born, *birthMonth.value, *birthDay.value) : QDate();
        row[Birth] = date.isValid() ? date.toString(Qt::ISODate) : QString::number(born);
        // A race year of 0 means unknown; the age is then left empty instead of being worked out
        // from 0.
        if (raceYear > 0)
            row[Age] = QString::number(era::age(raceYear, born));
    }
    row[Coat] = coatLong(coat);
    row[Sire] = trimmed(sire);
    row[Dam] = trimmed(dam);
    row[DamSire] = trimmed(damSire);
    row[DamDam] = trimmed(damDam);
    row[Owner] = trimmed(owner);
}

// Builds a row from a past run alone. Race id, race number, trainer and the coded jockey are not
// known from it and stay empty; the jockey's name goes to PastJockey.
void Exporter::writePastOnly(const PastOnly& o)
{
    const horse::PastRun& p = o.run;
    // Creates the full number of empty cells, so columns not set below stay blank and every row
    // has the same width.
    QStringList row(ColumnCount);
    row[Date] = o.date.toString(Qt::ISODate);
    row[CourseCode] = o.course;
    row[CourseName] = racecourseNameOrEmpty(o.course);
    row[Kai] = number(p.kai);
    row[Nithi] = number(p.nithi);
    row[RaceName] = decoded(p.raceName);
    row[Condition] = conditionText({}, trimmed(p.classCode), o.date.year(), o.date);
    row[Grade] = gradeText(p.grade);
    row[GradeCode] = trimmed(p.grade);
    row[ClassCode] = trimmed(p.classCode);
    putTrack(row, p.track);
    row[Distance] = number(p.distance);
    row[Weather] = weatherText(p.weather);
    row[Going] = goingText(p.going);
    row[FieldSize] = positive(p.runners);
    row[Place] = positive(p.place);
    row[Frame] = positive(p.frame);
    row[HorseNo] = number(p.umaBan);
    row[Sex] = sexText(o.sex);
    putHorse(row, o.name, o.birthYear, o.birthMonth, o.birthDay, o.coat, o.sire, o.dam, o.damSire, o.damDam,
             o.owner, o.date.year());
    row[Carried] = tenthsText(p.weightKg, p.weightTenth);
    row[Time] = timeText(p.timeMin, p.timeSec, p.timeTenth);
    for (int c = 0; c < 4; ++c)
        row[Corner1 + c] = positive(p.corner[std::size_t(c)]);
    row[Last3F] = tenthsText(p.last3FSec, p.last3FTenth);
    row[Popularity] = positive(p.popularity);
    row[BodyWeight] = positive(p.bodyWeight);
    row[WinnerTime] = timeText(p.winnerTime);
    row[OtherHorse] = decoded(p.otherHorse);
    row[PastJockey] = decoded(p.jockey);
    // Marks the row so that a reader can tell it from the row of a filed race.
    row[PastRunOnly] = u"1"_s;
    m_sink.resultRow(row);
    // Past-run rows count in both totals: rows includes pastRunRows.
    ++m_summary.rows;
    ++m_summary.pastRunRows;
}

// Writes the races of one filed day. The day's index must be complete, with past runs noted,
// because later.* is read from it. Only a file that cannot be opened gives an error.
QString Exporter::writeDay(std::size_t d)
{
    const DayFiles& day = m_days[d];
    RecordFile card, horses, res;
    if (!card.open(day.card))
        return u"読めないファイルがあります: cannot read "_s + day.card;
    if (!horses.open(day.horse))
        return u"馬ファイルがありません: cannot read "_s + day.horse;
    // A day without results is still written from its card; res then stays closed, and hasResults
    // is false for each race.
    if (!day.results.isEmpty() && !res.open(day.results))
        return u"読めないファイルがあります: cannot read "_s + day.results;
    const DayIndex& ix = m_index[d];
    const QString course = card.text(card::Course);
    const std::optional<int> yy = card.number(card::Year);
    // The card's year comes first, then the year of the results date, then 0 for unknown. With 0
    // there is no race id and no age.
    const int year = yy ? era::fullYear(*yy) : (day.date.isValid() ? day.date.year() : 0);
    const int races = racesOf(card);
    bool any = false;
    for (int r = 1; r <= races; ++r) {
        const card::RaceHeader h = card::readHeader(card, r);
        // A race number without runners gives no row and does not count as a race.
        if (h.runners < 1)
            continue;
        const bool hasResults = res.isOpen() && results::hasRace(&res, r);
        std::optional<results::Particulars> part;
        if (hasResults)
            part = results::readParticulars(res, r);
        QDate date = part ? dateOf(part->year, part->month, part->day) : QDate();
        // A race without a valid date of its own takes the date found for the day.
        if (!date.isValid())
            date = day.date;
        const RaceLater& later = ix.later[std::size_t(r - 1)];
        const std::optional<int> kai = parseNumber(h.kai.toLatin1()), nithi = parseNumber(h.nithi.toLatin1());
        // The id is year, racecourse, meeting, day and race: 2001, "05", 3, 8 and race 11 give
        // "200105030811". If any part is unusable the id stays empty rather than half filled.
        const QString raceId = year > 0 && isTwoDigitCode(course) && kai && nithi
                                   ? u"%1%2%3%4%5"_s.arg(year).arg(course).arg(twoDigits(*kai)).arg(twoDigits(*nithi))
                                         .arg(twoDigits(r))
                                   : QString();
        // What every row of the race shares.
        QStringList base(ColumnCount);
        base[RaceId] = raceId;
        base[Date] = date.isValid() ? date.toString(Qt::ISODate) : QString();
        base[CourseCode] = course;
        base[CourseName] = racecourseNameOrEmpty(course);
        base[Kai] = trimmed(h.kai);
        base[Nithi] = trimmed(h.nithi);
        base[RaceNo] = QString::number(r);
        base[RaceName] = trimmed(part ? part->name : h.name);
        if (part)
            base[Edition] = positive(part->edition);
        // The card's own class wins, and a past run's class only fills a gap. The grade has no
        // such choice and comes from past runs alone.
        const QString classCode = !h.classCode.isEmpty() ? h.classCode : later.classCode;
        base[Condition] = conditionText(h.category, classCode, year, date);
        base[Grade] = gradeText(later.grade);
        base[GradeCode] = later.grade;
        base[CategoryCode] = h.category;
        base[ClassCode] = classCode;
        base[WeightRule] = ts::weightRuleText(h.weightRule, Wording::Card);
        putTrack(base, h.track);
        // A blank distance stays empty; converting it directly would print 0.
        base[Distance] = trimmed(h.distance).isEmpty() ? QString() : QString::number(h.distance.toInt());
        if (part) {
            base[Weather] = weatherText(part->weather);
            base[Going] = goingText(part->going);
        }
        base[FieldSize] = QString::number(h.runners);
        base[WinnerTime] = later.winnerTime;

        // The win payout per runner: the odds of a winner.
        QHash<int, long long> winPay;
        if (const auto pays = results::readPayouts(hasResults ? &res : nullptr, r)) {
            std::vector<Paid> paid;
            // Collects one pool's payouts into paid. The win pool also fills winPay, keyed by
            // horse number.
            const auto add = [&](const char* pool, const std::vector<results::Paid>& list, bool pair) {
                for (const results::Paid& p : list) {
                    const std::optional<int> a = parseNumber(p.first.toLatin1());
                    const std::optional<int> b = parseNumber(p.second.toLatin1());
                    const std::optional<int> yen = parseNumber(p.pay.toLatin1());
                    // Unused entries have no number, a 0 or no payout and are skipped. The second
                    // number is required only for pairs.
                    if (!a || *a == 0 || !yen || (pair && (!b || *b == 0)))
                        continue;
                    paid.push_back({u8(pool), pair ? u"%1-%2"_s.arg(*a).arg(*b) : QString::number(*a), *yen});
                    if (!pair && qstrcmp(pool, "単勝") == 0)
                        winPay.insert(*a, *yen);
                }
            };
            add("単勝", pays->win, false);
            add("複勝", pays->place, false);
            add("枠連", pays->bracket, true);
            add("馬連", pays->quinella, true);
            // Payout rows are tied to their race by the id alone, so without one they are not
            // passed on. winPay is already filled and still serves the runners.
            if (!raceId.isEmpty()) {
                m_sink.racePayouts(raceId, paid);
                m_summary.payoutRows += int(paid.size());
            }
        }

        const qint64 first = card::horseIndex(card, r, 1);
        for (int n = 1; n <= h.runners; ++n) {
            // Starts from a copy of the shared cells, so nothing set for one runner carries over
            // to the next.
            QStringList row = base;
            const card::RunnerEntry e = card::readEntry(card, r, n);
            const qint64 index = first + n - 1;
            const qint64 hb = horse::recordBase(index);
            row[HorseNo] = QString::number(n);
            row[Sex] = sexText(e.sex);
            putHorse(row, horses.text(horse::Name, hb), Digits::read(horses, horse::BirthYear, hb),
                     Digits::read(horses, horse::BirthMonth, hb), Digits::read(horses, horse::BirthDay, hb),
                     horses.text(horse::Coat, hb), horses.text(horse::Sire, hb), horses.text(horse::Dam, hb),
                     horses.text(horse::DamSire, hb), horses.text(horse::DamDam, hb), horses.text(horse::Owner, hb),
                     year);
            const QString weight = e.weight;
            // Three digits with the last one as tenths: "550" becomes "55.0". "000" and anything
            // that is not a three-character number leave the cell empty.
            if (weight.size() == 3 && parseNumber(weight.toLatin1()) && weight != u"000")
                row[Carried] = weight.left(2).trimmed() + u'.' + weight.right(1);
            row[Jockey] = m_people.jockey(e.jockeyCode);
            row[JockeyCode] = e.jockeyCode;
            row[Trainer] = m_people.trainer(e.trainerCode);
            row[TrainerCode] = e.trainerCode;
            if (hasResults) {
                const results::ResultLine l = results::readLine(res, r, n);
                row[Place] = positive(l.place);
                row[Frame] = positive(l.frame);
                row[Time] = timeText(l.timeMin, l.timeSec, l.timeTenth);
                for (int c = 0; c < 4; ++c)
                    row[Corner1 + c] = positive(l.corner[std::size_t(c)]);
                row[Last3F] = tenthsText(l.last3FSec, l.last3FTenth);
                row[Popularity] = positive(l.popularity);
                row[BodyWeight] = positive(l.bodyWeight);
                // Past-run slot 1 of the horse record supplies the weight to compare with. The
                // change is written only when both weights are above 0.
                const horse::RunScoring before = horse::readRunScoring(horses, index, 1);
                if (l.bodyWeight.value && *l.bodyWeight.value > 0 && before.bodyWeight.value
                    && *before.bodyWeight.value > 0) {
                    const int change = *l.bodyWeight.value - *before.bodyWeight.value;
                    // Only a gain needs its sign added: 480 after 476 gives "+4", 476 after 480
                    // gives "-4", and equal weights give "0".
                    row[BodyChange] = change > 0 ? u'+' + QString::number(change) : QString::number(change);
                }
                if (const auto it = winPay.constFind(n); it != winPay.cend())
                    row[WinOdds] = QString::number(double(*it) / 100.0, 'f', 1);
            }
            const RunnerLater& rl = later.runner[std::size_t(n)];
            // Independent of hasResults: a later horse file can supply these two cells even when
            // the day's results are not filed.
            if (rl.known) {
                row[OtherHorse] = decoded(rl.otherHorse);
                row[PastJockey] = decoded(rl.jockey);
            }
            m_sink.resultRow(row);
            ++m_summary.rows;
        }
        ++m_summary.races;
        any = true;
    }
    // A day counts only if at least one of its races was written.
    if (any)
        ++m_summary.days;
    return {};
}

// Runs the passes in their required order and returns the first error text, or an empty one. Days
// outside the period are indexed and read too, because a later day's horse file may complete a
// race inside it.
QString Exporter::run()
{
    if (QString e = findDays(); !e.isEmpty())
        return e;
    if (QString e = m_people.open(); !e.isEmpty())
        return e;
    // Gives m_index one element per day, at the same position as in m_days; indexDay and
    // attachToFiled index it without a check.
    m_index.resize(m_days.size());
    for (std::size_t d = 0; d < m_days.size(); ++d)
        if (QString e = indexDay(d); !e.isEmpty())
            return e;
    for (std::size_t d = 0; d < m_days.size(); ++d) {
        RecordFile card, horses;
        card.open(m_days[d].card);
        horses.open(m_days[d].horse);
        notePastRuns(card, horses);
    }
    auto past = m_pastOnly.begin();
    for (std::size_t d = 0; d < m_days.size(); ++d) {
        const DayFiles& day = m_days[d];
        // Merges the two date-ordered lists. Runs dated strictly before the day go out first, and
        // those of the same date follow the day. The iterator also moves past runs outside the
        // period, and an undated day does not move it.
        for (; past != m_pastOnly.end() && day.date.isValid() && past->second.date < day.date; ++past)
            if (inPeriod(m_period, past->second.date))
                writePastOnly(past->second);
        if (!inPeriod(m_period, day.date)) {
            // Reached only with a limited period, as an open one accepts undated days. The count
            // tells the caller how many days were left out for want of a date.
            if (!day.date.isValid())
                ++m_summary.undatedDays;
            continue;
        }
        if (QString e = writeDay(d); !e.isEmpty())
            return e;
    }
    // Writes the runs not yet passed, dated on or after the last dated day.
    for (; past != m_pastOnly.end(); ++past)
        if (inPeriod(m_period, past->second.date))
            writePastOnly(past->second);
    return {};
}

} // namespace

const QStringList& resultColumns()
{
    // Built on the first call and then shared, so the returned reference stays valid for later
    // callers.
    static const QStringList columns = [] {
        QStringList c;
        for (const char* h : ResultHeaders)
            c << u8(h);
        return c;
    }();
    return columns;
}

const QStringList& payoutColumns()
{
    static const QStringList columns{u"レースID"_s, u"券種"_s, u"組番"_s, u"払戻金"_s};
    return columns;
}

const QStringList& wideOddsColumns()
{
    static const QStringList columns = [] {
        QStringList c{u"レースID"_s};
        for (const WidePool& p : WidePools)
            for (int k = 1; k <= p.slots; ++k) {
                // Headers count from 1 within each pool, so the second quinella slot begins with
                // 馬連2_.
                const QString prefix = u8(p.name) + QString::number(k) + u'_';
                if (p.pair)
                    c << prefix + u"組合せ1" << prefix + u"組合せ2";
                else
                    c << prefix + u"馬番";
                c << prefix + u"オッズ";
            }
        return c;
    }();
    return columns;
}

// Lays out one race's payouts under wideOddsColumns. Cells are appended in order, so each pool
// must add exactly its own width, used or not.
QStringList wideOddsRow(const QString& raceId, const std::vector<Paid>& paid)
{
    QStringList row{raceId};
    for (const WidePool& p : WidePools) {
        int used = 0;
        for (const Paid& x : paid) {
            // Payouts beyond a pool's slots are left out, which keeps the next pool's cells under
            // their headers.
            if (x.pool != u8(p.name) || used == p.slots)
                continue;
            ++used;
            if (p.pair)
                row << x.numbers.section(u'-', 0, 0) << x.numbers.section(u'-', 1, 1);
            else
                row << x.numbers;
            // This cell holds the payout in yen as it stands, not divided by 100 as in the WinOdds
            // column.
            row << QString::number(x.yen);
        }
        // Fills unused slots with blanks. One win payout uses two cells, and the second win slot
        // adds two empty ones.
        for (; used < p.slots; ++used)
            for (int k = 0; k < (p.pair ? 3 : 2); ++k)
                row << QString();
    }
    return row;
}

// The summary is copied out on failure too and then holds the counts up to the error. The sink may
// already have received rows by that time.
QString exportTree(const Period& period, ExportSink& sink, ExportSummary* summary)
{
    ExportSummary s;
    const QString error = Exporter(period, sink, s).run();
    if (summary)
        *summary = s;
    return error;
}

namespace {
// Writes the rows to two files. open() must come before any row and commit() after the last; only
// the payouts file depends on the form.
class FileSink : public ExportSink {
public:
    FileSink(const QString& results, const QString& payouts, Form form)
        : m_results(results), m_payouts(payouts), m_form(form)
    {
    }
    QString open()
    {
        // Both writers are opened before either header is written, so a failure on the second file
        // ends the export before any row is produced.
        for (Writer* w : {&m_results, &m_payouts})
            if (!w->open())
                return u"書き込めません: cannot write "_s + w->path() + u": " + w->error();
        m_results.row(resultColumns());
        m_payouts.row(m_form == Form::Export ? payoutColumns() : wideOddsColumns());
        return {};
    }
    void resultRow(const QStringList& cells) override { m_results.row(cells); }
    void racePayouts(const QString& raceId, const std::vector<Paid>& paid) override
    {
        // The dataset form has one wide row per race and none for a race without payouts. The
        // other form has one line per payout.
        if (m_form == Form::Dataset) {
            if (!paid.empty())
                m_payouts.row(wideOddsRow(raceId, paid));
            return;
        }
        for (const Paid& p : paid)
            m_payouts.row({raceId, p.pool, p.numbers, QString::number(p.yen)});
    }
    QString commit()
    {
        // Payouts are committed before results, and the first failure returns at once, leaving the
        // results uncommitted.
        for (Writer* w : {&m_payouts, &m_results})
            if (!w->commit())
                return u"書き込めません: cannot write "_s + w->path() + u": " + w->error();
        return {};
    }

private:
    Writer m_results, m_payouts;
    Form m_form;
};
} // namespace

// Makes the folder if needed, exports into it and returns an empty text on success. The form
// decides both the file names and the layout of the payouts.
QString writeExport(const QString& dir, const Period& period, Form form, ExportSummary* summary)
{
    QString error;
    if (!fs::createFolder(QDir(dir).absolutePath() + u'/', &error))
        return u"出力先を作れません: cannot make "_s + dir + u": " + error;
    const QDir out(dir);
    const bool dataset = form == Form::Dataset;
    FileSink sink(out.filePath(dataset ? u"race_result.csv"_s : u"results.csv"_s),
                  out.filePath(dataset ? u"odds.csv"_s : u"payouts.csv"_s), form);
    if (QString e = sink.open(); !e.isEmpty())
        return e;
    if (QString e = exportTree(period, sink, summary); !e.isEmpty())
        return e; // the writers are dropped uncommitted: the earlier files stay
    return sink.commit();
}

} // namespace ts::csv
