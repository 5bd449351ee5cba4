#include "shell/ui/form17.h"

#include "platform/ui/appicon.h"
#include "platform/ui/colors.h"
#include "platform/ui/fonts.h"
#include "platform/ui/layout.h"
#include "platform/ui/window.h"

#include <QLabel>

using namespace Qt::StringLiterals;

namespace ts::shell {

namespace {
using namespace ui::colors;
using namespace ts::ui;

std::vector<Spec> controls()
{
    return {
        {Kind::Label, member("Label1", 0), 1260, 270, 4935, 465, u"ターフスキャン　Ver.1.5"_s, {Mincho, 19.5, true}},
        {Kind::Label, member("Label1", 1), 210, 270, 1095, 1095, u"TS"_s, {Mincho, 45.75, true}},
        {Kind::Label, u"Image1"_s, 1980, 840, 480, 480, {}},
    };
}
} // namespace

Form17::Form17()
{
    // No border, no title bar and so no way to close or skip it.
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setUp(this, {u"Form17"_s, u"Form15"_s, 6255, 1410, {}, {}, Grey, Grey});

    const Controls c = build(this, controls());
    for (int i = 0; i < 2; ++i)
        Label1[i] = c.get<QLabel>("Label1", i);
    Image1 = c.get<QLabel>("Image1");
    Image1->setPixmap(appPixmap());

    // A coarse timer may fire up to 5% early; the splash stays its full time.
    Timer1.setTimerType(Qt::PreciseTimer);
    Timer1.setSingleShot(true);
    Timer1.setInterval(DelayMs);
    connect(&Timer1, &QTimer::timeout, this, &Form17::timerTick);
    Timer1.start();
}

void Form17::timerTick()
{
    Q_EMIT finished();
    close();
}

} // namespace ts::shell
