#pragma once
// The windows the runner board opens for the race on display. Each is created on first show and
// deleted on close; the board closes them all before it shows another race.
#include "analysis/raceview.h"

#include <QPointer>
#include <QWidget>

#include <utility>

namespace ts::details {

void showRaceCard();                                             // Form2; raised when open
void showHorse(const RaceView& race, int runner);                // Form7; refilled when open
void showPastRun(const RaceView& race, int runner, int run);     // Form18; refilled when open
void showPerson(const RaceView& race, int runner, bool trainer); // Form5; refilled when open
void showResults(const RaceView& race);                          // Form10; raised when open
void showTickets(const RaceView& race);                          // Form12; raised when open
void showGraph(const RaceView& race);                            // Form11; raised when open

// Every detail window registers itself when created, so that the board can close them all.
void track(QWidget* window);
void closeAll();

// The one window held by `window`: created from `args` and tracked when none is open.
template <class W, class... Args>
W* single(QPointer<W>& window, Args&&... args)
{
    if (!window) {
        window = new W(std::forward<Args>(args)...);
        track(window);
    }
    return window;
}

// Shows the window on top and gives it the focus.
void present(QWidget* window);

} // namespace ts::details
