#pragma once
// The standard-time window: the table derived from the filed results beside the current one, cell
// by cell, for a period and a minimum of races; a button writes it as the data root's table.
#include "analysis/standardtimes.h"

#include <QWidget>

class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace ts::standardtimes {

class StandardTimesWindow : public QWidget {
    Q_OBJECT
public:
    explicit StandardTimesWindow(QWidget* parent = nullptr);

    // Its page of the help file.
    static constexpr const char* HelpPage = "standardtimes";

    // Derives the table with the settings as they are and shows it; false when the current
    // standard-time file cannot be read (the status says so).
    bool derive();
    // Writes the derived table under the data root's writer lock; the outcome is told in a box.
    bool write();

    const Derivation& derivation() const { return m_derivation; }

    QCheckBox* period = nullptr;
    QDateEdit* from = nullptr;
    QDateEdit* to = nullptr;
    QSpinBox* minRaces = nullptr;
    QPushButton* deriveButton = nullptr;
    QPushButton* writeButton = nullptr;
    QPushButton* helpButton = nullptr;
    QTableWidget* cells = nullptr;
    QLabel* status = nullptr;

Q_SIGNALS:
    // The root's table was replaced.
    void written();
    void helpRequested();

private:
    void showDerivation(const Derivation& d);
    Derivation m_derivation;
};

} // namespace ts::standardtimes
