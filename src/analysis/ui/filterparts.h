#pragma once
// Pieces the analysis windows' filters share (backtest, ledger, standard times, statistics): the
// すべて choice that starts a filter's box, the period and racecourse filters, the date field, and a
// date of a date field as the core's yyyymmdd key.
#include <QDate>
#include <QString>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QDateEdit;

namespace ts::filters {

// "すべて": the first item of a filter's box, for no filter.
const QString& allText();
// A box named `name` holding only すべて so far.
QComboBox* allCombo(const QString& name);
// A date field named `name` showing "2020/01/05", with a calendar to pick from. A click selects the
// part clicked (year, month or day), so that typing replaces it, as it does after Tab.
QDateEdit* dateField(const QString& name, const QDate& date);
// The 期間 box "period" and its date fields "from" (1996/01/01) and "to" (today), enabled while the
// box is ticked, within the years two-digit years stand for under the century rule.
struct Period {
    QCheckBox* box;
    QDateEdit* from;
    QDateEdit* to;
};
Period periodFilter();
// The box, the two fields and the ～ between them, in a row.
void addPeriod(QBoxLayout* into, const Period& period);
// The racecourse box "course": すべて, the ten racecourses and 他場, each with its name as its data.
QComboBox* courseCombo();
// 20200105 for 5 January 2020.
int dateKeyOf(const QDate& d);

} // namespace ts::filters
