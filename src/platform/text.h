#pragma once
// The program's tables hold their texts as UTF-8 C strings; a literal is written u"…"_s.
#include <QString>

namespace ts {

inline QString u8(const char* s) { return QString::fromUtf8(s); }

} // namespace ts
