#include "platform/ui/fonts.h"

namespace ts::ui {

void installFontSubstitutions()
{
    const QString mincho = QStringLiteral("IPAMincho");
    const QString gothic = QStringLiteral("IPAGothic");
    QFont::insertSubstitution(QString::fromUtf8(Mincho), mincho);
    QFont::insertSubstitution(QString::fromUtf8(PrintMincho), mincho);
    QFont::insertSubstitution(QString::fromUtf8(Gothic), gothic);
    QFont::insertSubstitution(QString::fromUtf8(SystemFont), gothic);
    QFont::insertSubstitution(QString::fromUtf8(FixedSys), gothic);
}

QFont font(const char* family, double points, bool bold)
{
    static const bool installed = (installFontSubstitutions(), true); // tests and tools need no start-up
    Q_UNUSED(installed);
    QFont f(QString::fromUtf8(family));
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

} // namespace ts::ui
