#pragma once
// Pieces the analysis windows' filters share (backtest, ledger, standard times): the すべて choice
// that starts a filter's box, the date field, and a date of a date field as the core's yyyymmdd key.
#include <QDate>
#include <QString>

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
// 20200105 for 5 January 2020.
int dateKeyOf(const QDate& d);

} // namespace ts::filters
