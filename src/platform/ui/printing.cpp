#include "platform/ui/printing.h"

#include "platform/datatree.h"
#include "platform/ui/fonts.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <memory>

namespace ts::ui {

namespace {

// Lines drawn down the page from the top margin; what does not fit on the one page is left off.
class PainterPage : public PageWriter {
public:
    explicit PainterPage(QPrinter& printer)
        : m_painter(&printer)
        , m_area(printer.pageLayout().paintRectPixels(printer.resolution()))
    {
        m_area.moveTo(0, 0); // the painter's origin is the corner of the printable area
    }
    bool isActive() const { return m_painter.isActive(); }

    void setFont(const char* family, double points, bool bold) override
    {
        m_painter.setFont(font(family, points, bold));
    }
    void line(const QString& text) override
    {
        const QFontMetricsF fm(m_painter.font(), m_painter.device());
        if (m_y + fm.height() <= m_area.height())
            m_painter.drawText(QPointF(m_area.left(), m_y + fm.ascent()), text);
        m_y += fm.lineSpacing();
    }
    void rule() override
    {
        const QFontMetricsF fm(m_painter.font(), m_painter.device());
        const double y = m_y + fm.lineSpacing() / 4;
        m_painter.setPen(QPen(Qt::black, m_painter.device()->logicalDpiY() / 72.0)); // one point
        m_painter.drawLine(QPointF(m_area.left(), y), QPointF(m_area.right(), y));
        m_y += fm.lineSpacing() / 2;
    }

private:
    QPainter m_painter;
    QRect m_area;
    double m_y = 0;
};

// Only a plain name in the data root: no folder part, no hidden or control characters.
QString pdfName(const QString& base)
{
    QString name = base;
    for (QChar& c : name)
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            c = u'_';
    if (name.isEmpty() || name.startsWith(u'.'))
        name.prepend(u"print");
    return name + u".pdf";
}

} // namespace

PrintOutcome printPage(const std::function<void(PageWriter&)>& body, const QString& pdfBaseName)
{
    PrintOutcome outcome;
    std::unique_ptr<QPrinter> printer;
    const QString forced = qEnvironmentVariable("TURFSCAN_PRINT_TO");
    const QPrinterInfo info = forced.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo();
    if (!info.isNull()) {
        printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    } else {
        outcome.pdfPath = forced.isEmpty() ? root::dir() + pdfName(pdfBaseName) : forced;
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(outcome.pdfPath);
        printer->setPageSize(QPageSize(QPageSize::A4));
    }
    printer->setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    printer->setDocName(pdfBaseName);
    {
        PainterPage page(*printer);
        if (!page.isActive()) {
            outcome.error = outcome.pdfPath.isEmpty() ? info.printerName() : outcome.pdfPath;
            outcome.pdfPath.clear();
            return outcome;
        }
        body(page);
    } // the painter ends the page and the job here
    outcome.ok = true;
    return outcome;
}

} // namespace ts::ui
