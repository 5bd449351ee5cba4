#pragma once
// Result details: the official result of the race on the board, its particulars, the finishing
// table in place order and the four payout pools. Filled once when it opens.
#include "analysis/raceview.h"

#include <QWidget>

#include <array>

class QFrame;
class QLabel;

namespace ts {

class Form10 : public QWidget {
    Q_OBJECT
public:
    Form10(const FileTable& files, const RaceView& race, QWidget* parent = nullptr);

    // The cells of a finishing-table row, left to right.
    enum Cell { Chaku, Waku, UmaB, Bamei, Sei, Nenrei, Seki, Kishu, Cho, Ninki, Tim, Tuka1, Tuka2, Tuka3, Tuka4, Ato3, Juryo, CellCount };
    struct Row {
        QFrame* frame = nullptr;
        std::array<QLabel*, CellCount> cell{};
    };

    QLabel* Tukihi = nullptr;
    QLabel* DaiKai = nullptr;
    QLabel* Daimei = nullptr;
    QLabel* KaiNiti = nullptr;
    QLabel* Jouken = nullptr;
    QLabel* Class = nullptr;
    QLabel* Teiryo = nullptr;
    QLabel* Corce = nullptr;
    QLabel* Tenko = nullptr;
    // Row p shows finishing place p; row 0 is the template row below the visible area, which takes
    // a runner whose place reads 0.
    std::array<Row, 19> Frame1{};
    std::array<QLabel*, 5> TanA{};  // 1 to 4
    std::array<QLabel*, 9> Fuku{};  // 1 to 8
    std::array<QLabel*, 7> WakuA{}; // 1 to 6
    std::array<QLabel*, 7> UmaA{};  // 1 to 6

private:
    void fillHeading(const RaceView& race);
    void fillTable(const RaceView& race);
    void fillPayouts(int race);

    const FileTable& m_files;
};

} // namespace ts
