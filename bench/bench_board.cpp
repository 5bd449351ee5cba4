// Selecting a race on the runner board, from the race button's press to the board filled, for an
// 18-runner race with a 600-record jockey file and a 500-record trainer file. Prints figures.
#include "analysis/ui/form14.h"
#include "analysis/ui/picturebutton.h"
#include "support/fixtureroot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <algorithm>
#include <cstdio>

using namespace ts;

namespace {

void press(QWidget* w)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    const QPointF global = w->mapToGlobal(at);
    QMouseEvent down(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent up(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
    QApplication::sendEvent(w, &up);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);

    fixture::FixtureRoot root;
    const model::RaceDay& day = fixture::sampleDay();
    if (!root.isValid()
        || !root.writeReferenceFiles(fixture::padded(fixture::sampleJockeys(), 600, 5000),
                                     fixture::padded(fixture::sampleTrainers(), 500, 6000),
                                     fixture::sampleStandardTimes())
        || !root.fileDay(day, fixture::sampleResults()) || !root.openDay(day)) {
        std::fprintf(stderr, "could not write the fixture day\n");
        return 1;
    }
    int race = 0, other = 0;
    for (std::size_t i = 0; i < day.races.size(); ++i)
        (day.races[i].runners.size() == 18 ? race : other) = int(i) + 1;

    auto* board = new board::Form14(root.files());
    board->show();
    QWidget* big = board->findChild<board::PictureButton*>(u"Button" + QString::number(race));
    QWidget* small = board->findChild<board::PictureButton*>(u"Button" + QString::number(other));

    constexpr int Rounds = 200;
    std::vector<double> ms;
    for (int i = 0; i < Rounds; ++i) {
        press(small); // a different race first, so that each press refills everything
        QElapsedTimer t;
        t.start();
        press(big);
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        QApplication::processEvents();
    }
    std::printf("race selection, %d runners, 600 jockeys, 500 trainers: median %.2f ms, best %.2f ms, worst %.2f ms (%d rounds)\n",
                board->race() ? board->race()->runners : 0, median(ms), *std::min_element(ms.begin(), ms.end()),
                *std::max_element(ms.begin(), ms.end()), Rounds);
    delete board;
    return 0;
}
