#pragma once
// The race-day card: one line per race of the open day (category, name, class, track, distance,
// weight rule, field size) under a title band with the racecourse, meeting and day. Read once from
// the card file when the window is created.
#include "platform/filetable.h"

#include <QWidget>

#include <array>

class QLabel;

namespace ts {

class Form2 : public QWidget {
    Q_OBJECT
public:
    explicit Form2(const FileTable& files, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Basho = nullptr;
    QLabel* Kai = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Nithi = nullptr;
    QLabel* Label4 = nullptr;
    // The race-number labels ("１Ｒ" ... "12Ｒ", Label5 ... Label7) by race; the other columns
    // Settei1 ... Tou12 by race, from 1.
    std::array<QLabel*, 13> raceLabel{};
    std::array<QLabel*, 13> Settei{}, Dai{}, Jouken{}, Track{}, Kyori{}, Juu{}, Tou{};

private:
    void fill();

    const FileTable& m_files;
};

} // namespace ts
