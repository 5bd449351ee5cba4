#pragma once
// The splash window: the product's name for 1600 ms, then the main window.
#include <QTimer>
#include <QWidget>

#include <array>

class QLabel;

namespace ts::shell {

class Form17 : public QWidget {
    Q_OBJECT
public:
    static constexpr int DelayMs = 1600;

    Form17();

    std::array<QLabel*, 2> Label1{};
    QLabel* Image1 = nullptr;
    QTimer Timer1;

Q_SIGNALS:
    // The splash's time is up; the main window follows.
    void finished();

private:
    void timerTick();
};

} // namespace ts::shell
