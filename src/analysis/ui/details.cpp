#include "analysis/ui/details.h"

namespace ts::details {
void showRaceCard() {}
void showHorse(const RaceView&, int) {}
void showPastRun(const RaceView&, int, int) {}
void showPerson(const RaceView&, int, bool) {}
void showResults(const RaceView&) {}
void showTickets(const RaceView&) {}
void showGraph(const RaceView&) {}
void closeAll() {}
}
