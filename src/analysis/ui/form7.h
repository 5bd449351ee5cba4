#pragma once
// Horse details: identity and breeding of one runner, its career statistics by surface, direction
// and distance band, and its last runs three at a time; panels 2 and 3 switch to runs 4 and 5.
#include "analysis/raceview.h"
#include "analysis/ui/detailparts.h"

#include <QWidget>

#include <array>

class QLabel;
class QPushButton;

namespace ts {

class Form7 : public QWidget {
    Q_OBJECT
public:
    explicit Form7(const FileTable& files, QWidget* parent = nullptr);

    // Fills the window for runner n of the race; panels 2 and 3 go back to runs 2 and 3 under the
    // captions they had.
    void fill(const RaceView& race, int runner);

    // The texts of a past-run panel, in the order of its labels.
    enum PanelText {
        SouKai, SouBasho, SouNiti, SouBaba, SouTime, SouMe, SouHaron1, SouHaron2, SouHaron3, SouHaron4,
        SouTai, SouSeki, SouGra, SouJou, SouKou, SouWaku, SouBan, SouHon, SouTou, SouChaku, SouNin,
        SouIccha, SouKishu, SouBamei, PanelTextCount
    };
    using RunTexts = std::array<QString, PanelTextCount>;

    QLabel* Babamei = nullptr;
    QLabel* Seibetu = nullptr;
    QLabel* Keiro = nullptr;
    QLabel* Seireki = nullptr;
    QLabel* Tukihi = nullptr;
    QLabel* Nitiji = nullptr;
    QLabel* Banusi = nullptr;
    QLabel* Titibamei = nullptr;
    QLabel* Hahatiti = nullptr;
    QLabel* HahaBamei = nullptr;
    QLabel* Hahahaha = nullptr;
    // The statistics rows top to bottom: 芝・右, 芝・左, ダ・右, ダ・左, then turf and dirt by band.
    std::array<details::StatsRow, 10> stats{};
    // Panels 1 to 3, their labels in PanelText order.
    std::array<std::array<QLabel*, PanelTextCount>, 4> panel{};
    QPushButton* Sou2 = nullptr;
    QPushButton* Sou3 = nullptr;
    QPushButton* Modoru = nullptr;
    QPushButton* Help = nullptr;

Q_SIGNALS:
    void helpRequested();

private:
    void showRun(int panelNo, int run);
    void switchPanel(QPushButton* button, int panelNo, int near, int far);

    const FileTable& m_files;
    std::array<RunTexts, 6> m_runs; // runs 1 to 5 of the runner shown
};

} // namespace ts
