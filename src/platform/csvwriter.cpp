#include "platform/csvwriter.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace ts::csv {

namespace {
bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\u3000'; }
} // namespace

QString quoted(const QString& cell)
{
    const bool needs = cell.contains(u',') || cell.contains(u'"') || cell.contains(u'\n') || cell.contains(u'\r')
                    || (!cell.isEmpty() && (isBlank(cell.front()) || isBlank(cell.back())));
    if (!needs)
        return cell;
    QString s = cell;
    return u'"' + s.replace(u'"', u"\"\""_s) + u'"';
}

QString line(const QStringList& cells, Style style)
{
    QString s;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            s += u',';
        s += style == Style::Spreadsheet ? spreadsheetCell(cells[i]) : quoted(cells[i]);
    }
    return s;
}

QString spreadsheetCell(const QString& cell)
{
    static const QRegularExpression number(u"^[-+]?[0-9]+([.][0-9]+)?$"_s);
    const bool formula = !cell.isEmpty() && QStringView(u"=+-@\t\r").contains(cell.front()) && !number.match(cell).hasMatch();
    return quoted(formula ? u'\'' + cell : cell);
}

QByteArray spreadsheetBytes(const std::vector<QStringList>& rows)
{
    QByteArray out(Bom);
    for (const QStringList& cells : rows)
        out += line(cells, Style::Spreadsheet).toUtf8() + "\r\n";
    return out;
}

void Writer::row(const QStringList& cells)
{
    // A failed write is kept by the file, and commit() reports it.
    m_file.write((line(cells, m_style) + u"\r\n").toUtf8());
}

} // namespace ts::csv
