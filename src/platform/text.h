#pragma once
// The program's tables hold their texts as UTF-8 C strings; a literal is written u"…"_s.
#include <QString>

namespace ts {

inline QString u8(const char* s) { return QString::fromUtf8(s); }

// An amount in yen as the windows and the CLI show it: "¥1230".
inline QString yen(const QString& amount) { return QChar(u'¥') + amount; }

} // namespace ts
