/*
 * Fills a list widget with the names in one folder that match a pattern, and reads the selection
 * back. Setting a folder rebuilds the whole list, and the folder is remembered so that the same
 * listing can be repeated. An empty folder path leaves the list empty.
 */
#include "platform/ui/filelist.h"

#include "platform/datatree.h"

#include <QListWidget>

#include <algorithm>

namespace ts::ui {

FileList::FileList(QListWidget* list, const QString& pattern, SortKey sortKey)
    : m_list(list), m_pattern(pattern), m_sortKey(std::move(sortKey))
{
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void FileList::setFolder(const QString& dir)
{
    m_folder = dir;
    m_list->clear();
    if (dir.isEmpty())
        return;
    QStringList names = fs::list(dir, m_pattern);
    // The sort is stable, so names with equal keys stay in the order fs::list() gave.
    if (m_sortKey)
        std::stable_sort(names.begin(), names.end(),
                         [&](const QString& a, const QString& b) { return m_sortKey(a) < m_sortKey(b); });
    // Shown with U+FFFD for bytes that are not UTF-8; the item keeps the name that opens the file.
    for (const QString& name : names) {
        auto* item = new QListWidgetItem(fs::shownName(name), m_list);
        item->setData(Qt::UserRole, name);
    }
}

QString FileList::selectedName() const
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->data(Qt::UserRole).toString();
}

} // namespace ts::ui
