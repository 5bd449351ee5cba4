#include "import/ui/form9.h"

#include "platform/ui/fonts.h"

using namespace Qt::StringLiterals;

namespace ts::unpacking {

namespace {
using namespace ts::ui;

WindowDesign design()
{
    const FontSpec button{Mincho, 15.75, true};
    const FontSpec listFont{SystemFont, SystemPoints};
    return {
        {u"Form9"_s, u"成績ﾌｧｲﾙ解凍"_s, 3405, 2985, {}, {}, {}, {}, true},
        {
            {Kind::Label, u"Label2"_s, 240, 120, 2895, 615, {}, {Gothic, 8.5}},
            {Kind::List, u"File1"_s, 240, 1080, 1575, 1650, {}, listFont},
            {Kind::Check, u"Check1"_s, 2160, 1080, 975, 270, u"消去?"_s, {SystemFont, 13.5, true}},
            {Kind::Button, u"Command1"_s, 2160, 1380, 975, 765, u"解凍"_s, button},
            {Kind::Button, u"Command2"_s, 2160, 2130, 975, 585, u"戻る"_s, button},
        },
        import::Kind::Results,
    };
}
} // namespace

Form9::Form9(QWidget* owner) : UnpackWindow(design(), owner) {}

} // namespace ts::unpacking
