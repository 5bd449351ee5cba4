// appicon-export DIR NAME: writes the program's icon, as the windows draw it, into DIR as an icon theme
// tree: hicolor/<N>x<N>/apps/NAME.png at the usual sizes and hicolor/scalable/apps/NAME.svg.
#include "platform/ui/appicon.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTextStream>

#include <cstdio>

namespace {

const int Sizes[] = {16, 24, 32, 48, 64, 128, 256};

// The 32 x 32 drawing as one square per run of equal pixels on a row: the SVG stays the same
// picture at every size, with crisp edges.
QString svgOf(const QImage& image)
{
    QString svg;
    QTextStream s(&svg);
    s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << image.width() << "\" height=\"" << image.height()
      << "\" viewBox=\"0 0 " << image.width() << ' ' << image.height() << "\" shape-rendering=\"crispEdges\">\n";
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width();) {
            const QRgb c = image.pixel(x, y);
            int end = x + 1;
            while (end < image.width() && image.pixel(end, y) == c)
                ++end;
            if (qAlpha(c) > 0) {
                s << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << end - x << "\" height=\"1\" fill=\""
                  << QColor(c).name(QColor::HexRgb) << '"';
                if (qAlpha(c) < 255)
                    s << " fill-opacity=\"" << QString::number(qAlpha(c) / 255.0, 'f', 3) << '"';
                s << "/>\n";
            }
            x = end;
        }
    }
    s << "</svg>\n";
    return svg;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return QDir().mkpath(QFileInfo(path).path()) && f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fputs("usage: appicon-export DIR ICON-NAME\n", stderr);
        return 2;
    }
    const QString dir = args.at(1) + u"/hicolor/";
    const QString name = args.at(2);
    const QImage icon = ts::ui::appPixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    for (const int size : Sizes) {
        // Whole multiples keep the pixels square; the other sizes are smoothed.
        const auto mode = size % icon.width() == 0 ? Qt::FastTransformation : Qt::SmoothTransformation;
        const QString path = dir + QStringLiteral("%1x%1/apps/").arg(size) + name + u".png";
        if (!QDir().mkpath(QFileInfo(path).path()) || !icon.scaled(size, size, Qt::IgnoreAspectRatio, mode).save(path)) {
            std::fprintf(stderr, "appicon-export: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    const QString svg = dir + u"scalable/apps/" + name + u".svg";
    if (!writeFile(svg, svgOf(icon).toUtf8())) {
        std::fprintf(stderr, "appicon-export: cannot write %s\n", qPrintable(svg));
        return 1;
    }
    return 0;
}
