#pragma once
// What the windowed program does at launch besides the usual start: it offers to lay out a missing
// data root, and takes in an archive it was started with (the file manager's "open with").
#include <QString>

class QWidget;

namespace ts::shell {

// True when `dir` can serve as the data root, after asking (OK/Cancel) to lay it out when it cannot
// and doing so on OK. False on Cancel or when it could not be made (that is reported).
bool offerDataRoot(const QString& dir);
// Copies the archive into lzh (never over a file there) and shows the unpacking window of its kind
// with it selected; tells the user when it keeps a different file of the same name.
void openArchive(const QString& path, QWidget* owner);
// openArchive over the main window, as soon as the start-up shows it.
void openArchiveWhenShown(const QString& path);

} // namespace ts::shell
