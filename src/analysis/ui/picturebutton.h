#pragma once
// A toolbar button of the runner board: a 24 x 22 picture in three states (released, pressed, grey).
// A grey button runs no command but still reports mouse moves, so its hint shows.
#include <QAbstractButton>
#include <QPixmap>

namespace ts::board {

struct Pictures {
    QPixmap up, down, deep; // released, pressed, unavailable
};

// What a toolbar picture shows.
enum class Glyph { Race, File, Tickets, Results, Graph, Card, Return, Print, Help, Exit };

// The three pictures of a toolbar button; `number` is the race a Race glyph shows.
Pictures toolbarPictures(Glyph glyph, int number = 0);

class PictureButton : public QAbstractButton {
    Q_OBJECT
public:
    PictureButton(Pictures pictures, QString hint, QWidget* parent);

    void setAvailable(bool available);
    bool isAvailable() const { return m_available; }
    const QString& hint() const { return m_hint; }
    const Pictures& pictures() const { return m_pictures; }
    // The picture painted now.
    const QPixmap& shownPicture() const;

    QSize sizeHint() const override { return m_pictures.up.deviceIndependentSize().toSize(); }

Q_SIGNALS:
    // Every mouse move over the button, available or not.
    void hinted(const QString& hint);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    Pictures m_pictures;
    QString m_hint;
    bool m_available = true;
};

} // namespace ts::board
