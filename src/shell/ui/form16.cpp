#include "shell/ui/form16.h"

#include "platform/ui/colors.h"
#include "platform/ui/fonts.h"
#include "platform/ui/layout.h"
#include "platform/ui/window.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

using namespace Qt::StringLiterals;

namespace ts::shell {

namespace {
using namespace ui::colors;
using namespace ts::ui;

std::vector<Spec> controls()
{
    return {
        {Kind::Label, member("Label1", 0), 270, 180, 4605, 555, u"ターフスキャン　Ver.1.5"_s, {Mincho, 18, true}},
        {Kind::Label, member("Label1", 1), 210, 840, 945, 885, u"TS"_s, {Mincho, 42, true}},
        {Kind::Label, u"Thanks"_s, 1170, 750, 3525, 285, u"競馬を愛するすべての人へ"_s,
         {SystemFont, 13.5, true}, {}, {}, Hidden},
    };
}
} // namespace

Form16::Form16(QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                         | Qt::WindowCloseButtonHint)
{
    setUp(this, {u"Form16"_s, u"ﾊﾞｰｼﾞｮﾝ情報"_s, 4935, 1695, {}, {}, Grey, Grey});

    const Controls c = build(this, controls());
    for (int i = 0; i < 2; ++i) {
        Label1[i] = c.get<QLabel>("Label1", i);
        Label1[i]->installEventFilter(this);
    }
    Thanks = c.get<QLabel>("Thanks");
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
