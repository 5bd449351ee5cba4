#pragma once
// Recommended tickets: the two best-placed runners as win tickets and up to twelve quinella pairs
// from the recommended order, more pairs the larger the field. Filled once when it opens.
#include "analysis/raceview.h"
#include "analysis/tickets.h"

#include <QWidget>

#include <array>

class QLabel;

namespace ts {

class Form12 : public QWidget {
    Q_OBJECT
public:
    Form12(const FileTable& files, const RaceView& race, QWidget* parent = nullptr);

    static constexpr int Pairs = tickets::QuinellaPairs;

    QLabel* Basho = nullptr;
    QLabel* RaceBan = nullptr;
    QLabel* Nen1 = nullptr;
    QLabel* Kai1 = nullptr;
    QLabel* Niti1 = nullptr;
    QLabel* Tan1 = nullptr;
    QLabel* Tan2 = nullptr;
    std::array<QLabel*, Pairs + 1> Baken1{}, Baken2{}; // 1 to 12

private:
    void fill(const RaceView& race);

    const FileTable& m_files;
};

} // namespace ts
