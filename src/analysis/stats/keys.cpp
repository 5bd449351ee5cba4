#include "analysis/stats/keys.h"

#include "analysis/backtest/count.h"
#include "analysis/backtest/groups.h"
#include "datastore/codetables.h"
#include "datastore/own/ownstore.h"
#include "datastore/racecourse.h"
#include "platform/text.h"

#include <QHash>

#include <array>

using namespace Qt::StringLiterals;

namespace ts::stats {

namespace {

struct KeyText {
    Key key;
    const char* name;
    const char* title;
};
constexpr std::array<KeyText, KeyCount> KeyTexts = {{
    {Key::Jockey, "jockey", "騎手"},
    {Key::Trainer, "trainer", "調教師"},
    {Key::Sire, "sire", "父"},
    {Key::DamSire, "dam-sire", "母父"},
    {Key::Owner, "owner", "馬主"},
    {Key::Frame, "frame", "枠番"},
    {Key::Number, "number", "馬番"},
    {Key::Popularity, "popularity", "人気"},
    {Key::Age, "age", "馬齢"},
    {Key::Sex, "sex", "性別"},
    {Key::Carried, "carried", "斤量"},
    {Key::Body, "body", "馬体重"},
    {Key::BodyChange, "body-change", "馬体重増減"},
    {Key::Interval, "interval", "間隔"},
    {Key::LastPlace, "last-place", "前走着順"},
    {Key::DistanceChange, "distance-change", "距離変化"},
    {Key::Mark, "mark", "予想印"},
    {Key::Own, "own", "自分の印"},
    {Key::Course, "course", "競馬場"},
    {Key::Surface, "surface", "芝・ダート"},
    {Key::Distance, "distance", "距離区分"},
    {Key::ExactDistance, "exact-distance", "距離"},
    {Key::CourseDistance, "course-distance", "コース"},
    {Key::Going, "going", "馬場状態"},
    {Key::Class, "class", "クラス"},
    {Key::Runners, "runners", "頭数"},
    {Key::Month, "month", "月"},
    {Key::Year, "year", "年"},
}};

const QString& unknown()
{
    static const QString l = u8("不明");
    return l;
}

QStringList numbered(int from, int to, const char* suffix = "")
{
    QStringList l;
    for (int i = from; i <= to; ++i)
        l << QString::number(i) + u8(suffix);
    return l;
}

// Fixed bands given as labels: the last two of a key that knows debuts are 初出走 and 不明.
QStringList labels(std::initializer_list<const char*> texts)
{
    QStringList l;
    for (const char* t : texts)
        l << u8(t);
    return l;
}

// The band of a number by the upper ends of the bands before the last: value <= ends[i] is band i.
template <std::size_t N> int bandBy(int value, const std::array<int, N>& ends)
{
    for (std::size_t i = 0; i < N; ++i)
        if (value <= ends[i])
            return int(i);
    return int(N);
}

backtest::RaceTraits traitsOf(const Race& r)
{
    backtest::RaceTraits t;
    t.date = r.date;
    t.courseCode = QString::fromLatin1(r.course, 2);
    t.track = QString::fromLatin1(r.track, 2);
    t.distance = r.distance;
    t.category = QString::fromLatin1(r.category, 2);
    t.classCode = QString::fromLatin1(r.classCode, 3);
    t.runners = r.runners;
    t.going = QString(QChar::fromLatin1(r.going));
    return t;
}

std::optional<backtest::Key> raceKey(Key key)
{
    switch (key) {
    case Key::Course: return backtest::Key::Course;
    case Key::Surface: return backtest::Key::Surface;
    case Key::Distance: return backtest::Key::Distance;
    case Key::Going: return backtest::Key::Going;
    case Key::Class: return backtest::Key::Class;
    case Key::Runners: return backtest::Key::Runners;
    case Key::Month: return backtest::Key::Month;
    case Key::Year: return backtest::Key::Year;
    default: return std::nullopt;
    }
}

// Groups met as they come: an id per label, the order given with it.
struct Open {
    Column& c;
    QHash<QString, int> ids;
    int of(const QString& label, int order)
    {
        if (const auto it = ids.constFind(label); it != ids.cend())
            return *it;
        c.labels << label;
        c.order.push_back(order);
        ids.insert(label, int(c.labels.size() - 1));
        return int(c.labels.size() - 1);
    }
};

// The band index of a runner under a key of `count` fixed bands.
int bandOf(Key key, int count, const Runner& x, const Race& race, const OwnMarks& own)
{
    const auto withDebut = [&](std::int16_t v, auto band) {
        return v == Debut ? count - 2 : v == None ? count - 1 : band(int(v));
    };
    switch (key) {
    case Key::Frame: return x.frame - 1;
    case Key::Number: return x.number - 1;
    case Key::Popularity: return x.popularity == 0 ? count - 1 : x.popularity - 1;
    case Key::Age: return x.age < 2 ? count - 1 : std::min(int(x.age), 10) - 2;
    case Key::Sex: return x.sex == 0 ? count - 1 : x.sex - 1;
    case Key::Carried:
        return x.carried == None ? count - 1 : bandBy(x.carried, std::array{500, 520, 540, 560, 580});
    case Key::Body: return x.body == None ? count - 1 : bandBy(x.body, std::array{419, 439, 459, 479, 499, 519});
    case Key::BodyChange: return withDebut(x.bodyChange, [](int v) { return bandBy(v, std::array{-10, -4, 3, 9}); });
    case Key::Interval: return withDebut(x.interval, [](int v) { return bandBy(v, std::array{14, 28, 56, 112}); });
    case Key::LastPlace: return withDebut(x.lastPlace, [](int v) { return bandBy(v, std::array{1, 2, 3, 5, 9}); });
    case Key::DistanceChange:
        return withDebut(x.lastDistance, [&](int v) {
            return race.distance < 1 ? count - 1 : race.distance > v ? 0 : race.distance == v ? 1 : 2;
        });
    case Key::Mark: return std::min<int>(x.mark, backtest::NoMark);
    case Key::Own: {
        const auto it = own.find({race.day, race.race, x.number});
        const int m = it == own.end() ? 0 : it->second;
        return m == 0 ? count - 1 : m - 1; // own::Mark: None first, the marks from 1
    }
    default: return 0;
    }
}

} // namespace

QString keyName(Key key) { return u8(KeyTexts[std::size_t(key)].name); }
QString keyTitle(Key key) { return u8(KeyTexts[std::size_t(key)].title); }

std::optional<Key> keyNamed(const QString& name)
{
    for (const KeyText& k : KeyTexts)
        if (name == u8(k.name))
            return k.key;
    return std::nullopt;
}

QStringList keyNames()
{
    QStringList l;
    for (const KeyText& k : KeyTexts)
        l << u8(k.name);
    return l;
}

bool isNameKey(Key key)
{
    return key == Key::Jockey || key == Key::Trainer || key == Key::Sire || key == Key::DamSire || key == Key::Owner;
}

QStringList bandsOf(Key key)
{
    if (const auto k = raceKey(key)) {
        QStringList l;
        for (const backtest::GroupOf& g : backtest::groupsOf(*k))
            l << g.label;
        return l;
    }
    switch (key) {
    case Key::Frame: return numbered(1, 8);
    case Key::Number: return numbered(1, 18);
    case Key::Popularity: return numbered(1, 18) << unknown();
    case Key::Age: return numbered(2, 9, "歳") << u8("10歳-") << unknown();
    case Key::Sex: return labels({"牡", "牝", "騙", "不明"});
    case Key::Carried:
        return labels({"-50.0kg", "50.5-52.0kg", "52.5-54.0kg", "54.5-56.0kg", "56.5-58.0kg", "58.5kg-", "不明"});
    case Key::Body:
        return labels({"-419kg", "420-439kg", "440-459kg", "460-479kg", "480-499kg", "500-519kg", "520kg-", "不明"});
    case Key::BodyChange: return labels({"-10kg以下", "-9〜-4kg", "-3〜+3kg", "+4〜+9kg", "+10kg以上", "初出走", "不明"});
    case Key::Interval: return labels({"-14日", "15-28日", "29-56日", "57-112日", "113日-", "初出走", "不明"});
    case Key::LastPlace: return labels({"1着", "2着", "3着", "4-5着", "6-9着", "10着-", "初出走", "不明"});
    case Key::DistanceChange: return labels({"延長", "同距離", "短縮", "初出走", "不明"});
    case Key::Mark: {
        QStringList l;
        for (int m = backtest::Honmei; m < backtest::NoMark; ++m)
            l << backtest::markText(backtest::Mark(m));
        return l << u8("無印");
    }
    case Key::Own: {
        QStringList l;
        for (int m = 1; m < own::MarkCount; ++m)
            l << own::markText(own::Mark(m));
        return l << u8("なし");
    }
    default: return {};
    }
}

Column columnOf(const Facts& facts, Key key, const OwnMarks& own)
{
    Column c;
    c.group.resize(facts.runners.size());
    if (const auto k = raceKey(key)) {
        // A race key: the backtest's group of each race, its order the group's.
        Open open{c, {}};
        std::vector<std::int32_t> ofRace(facts.races.size());
        for (std::size_t r = 0; r < facts.races.size(); ++r) {
            const backtest::GroupOf g = backtest::groupOf(*k, traitsOf(facts.races[r]));
            ofRace[r] = open.of(g.label, g.order);
        }
        for (std::size_t i = 0; i < facts.runners.size(); ++i)
            c.group[i] = ofRace[std::size_t(facts.runners[i].race)];
        return c;
    }
    if (key == Key::ExactDistance || key == Key::CourseDistance) {
        Open open{c, {}};
        std::vector<std::int32_t> ofRace(facts.races.size());
        for (std::size_t r = 0; r < facts.races.size(); ++r) {
            const Race& race = facts.races[r];
            const backtest::RaceTraits t = traitsOf(race);
            if (key == Key::ExactDistance) {
                ofRace[r] = race.distance < 1 ? open.of(unknown(), 99999)
                                              : open.of(QString::number(race.distance) + u'm', race.distance);
                continue;
            }
            const backtest::GroupOf course = backtest::groupOf(backtest::Key::Course, t);
            const Surface s = surfaceOf(t.track);
            const QString surface = s == Surface::Turf ? u"芝"_s : s == Surface::Dirt ? u"ダ"_s : u"障"_s;
            const int order = (course.order * 3 + int(s)) * 10000 + std::max<int>(race.distance, 0);
            ofRace[r] = open.of(course.label + surface + (race.distance < 1 ? unknown() : QString::number(race.distance)),
                                order);
        }
        for (std::size_t i = 0; i < facts.runners.size(); ++i)
            c.group[i] = ofRace[std::size_t(facts.runners[i].race)];
        return c;
    }
    if (isNameKey(key)) {
        // Names: the facts' own index, one group per name met; 不明 for none.
        std::vector<std::int32_t> ofName(facts.names.size(), -1);
        Open open{c, {}};
        for (std::size_t i = 0; i < facts.runners.size(); ++i) {
            const Runner& x = facts.runners[i];
            const std::int32_t id = key == Key::Jockey ? x.jockey
                : key == Key::Trainer                  ? x.trainer
                : key == Key::Sire                     ? x.sire
                : key == Key::DamSire                  ? x.damSire
                                                       : x.owner;
            if (id < 0) {
                c.group[i] = open.of(unknown(), INT_MAX);
                continue;
            }
            std::int32_t& g = ofName[std::size_t(id)];
            if (g < 0)
                g = open.of(facts.names[std::size_t(id)], 0);
            c.group[i] = g;
        }
        // By name, 不明 last.
        std::vector<int> byName(std::size_t(c.labels.size()));
        for (std::size_t i = 0; i < byName.size(); ++i)
            byName[i] = int(i);
        std::sort(byName.begin(), byName.end(), [&](int a, int b) {
            if (c.order[std::size_t(a)] != c.order[std::size_t(b)])
                return c.order[std::size_t(a)] < c.order[std::size_t(b)];
            return c.labels[a] < c.labels[b];
        });
        std::vector<int> order(byName.size());
        for (std::size_t rank = 0; rank < byName.size(); ++rank)
            order[std::size_t(byName[rank])] = int(rank);
        c.order = std::move(order);
        return c;
    }
    // A key of fixed bands: every band is a group, in order.
    c.labels = bandsOf(key);
    for (int i = 0; i < int(c.labels.size()); ++i)
        c.order.push_back(i);
    for (std::size_t i = 0; i < facts.runners.size(); ++i) {
        const Runner& x = facts.runners[i];
        c.group[i] = bandOf(key, int(c.labels.size()), x, facts.races[std::size_t(x.race)], own);
    }
    return c;
}

} // namespace ts::stats
