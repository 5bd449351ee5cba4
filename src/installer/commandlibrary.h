#pragma once
// The command library, loaded from the installer's own directory and bound by its entry's name.
#include "ashell/ashell.h"

#include <QByteArray>
#include <QLibrary>
#include <QString>

namespace ts::installer {

inline constexpr char CommandLibraryName[] = "libashell.so";

class CommandLibrary {
public:
    // Loads `dir`/libashell.so; false with *why set when it or its entry cannot be found.
    bool load(const QString& dir, QString* why);
    void release();
    bool isLoaded() const { return m_entry != nullptr; }
    // Runs one command; *error receives the library's text when the result is a failure.
    int run(const QByteArray& command, QByteArray* error) const;

private:
    QLibrary m_library;
    CommandFunction m_entry = nullptr;
};

} // namespace ts::installer
