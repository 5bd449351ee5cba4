#include "shell/ui/form16.h"

#include "platform/ui/colors.h"
#include "platform/ui/fonts.h"
#include "platform/ui/geometry.h"
#include "platform/ui/layout.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

namespace ts::shell {

namespace {
using namespace ui::colors;
using namespace ts::ui;

std::vector<Spec> controls()
{
    return {
        {Kind::Label, member("Label1", 0), 270, 180, 4605, 555, QString::fromUtf8("ターフスキャン　Ver.1.5"), {Mincho, 18, true}},
        {Kind::Label, member("Label1", 1), 210, 840, 945, 885, QStringLiteral("TS"), {Mincho, 42, true}},
        {Kind::Label, QStringLiteral("Thanks"), 1170, 750, 3525, 285, QString::fromUtf8("競馬を愛するすべての人へ"),
         {SystemFont, 13.5, true}, {}, {}, Hidden},
    };
}
} // namespace

Form16::Form16(QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                         | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form16"));
    setWindowTitle(QString::fromUtf8("ﾊﾞｰｼﾞｮﾝ情報"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedTwips(this, 4935, 1695);
    setColors(this, {}, Grey);
    setAutoFillBackground(true);

    const Controls c = build(this, controls());
    for (int i = 0; i < 2; ++i) {
        Label1[i] = c.get<QLabel>("Label1", i);
        Label1[i]->installEventFilter(this);
    }
    Thanks = c.get<QLabel>("Thanks");
    centerOnScreen(this);
}

bool Form16::eventFilter(QObject* watched, QEvent* event)
{
    // A click on either name reveals the dedication for the rest of this opening.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        for (QLabel* l : Label1)
            if (watched == l && l->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
                Thanks->show();
    return QWidget::eventFilter(watched, event);
}

} // namespace ts::shell
