#pragma once
// A new data root, laid out as the program and turfscan-cli expect it: the folder, lzh/, 開催場/ and
// 成績/, the standard-time file, the jockey and trainer files and the help file copied from the
// program's shared-data folder, and "Kishu.ini" and "Chou.ini" naming the two files. What is there
// already is kept as it is, so the same call also completes a partial data root.
#include <QString>
#include <QStringList>

#include <functional>

namespace ts::newroot {

inline const char* const JockeyFileName = "kishu.dat";
inline const char* const TrainerFileName = "chou.dat";

struct Report {
    QString dir;                // absolute, ending in "/"
    bool createdFolder = false; // dir itself was made
    QStringList created;        // names relative to dir; folders end in "/"
    QStringList kept;           // already there, left untouched
    QString error;              // what could not be made; the run stops there
    bool ok() const { return error.isEmpty(); }
};

// Lays out `dir` with the files of `sourceDir` (normally install::dataDir()). `beforeWriting`, when
// given, is called once `dir` exists and before anything is made in it (the writer takes the data
// root's lock there); an error it returns stops the run with that error.
Report create(const QString& dir, const QString& sourceDir,
              const std::function<QString(const QString& dir)>& beforeWriting = {});

} // namespace ts::newroot
