#pragma once
// Jockey and trainer details: name, affiliation and stable, up to three main graded-race wins,
// and win/place statistics by racecourse and surface (and, for a jockey, by distance band) for this
// year or last year.
#include "analysis/raceview.h"
#include "analysis/ui/detailparts.h"

#include <QWidget>

#include <array>
#include <optional>

class QLabel;
class QPushButton;

namespace ts {

class Form5 : public QWidget {
    Q_OBJECT
public:
    explicit Form5(const FileTable& files, QWidget* parent = nullptr);

    // Fills the window for the jockey, or the trainer, of runner n; both tables show this year and
    // the buttons keep their captions. A code not in its file leaves the window as it was but for
    // the wins, which show none.
    void fill(const RaceView& race, int runner, bool trainer);

    QLabel* NameX = nullptr;
    QLabel* TouzaiX = nullptr;
    QLabel* ChounameX = nullptr;
    std::array<QLabel*, 4> OmonaX{}, OmonaY{}, OmonaZ{}; // wins 1 to 3
    std::array<details::StatsRow, 18> courses{};         // racecourse and surface entries 1 to 18
    std::array<details::StatsRow, 6> distances{};        // distance entries 1 to 6 (turf, dirt by band)
    QPushButton* Command1 = nullptr; // distance table: this year / last year
    QPushButton* Command2 = nullptr; // racecourse table: this year / last year
    QPushButton* Modoru = nullptr;
    QPushButton* Command3 = nullptr; // help

Q_SIGNALS:
    void helpRequested();

private:
    struct Year {
        std::array<details::Counts, 18> courses{};
        std::array<details::Counts, 6> distances{};
    };
    void showCourses(int year); // 0 this year, 1 last year
    void showDistances(int year);

    const FileTable& m_files;
    // This year's and last year's figures of the person shown (by distance: of the last jockey
    // shown); none before a person was found.
    std::optional<std::array<Year, 2>> m_years;
    bool m_trainer = false;
};

} // namespace ts
