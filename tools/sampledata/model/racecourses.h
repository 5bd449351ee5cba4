#pragma once
// What the simulated seasons know of a racecourse by its code, 1 (札幌) to 10 (小倉).

namespace ts::model {

// 新潟, 東京 and 中京 run left-handed.
inline bool leftHanded(int course) { return course == 4 || course == 5 || course == 7; }
// 札幌 to 中山 are the east's racecourses, the rest the west's.
inline bool eastern(int course) { return course <= 6; }
// The local racecourses (札幌, 函館, 福島, 新潟, 中京, 小倉), where both regions' stables run.
inline bool localCourse(int course) { return course <= 4 || course == 7 || course == 10; }

} // namespace ts::model
