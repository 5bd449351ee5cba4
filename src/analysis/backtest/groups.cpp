#include "analysis/backtest/groups.h"

#include "datastore/codetables.h"
#include "datastore/racecourse.h"
#include "platform/text.h"

using namespace Qt::StringLiterals;

namespace ts::backtest {

QString keyName(Key key)
{
    switch (key) {
    case Key::Course: return u"course"_s;
    case Key::Surface: return u"surface"_s;
    case Key::Distance: return u"distance"_s;
    case Key::Class: return u"class"_s;
    case Key::Runners: return u"runners"_s;
    case Key::Going: return u"going"_s;
    case Key::Month: return u"month"_s;
    case Key::Year: return u"year"_s;
    }
    return {};
}

std::optional<Key> keyNamed(const QString& name)
{
    for (const Key k : Keys)
        if (keyName(k) == name)
            return k;
    return std::nullopt;
}

namespace {


// Groups given by a fixed list of labels, in order.
GroupOf listed(const std::vector<QString>& labels, int index) { return {index, labels[std::size_t(index)]}; }

const std::vector<QString>& surfaceLabels()
{
    static const std::vector<QString> l = {u8("芝"), u8("ダート"), u8("障害"), u8("不明")};
    return l;
}
// The distance categories racing people use: sprint, mile, intermediate, long, extended.
const std::vector<QString>& distanceLabels()
{
    static const std::vector<QString> l = {u8("1000-1300m"), u8("1301-1899m"), u8("1900-2100m"),
                                           u8("2101-2700m"), u8("2701m-"),     u8("不明")};
    return l;
}
const std::vector<QString>& classLabels()
{
    static const std::vector<QString> l = {u8("新馬"),       u8("未出走"),     u8("未勝利"), u8("500万以下"), u8("900万以下"),
                                           u8("1500万以下"), u8("オープン"), u8("障害"),   u8("その他"), u8("不明")};
    return l;
}
const std::vector<QString>& runnersLabels()
{
    static const std::vector<QString> l = {u8("-8頭"), u8("9-12頭"), u8("13-16頭"), u8("17-18頭")};
    return l;
}
const std::vector<QString>& goingLabels()
{
    static const std::vector<QString> l = {u8("良"), u8("稍重"), u8("重"), u8("不良"), u8("不明")};
    return l;
}
const QString& unknownLabel()
{
    static const QString l = u8("不明");
    return l;
}

int classIndex(const RaceTraits& r)
{
    if (r.category == u"18" || r.category == u"19")
        return 7;
    if (r.category.trimmed().isEmpty())
        return 9; // none filed: the race's ages and class are not known
    static const char* const codes[] = {"701", "702", "703", "005", "009", "015", "999"};
    if (!classText(r.category, r.classCode, Wording::Board, r.date).isEmpty())
        for (int i = 0; i < 7; ++i)
            if (bandCode(r.classCode) == QLatin1String(codes[i]))
                return i;
    return 8;
}

} // namespace

GroupOf groupOf(Key key, const RaceTraits& r)
{
    switch (key) {
    case Key::Course: {
        const auto& all = racecourses();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (r.courseCode == QLatin1String(all[i].code))
                return {int(i), u8(all[i].name)};
        return {int(all.size()), u8(OtherCourseName)};
    }
    case Key::Surface: {
        const Surface s = surfaceOf(r.track);
        // A blank track is none filed, not a steeplechase.
        return listed(surfaceLabels(), s == Surface::Turf ? 0 : s == Surface::Dirt ? 1 : r.track.trimmed().isEmpty() ? 3 : 2);
    }
    case Key::Distance: {
        const int d = r.distance;
        return listed(distanceLabels(), d < 1 ? 5 : d <= 1300 ? 0 : d <= 1899 ? 1 : d <= 2100 ? 2 : d <= 2700 ? 3 : 4);
    }
    case Key::Class: return listed(classLabels(), classIndex(r));
    case Key::Runners: return listed(runnersLabels(), r.runners <= 8 ? 0 : r.runners <= 12 ? 1 : r.runners <= 16 ? 2 : 3);
    case Key::Going: {
        const int g = r.going.size() == 1 && r.going[0] >= u'1' && r.going[0] <= u'4' ? r.going[0].unicode() - u'1' : 4;
        return listed(goingLabels(), g);
    }
    case Key::Month:
        if (r.date == 0)
            return {13, unknownLabel()};
        return {r.date / 100 % 100, QString::number(r.date / 100 % 100) + u"月"};
    case Key::Year:
        if (r.date == 0)
            return {99999, unknownLabel()};
        return {r.date / 10000, QString::number(r.date / 10000)};
    }
    return {};
}

std::vector<GroupOf> groupsOf(Key key)
{
    std::vector<GroupOf> out;
    auto all = [&](const std::vector<QString>& labels) {
        for (std::size_t i = 0; i < labels.size(); ++i)
            out.push_back({int(i), labels[i]});
    };
    switch (key) {
    case Key::Course:
        for (std::size_t i = 0; i < racecourses().size(); ++i)
            out.push_back({int(i), u8(racecourses()[i].name)});
        out.push_back({int(racecourses().size()), u8(OtherCourseName)});
        break;
    case Key::Surface: all(surfaceLabels()); break;
    case Key::Distance: all(distanceLabels()); break;
    case Key::Class: all(classLabels()); break;
    case Key::Runners: all(runnersLabels()); break;
    case Key::Going: all(goingLabels()); break;
    case Key::Month:
        for (int m = 1; m <= 12; ++m)
            out.push_back({m, QString::number(m) + u"月"});
        out.push_back({13, unknownLabel()});
        break;
    case Key::Year: break;
    }
    return out;
}
} // namespace ts::backtest
