#include "import/ui/form9.h"

#include "platform/ui/fonts.h"

namespace ts::unpacking {

namespace {
using namespace ts::ui;

WindowDesign design()
{
    const FontSpec button{Mincho, 15.75, true};
    const FontSpec listFont{SystemFont, SystemPoints};
    return {
        "Form9",
        "成績ﾌｧｲﾙ解凍",
        3405,
        2985,
        QColor(),
        {
            {Kind::Label, QStringLiteral("Label2"), 240, 120, 2895, 615, {}, {Gothic, 8.5}},
            {Kind::List, QStringLiteral("File1"), 240, 1080, 1575, 1650, {}, listFont},
            {Kind::Check, QStringLiteral("Check1"), 2160, 1080, 975, 270, QString::fromUtf8("消去?"), {SystemFont, 13.5, true}},
            {Kind::Button, QStringLiteral("Command1"), 2160, 1380, 975, 765, QString::fromUtf8("解凍"), button},
            {Kind::Button, QStringLiteral("Command2"), 2160, 2130, 975, 585, QString::fromUtf8("戻る"), button},
        },
        import::Kind::Results,
    };
}
} // namespace

Form9::Form9(QWidget* owner) : UnpackWindow(design(), owner) {}

} // namespace ts::unpacking
