#pragma once
// Filing a downloaded archive: the archive module extracts it, the race day's identity is read from
// the extracted file, and the members are moved into the data tree under the day's names. The two
// unpacking windows and turfscan-cli import share this one core.
#include <QString>

#include <optional>

namespace ts::import {

enum class Kind { RaceData, Results };

// The archive folder's patterns: "9*.lzh" race data, "s*.lzh" results.
QString pattern(Kind kind);
// The kind the file name's pattern says; none for any other name.
std::optional<Kind> kindOf(const QString& fileName);

enum class Status {
    NewRacecourse, // "新たに開催場所、回を作成しました"
    NewMeeting,    // "新たに開催回を追加しました"
    Filed,         // "終わりました"
    AlreadyFiled,  // "もう解凍してますよ": nothing moved, the filed files untouched
    Failed,        // nothing filed, moved or deleted; `text` says what is wrong
};

struct Outcome {
    Status status;
    QString text;        // the status text, or the message of a failure
    QString deleteError; // set when the archive was to be deleted and could not be
    bool failed() const { return status == Status::Failed; }
};

// Files the archive at `archivePath` (normally root::lzh() + its name). Filing is all or nothing:
// either every member of the day is filed or none is. With `deleteArchive` the archive is deleted
// after every completed run, also when the day was filed before; never after a failure.
Outcome fileArchive(Kind kind, const QString& archivePath, bool deleteArchive);
inline Outcome fileRaceData(const QString& archivePath, bool deleteArchive) { return fileArchive(Kind::RaceData, archivePath, deleteArchive); }
inline Outcome fileResults(const QString& archivePath, bool deleteArchive) { return fileArchive(Kind::Results, archivePath, deleteArchive); }

} // namespace ts::import
