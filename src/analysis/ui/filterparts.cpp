#include "analysis/ui/filterparts.h"

#include <QComboBox>

using namespace Qt::StringLiterals;

namespace ts::filters {

const QString& allText()
{
    static const QString t = u"すべて"_s;
    return t;
}

QComboBox* allCombo(const QString& name)
{
    auto* c = new QComboBox;
    c->setObjectName(name);
    c->addItem(allText());
    return c;
}

int dateKeyOf(const QDate& d) { return d.year() * 10000 + d.month() * 100 + d.day(); }

} // namespace ts::filters
