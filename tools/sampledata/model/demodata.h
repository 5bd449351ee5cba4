#pragma once
// The demo data root: realistic race days at several racecourses, filed in the data tree and as
// archives in lzh/, with the reference files beside them. The same seed gives the same files.
#include <QString>

namespace ts::model {

struct SimDay;

inline constexpr quint32 DefaultSeed = 1996;
// The file that marks a folder as a demo data root, which may be cleared and written again.
inline const char* const DemoMarker = ".turfscan-demo";

// Writes into `dir` (created when missing): 24 race days filed with their results (中山 and 阪神 4回,
// 東京 and 京都 4回 1-4日) and, in lzh/, the race-data archive "yyMMddCC.lzh" and the results archive
// "s" + that name of three days not yet filed (19 October 1996 at 東京, 京都 and 福島). False with
// *error set when something failed.
bool writeDemoRoot(const QString& dir, quint32 seed, QString* error);

// "96101905.lzh" for 東京 on 19 October 1996.
QString demoArchiveName(const SimDay& day);

} // namespace ts::model
