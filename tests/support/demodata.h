#pragma once
// The demo data root: realistic race days at several racecourses, filed in the data tree and as
// archives in lzh/, with the reference files beside them. The same seed gives the same files.
#include <QString>

namespace ts::fixture {

inline constexpr quint32 DefaultSeed = 1996;

// Writes into `dir` (created when missing). False with *error set when something failed.
bool writeDemoRoot(const QString& dir, quint32 seed, QString* error);

} // namespace ts::fixture
