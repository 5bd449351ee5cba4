#pragma once
// The numbered open files of the open data set. Readers look a file up by number each time they
// read; closing is done all together.
#include "platform/recordfile.h"

#include <array>
#include <memory>

namespace ts {

enum FileNo : int {
    CardFileNo = 1,
    HorseFileNo = 2,
    StandardTimeFileNo = 3,
    JockeyFileNo = 5,
    TrainerFileNo = 6,
    KishuIniNo = 8,
    ChouIniNo = 9,
    ResultsFileNo = 11,
};

class FileTable {
public:
    static constexpr int MaxNo = 11;

    // Opens `path` for reading under number n, closing what was open there.
    bool open(int n, const QString& path);
    // Null when nothing is open under n.
    const RecordFile* file(int n) const;
    // The file under n, or a closed file whose every read fails when nothing is open there.
    const RecordFile& at(int n) const;
    bool isOpen(int n) const { return file(n) != nullptr; }
    void close(int n);
    void closeAll();

private:
    std::array<std::unique_ptr<RecordFile>, MaxNo + 1> m_files;
};

} // namespace ts
