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
    if (m_sortKey)
        std::stable_sort(names.begin(), names.end(),
                         [&](const QString& a, const QString& b) { return m_sortKey(a) < m_sortKey(b); });
    m_list->addItems(names);
}

QString FileList::selectedName() const
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

} // namespace ts::ui
