#include "platform/ui/fonts.h"

#include "platform/text.h"

using namespace Qt::StringLiterals;

namespace ts::ui {

void installFontSubstitutions()
{
    const QString mincho = u"IPAMincho"_s;
    const QString gothic = u"IPAGothic"_s;
    QFont::insertSubstitution(u8(Mincho), mincho);
    QFont::insertSubstitution(u8(PrintMincho), mincho);
    QFont::insertSubstitution(u8(Gothic), gothic);
    QFont::insertSubstitution(u8(SystemFont), gothic);
    QFont::insertSubstitution(u8(FixedSys), gothic);
}

QFont font(const char* family, double points, bool bold)
{
    static const bool installed = (installFontSubstitutions(), true); // tests and tools need no start-up
    Q_UNUSED(installed);
    QFont f(u8(family));
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

} // namespace ts::ui
