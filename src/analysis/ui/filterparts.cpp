#include "analysis/ui/filterparts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMouseEvent>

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

namespace {

// Selects the section under the pointer once a click has placed the cursor there.
class SelectOnClick : public QObject {
public:
    explicit SelectOnClick(QDateEdit* field) : QObject(field), m_field(field) { field->findChild<QLineEdit*>()->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_field->isEnabled())
            m_field->setSelectedSection(m_field->currentSection());
        return false;
    }

private:
    QDateEdit* m_field;
};

} // namespace

QDateEdit* dateField(const QString& name, const QDate& date)
{
    auto* d = new QDateEdit(date);
    d->setObjectName(name);
    d->setDisplayFormat(u"yyyy/MM/dd"_s);
    d->setCalendarPopup(true);
    new SelectOnClick(d);
    return d;
}

int dateKeyOf(const QDate& d) { return d.year() * 10000 + d.month() * 100 + d.day(); }

} // namespace ts::filters
