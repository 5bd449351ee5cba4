#pragma once
// The racecourse code table: "01" to "10" name the ten racecourses; the name is both the text shown
// and the racecourse folder's name.
#include <QString>

#include <array>
#include <optional>

namespace ts {

struct Racecourse {
    const char* code;   // "01" ... "10"
    const char* name;   // "札幌" ...
    const char* button; // the selection window's button: "Sapporo" ...
};

// In code order.
const std::array<Racecourse, 10>& racecourses();

inline const char* const OtherCourseName = "他場";

// The views compare the code as two-character text: any other text names "他場".
QString racecourseName(const QString& code);
// As above but empty for codes outside the table (horse details, graded-race wins).
QString racecourseNameOrEmpty(const QString& code);
// The unpacking windows compare the code as a number (" 5" names 東京 as "05" does).
QString racecourseNameByNumber(std::optional<int> code);

} // namespace ts
