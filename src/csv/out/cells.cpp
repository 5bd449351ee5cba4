#include "csv/out/cells.h"

#include "datastore/codetables.h"
#include "datastore/era.h"
#include "platform/cp932.h"
#include "platform/text.h"

using namespace Qt::StringLiterals;

namespace ts::csv::out {

const char* const ResultHeaders[ColumnCount] = {
    "レースID", "レース日付", "競馬場コード", "競馬場名", "開催回数", "開催日数", "レース番号", "レース名", "回次",
    "競争条件", "グレード", "グレードコード", "種別コード", "条件コード", "重量", "芝・ダート区分",
    "右左回り・直線区分", "トラックコード", "距離(m)", "天候", "馬場状態1", "頭数", "着順", "枠番", "馬番", "馬名",
    "性別", "馬齢", "生年月日", "毛色", "父", "母", "母父", "母母", "馬主", "斤量", "騎手", "騎手コード",
    "調教師", "調教師コード", "タイム", "1コーナー", "2コーナー", "3コーナー", "4コーナー", "上り", "単勝", "人気",
    "馬体重", "増減", "勝ちタイム", "相手馬", "過去走騎手", "過去走のみ",
};

QString decoded(const QByteArray& bytes) { return withoutPadding(cp932::decode(bytes)); }

QString number(const Digits& d) { return d.value ? QString::number(*d.value) : QString(); }
// A field where 0 means none.
QString positive(const Digits& d) { return d.value && *d.value > 0 ? QString::number(*d.value) : QString(); }
QString twoDigits(int n) { return u"%1"_s.arg(n, 2, 10, QChar(u'0')); }

// "1:34.5" from minutes, seconds and tenths; empty when any is missing or the time is 0.
QString timeText(const Digits& min, const Digits& sec, const Digits& tenth)
{
    if (!min.value || !sec.value || !tenth.value || (*min.value == 0 && *sec.value == 0 && *tenth.value == 0))
        return {};
    return u"%1:%2.%3"_s.arg(*min.value).arg(*sec.value, 2, 10, QChar(u'0')).arg(*tenth.value);
}
// The same from the four characters a time field holds.
QString timeText(const QString& mmss)
{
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

// The condition text of a race: the age part its category gives at the race's year, then the class.
QString conditionText(const QString& category, const QString& classCode, int year, const QDate& date)
{
    const bool zero = era::countsFromZero(year);
    const QString cls = conditionClassText(classCode, date.isValid() ? date.year() * 10000 + date.month() * 100 + date.day() : 0);
    if (category == u"11") return (zero ? u"2歳"_s : u"3歳"_s) + cls;
    if (category == u"12") return (zero ? u"3歳"_s : u"4歳"_s) + cls;
    if (category == u"13") return (zero ? u"3歳以上"_s : u"4歳以上"_s) + cls;
    if (category == u"14") return (zero ? u"4歳以上"_s : u"5歳以上"_s) + cls;
    if (category == u"18" || category == u"19") return u"障害"_s + (zero ? u"3歳以上"_s : u"4歳以上"_s) + cls;
    if (category.isEmpty()) return cls;
    return u"アラ系"_s + cls;
}

void putTrack(QStringList& row, const QString& track)
{
    row[TrackCode] = withoutPadding(track);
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
        row[Surface] = track.trimmed().isEmpty() ? QString() : u"障害"_s;
        break;
    }
}

// The horse's own columns, as its record of the day's horse file holds them.
void putHorse(QStringList& row, const QString& name, const Digits& birthYear, const Digits& birthMonth,
              const Digits& birthDay, const QString& coat, const QString& sire, const QString& dam,
              const QString& damSire, const QString& damDam, const QString& owner, int raceYear)
{
    row[HorseName] = withoutPadding(name);
    if (birthYear.value) {
        const int born = era::fullYear(*birthYear.value);
        const QDate date = birthMonth.value && birthDay.value ? QDate(born, *birthMonth.value, *birthDay.value) : QDate();
        row[Birth] = date.isValid() ? date.toString(Qt::ISODate) : QString::number(born);
        if (raceYear > 0)
            row[Age] = QString::number(era::age(raceYear, born));
    }
    row[Coat] = coatLong(coat);
    row[Sire] = withoutPadding(sire);
    row[Dam] = withoutPadding(dam);
    row[DamSire] = withoutPadding(damSire);
    row[DamDam] = withoutPadding(damDam);
    row[Owner] = withoutPadding(owner);
}

} // namespace ts::csv::out
