#include "import/ui/form6.h"

#include "platform/ui/colors.h"
#include "platform/ui/fonts.h"

using namespace Qt::StringLiterals;

namespace ts::unpacking {

namespace {
using namespace ui::colors;
using namespace ts::ui;

WindowDesign design()
{
    const FontSpec button{Mincho, 15.75, true};
    const FontSpec listFont{SystemFont, SystemPoints};
    return {
        {u"Form6"_s, u"競走馬ﾌｧｲﾙ解凍"_s, 3375, 3000, {}, {}, {}, {}, true, {}, DarkGreen},
        {
            {Kind::Label, u"Label2"_s, 210, 120, 2895, 615, {}, {Gothic, 8.5}, {}, {}, Border | Center},
            {Kind::List, u"File1"_s, 240, 1080, 1575, 1650, {}, listFont},
            {Kind::Check, u"Check1"_s, 2160, 990, 975, 315, u"消去?"_s},
            {Kind::Button, u"Command1"_s, 2160, 1410, 975, 765, u"解凍"_s, button},
            {Kind::Button, u"Command2"_s, 2160, 2160, 975, 585, u"戻る"_s, button},
        },
        import::Kind::RaceData,
    };
}
} // namespace

Form6::Form6(QWidget* owner) : UnpackWindow(design(), owner) {}

} // namespace ts::unpacking
