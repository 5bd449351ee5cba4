#pragma once
// The answer both programs give the bash completion (`PROGRAM --complete INDEX WORD...`, see
// data/linux/turfscan.bash): its kind on the first line (words, dirs, files or archives), then
// the words, one a line. The shell
// lists folders and archives itself, so that names come out quoted as it quotes them.
#include <QString>
#include <QStringList>

namespace ts::completion {

enum class Kind { Words, Directories, Files, Archives };

// The words of `candidates` that start with `prefix`, after the kind's line.
QString answer(Kind kind, const QStringList& candidates = {}, const QString& prefix = {});

// The words of the command line being completed: `args` are what follows --complete, INDEX first.
struct Line {
    QStringList words; // the program's name first
    qsizetype index = 0; // of the word being completed; words.size() when it is a new one
    QString current() const { return words.value(index); }
    QString previous() const { return words.value(index - 1); }
};
// Empty words and an index of -1 when `args` is not INDEX WORD...
Line line(const QStringList& args);

} // namespace ts::completion
