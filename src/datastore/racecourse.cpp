#include "datastore/racecourse.h"

#include "platform/text.h"

namespace ts {

const std::array<Racecourse, 10>& racecourses()
{
    static const std::array<Racecourse, 10> table = {{
        {"01", "札幌", "Sapporo"},
        {"02", "函館", "Hakodate"},
        {"03", "福島", "Fukusima"},
        {"04", "新潟", "Niigata"},
        {"05", "東京", "Toukyou"},
        {"06", "中山", "Nakayama"},
        {"07", "中京", "Chuukyou"},
        {"08", "京都", "Kyouto"},
        {"09", "阪神", "Hansin"},
        {"10", "小倉", "Kokura"},
    }};
    return table;
}

QString racecourseNameOrEmpty(const QString& code)
{
    for (const Racecourse& r : racecourses())
        if (code == QLatin1String(r.code))
            return u8(r.name);
    return {};
}

QString racecourseName(const QString& code)
{
    const QString name = racecourseNameOrEmpty(code);
    return name.isEmpty() ? u8(OtherCourseName) : name;
}

QString racecourseNameByNumber(std::optional<int> code)
{
    if (code && *code >= 1 && *code <= 10)
        return u8(racecourses()[std::size_t(*code - 1)].name);
    return u8(OtherCourseName);
}

} // namespace ts
