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
    PartlyFiled,   // "欠けていたﾌｧｲﾙを補いました": the day's missing files filed beside the ones there
    FiledDiffers,  // "解凍済みのﾌｧｲﾙと内容が違います": nothing moved; the archive is kept
    Failed,        // nothing filed, moved or deleted; `text` says what is wrong
};

struct Outcome {
    Status status;
    QString text;        // the status text, or the message of a failure
    QString deleteError; // set when the archive was to be deleted and could not be
    bool failed() const { return status == Status::Failed; }
    // Everything the archive holds stands filed byte for byte.
    bool filed() const { return !failed() && status != Status::FiledDiffers; }
};

// Files the archive at `archivePath` (normally root::lzh() + its name). A filed file never
// changes. A day's files already filed must be its members byte for byte; those missing are then
// filed, all of them or none. With `deleteArchive` the archive is deleted once all it holds is
// filed (also when the day was filed before), never otherwise. A run interrupted at any point
// loses nothing: the next run completes the day.
// The caller holds the data root's writer lock (lockDataRoot) for the whole run, so that no other
// writer files, moves or deletes meanwhile.
Outcome fileArchive(Kind kind, const QString& archivePath, bool deleteArchive);

// Removes the staging folders that runs killed before their end left in the data root. Called at
// the start of every import run, with the writer lock held: no other run can be using one then.
void clearStaging();

} // namespace ts::import
