/*
 * Qt stacks override cursors, so a nested scope restores the pointer it found.
 */
#include "platform/ui/busy.h"

#include <QApplication>

namespace ts::ui {

BusyCursor::BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }

} // namespace ts::ui
