#pragma once
// The version window: the product's name and a dedication that a click on the name reveals.
#include <QWidget>

#include <array>

class QLabel;

namespace ts::shell {

class Form16 : public QWidget {
    Q_OBJECT
public:
    explicit Form16(QWidget* owner);

    std::array<QLabel*, 2> Label1{};
    QLabel* Thanks = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace ts::shell
