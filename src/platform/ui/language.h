#pragma once
// Qt's own texts (the file dialogs, a date field's calendar, the standard buttons) in Japanese, as
// every text of the program is.
class QCoreApplication;

namespace ts::ui {

// Loads Qt's translations of its own texts for the Japanese locale (Debian's
// qt6-translations-l10n) and makes that locale the default one, so that month and day names and
// the calendar follow it too. False when the translations are not installed: Qt's texts stay in
// English and nothing else changes.
bool useJapanese(QCoreApplication& app);

} // namespace ts::ui
