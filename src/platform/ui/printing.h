#pragma once
// The one way the program prints: a page of text lines and rules on the default printer, or a PDF
// in the data root when there is none. TURFSCAN_PRINT_TO=FILE.pdf forces a PDF.
#include <QString>

#include <functional>

namespace ts::ui {

class PageWriter {
public:
    virtual ~PageWriter() = default;
    virtual void setFont(const char* family, double points, bool bold) = 0;
    virtual void line(const QString& text) = 0; // one line at the current font, then down a line
    virtual void rule() = 0;                    // a horizontal rule across the page
};

struct PrintOutcome {
    bool ok = false;
    QString pdfPath; // set when printed to a PDF
    QString error;
};

PrintOutcome printPage(const std::function<void(PageWriter&)>& body, const QString& pdfBaseName);

} // namespace ts::ui
