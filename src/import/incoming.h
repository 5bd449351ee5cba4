#pragma once
// An archive opened from outside the program (the file manager, `turfscan FILE.lzh`): it is copied
// into the data root's lzh folder, where the unpacking windows list it.
#include "import/filing.h"

namespace ts::import {

enum class Arrival {
    Copied,       // now in lzh under its own name
    AlreadyThere, // it is the file in lzh, or one with the same name and contents is there
    NameTaken,    // a different file of that name is in lzh; it was kept and nothing was copied
    NotAnArchive, // the name is neither "9*.lzh" nor "s*.lzh"; nothing was copied
    Failed,       // could not be read or copied; nothing in lzh changed
};

struct Incoming {
    Arrival arrival;
    std::optional<Kind> kind; // from the name; set unless NotAnArchive
    QString name;             // the file name in lzh
    QString text;             // what to tell the user; empty for Copied and AlreadyThere
};

// Copies the archive at `path` into root::lzh(), never replacing a file there.
Incoming bringIn(const QString& path);

} // namespace ts::import
