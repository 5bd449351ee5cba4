#pragma once
// Past-run details: a small card with the particulars of one past run of one runner and its run
// score. Placed towards the top right of the screen; a click on the card closes it.
#include "analysis/raceview.h"

#include <QWidget>

#include <array>

class QFrame;
class QLabel;

namespace ts {

class Form18 : public QWidget {
    Q_OBJECT
public:
    explicit Form18(const FileTable& files, QWidget* parent = nullptr);

    // Fills the card with run k (1 to 5) of runner n of the race.
    void fill(const RaceView& race, int runner, int run);

    QFrame* Frame1 = nullptr;
    QLabel* Bamei = nullptr;
    QLabel* Kaisaibi = nullptr;
    QLabel* NenTuki = nullptr;
    QLabel* Kyosomei = nullptr;
    QLabel* JoukenA = nullptr;
    QLabel* KyoriTrack = nullptr;
    QLabel* BabaJoutai = nullptr;
    QLabel* TenkoJotai = nullptr;
    QLabel* TorokuTou = nullptr;
    QLabel* WakuBan = nullptr;
    QLabel* UmaBan = nullptr;
    QLabel* Ninki = nullptr;
    QLabel* Chaku = nullptr;
    QLabel* Bataiju = nullptr;
    QLabel* Tim = nullptr;
    QLabel* Speed = nullptr;
    QLabel* Haron = nullptr;
    QLabel* Kishu = nullptr;
    QLabel* Label17 = nullptr; // the run's body weight
    std::array<QLabel*, 5> Corner{}; // 1 to 4
    QLabel* Tim2 = nullptr;
    QLabel* Bamei2 = nullptr;

private:
    const FileTable& m_files;
};

} // namespace ts
