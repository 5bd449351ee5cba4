#include "platform/ui/fonts.h"

#include "platform/text.h"

using namespace Qt::StringLiterals;

namespace ts::ui {

namespace {
constexpr double SystemCellPoints = 13.5;
constexpr double SystemEmPoints = 12;
}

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
    // System is a bitmap face of one size: an 18 px cell, the 13.5 pt the windows name, around a
    // 16 px em, full-width characters 16 px and half-width 8 px wide. The substitute is drawn at
    // that em, 12 pt at 96 dpi, so that texts take the width they had.
    const bool systemSize = qstrcmp(family, SystemFont) == 0 && points == SystemCellPoints;
    f.setPointSizeF(systemSize ? SystemEmPoints : points);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

} // namespace ts::ui
