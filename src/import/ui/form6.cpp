#include "import/ui/form6.h"

#include "platform/ui/colors.h"
#include "platform/ui/fonts.h"

namespace ts::unpacking {

namespace {
using namespace ui::colors;
using namespace ts::ui;

WindowDesign design()
{
    const FontSpec button{Mincho, 15.75, true};
    const FontSpec listFont{SystemFont, SystemPoints};
    return {
        "Form6",
        "競走馬ﾌｧｲﾙ解凍",
        3375,
        3000,
        DarkGreen,
        {
            {Kind::Label, QStringLiteral("Label2"), 210, 120, 2895, 615, {}, {Gothic, 8.5}, {}, {}, Border | Center},
            {Kind::List, QStringLiteral("File1"), 240, 1080, 1575, 1650, {}, listFont},
            {Kind::Check, QStringLiteral("Check1"), 2160, 990, 975, 315, QString::fromUtf8("消去?")},
            {Kind::Button, QStringLiteral("Command1"), 2160, 1410, 975, 765, QString::fromUtf8("解凍"), button},
            {Kind::Button, QStringLiteral("Command2"), 2160, 2160, 975, 585, QString::fromUtf8("戻る"), button},
        },
        import::Kind::RaceData,
    };
}
} // namespace

Form6::Form6(QWidget* owner) : UnpackWindow(design(), owner) {}

} // namespace ts::unpacking
