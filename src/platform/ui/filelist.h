#pragma once
// The original's file list control: the files of one folder that match a pattern, by name.
#include <QString>

#include <functional>

class QListWidget;

namespace ts::ui {

class FileList {
public:
    FileList() = default;
    // The original's file list had no horizontal scroll bar. Names are listed in name order, or in
    // the order of `sortKey` of each name where one is given.
    using SortKey = std::function<QString(const QString&)>;
    FileList(QListWidget* list, const QString& pattern, SortKey sortKey = {});

    // Lists the matching files of `dir` (a folder path ending in "/"); a missing folder lists nothing.
    void setFolder(const QString& dir);
    // Lists the folder again, so that deleted or added files show; the selection is lost.
    void refresh() { setFolder(m_folder); }
    QString folder() const { return m_folder; }
    // The selected entry's name as the folder holds it (fs::decodeName); empty when none is selected.
    QString selectedName() const;

private:
    QListWidget* m_list = nullptr;
    QString m_pattern;
    SortKey m_sortKey;
    QString m_folder;
};

} // namespace ts::ui
