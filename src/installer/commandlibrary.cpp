#include "commandlibrary.h"

#include <QDir>

#include <array>

namespace ts::installer {

bool CommandLibrary::load(const QString& dir, QString* why)
{
    // An absolute path: the library is the one beside the installer, never one found elsewhere.
    m_library.setFileName(QDir(dir).absoluteFilePath(QLatin1String(CommandLibraryName)));
    if (m_library.load())
        m_entry = reinterpret_cast<CommandFunction>(m_library.resolve("ASHELL"));
    if (m_entry)
        return true;
    if (why)
        *why = m_library.errorString();
    m_library.unload();
    return false;
}

void CommandLibrary::release()
{
    m_entry = nullptr;
    m_library.unload();
}

int CommandLibrary::run(const QByteArray& command, QByteArray* error) const
{
    std::array<char, CommandErrorSize> buffer{};
    const int result = m_entry(command.constData(), buffer.data(), int(buffer.size()));
    buffer.back() = '\0'; // whatever the library wrote, the text ends inside the buffer
    if (error)
        *error = QByteArray(buffer.data());
    return result;
}

} // namespace ts::installer
