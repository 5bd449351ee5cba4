#include "platform/ui/filelist.h"

#include "platform/datatree.h"

#include <QListWidget>

namespace ts::ui {

FileList::FileList(QListWidget* list, const QString& pattern) : m_list(list), m_pattern(pattern)
{
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void FileList::setFolder(const QString& dir)
{
    m_folder = dir;
    m_list->clear();
    if (!dir.isEmpty())
        m_list->addItems(fs::list(dir, m_pattern));
}

QString FileList::selectedName() const
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

} // namespace ts::ui
