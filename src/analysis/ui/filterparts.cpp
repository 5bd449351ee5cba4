#include "analysis/ui/filterparts.h"

#include "datastore/era.h"
#include "datastore/racecourse.h"
#include "platform/text.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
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

Period periodFilter()
{
    auto* box = new QCheckBox(u"期間"_s);
    box->setObjectName(u"period"_s);
    const Period p{box, dateField(u"from"_s, QDate(1996, 1, 1)), dateField(u"to"_s, QDate::currentDate())};
    for (QDateEdit* d : {p.from, p.to}) {
        d->setDateRange(QDate(era::fullYear(69), 1, 1), QDate(era::fullYear(68), 12, 31));
        d->setEnabled(false);
        QObject::connect(box, &QCheckBox::toggled, d, &QWidget::setEnabled);
    }
    return p;
}

void addPeriod(QBoxLayout* into, const Period& period)
{
    into->addWidget(period.box);
    into->addWidget(period.from);
    into->addWidget(new QLabel(u"～"_s));
    into->addWidget(period.to);
}

QComboBox* courseCombo()
{
    QComboBox* c = allCombo(u"course"_s);
    for (const Racecourse& r : racecourses())
        c->addItem(u8(r.name), u8(r.name));
    c->addItem(u8(OtherCourseName), u8(OtherCourseName));
    return c;
}

int dateKeyOf(const QDate& d) { return d.year() * 10000 + d.month() * 100 + d.day(); }

} // namespace ts::filters
