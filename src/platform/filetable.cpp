/*
 * Owns the record files in slots indexed by number, 1 to MaxNo; slot 0 stays empty.
 */
#include "platform/filetable.h"

namespace ts {

bool FileTable::open(int n, const QString& path)
{
    if (n < 1 || n > MaxNo)
        return false;
    // Closing comes first, so a failed open leaves n empty, and pointers got earlier from file(n)
    // dangle either way.
    close(n);
    auto f = std::make_unique<RecordFile>();
    if (!f->open(path))
        return false;
    m_files[n] = std::move(f);
    return true;
}

const RecordFile* FileTable::file(int n) const
{
    if (n < 1 || n > MaxNo)
        return nullptr;
    return m_files[n].get();
}

const RecordFile& FileTable::at(int n) const
{
    static const RecordFile closed;
    const RecordFile* f = file(n);
    return f ? *f : closed;
}

void FileTable::close(int n)
{
    if (n >= 1 && n <= MaxNo)
        m_files[n].reset();
}

void FileTable::closeAll()
{
    for (auto& f : m_files)
        f.reset();
}

} // namespace ts
