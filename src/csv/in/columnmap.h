#pragma once
// A column map: the field a column of a file is read as, and fields the files lack given one
// value for every row. Its text (UTF-8), one entry a line, `#` starting a comment:
//   SOURCE HEADER = FIELD     the column SOURCE HEADER is read as FIELD (`Rank = 着順`)
//   FIELD := VALUE            every row has VALUE for FIELD (`日付 := 2024-11-03`)
// FIELD is any header name the import knows. The same checks serve the command line's --map and
// the import window's choices: an unknown field, two lines for one field, a source header in none
// of the files the map applies to are refused naming the map's line.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace ts::csvin {

class ColumnMap {
public:
    struct Entry {
        int line = 0;        // 1-based line of the map's text; 0 for an entry not read from a text
        QString source;      // the column's header as the file writes it (empty for a constant)
        QString field;       // the field it is read as
        QString value;       // a constant's value
        bool constant() const { return source.isEmpty(); }
    };

    // The map of `text`; none with *problem ("NAME:LINE: …") for a line that is no entry, an
    // unknown field or two entries for one field.
    static std::optional<ColumnMap> parse(const QString& name, const QByteArray& text, QString* problem);
    // Reads the map file at `path` whole (a pipe too), then parses it.
    static std::optional<ColumnMap> load(const QString& path, QString* problem);
    // A map of entries chosen in the import window, checked as a text would be.
    static std::optional<ColumnMap> of(const std::vector<Entry>& entries, QString* problem);

    QString name() const { return m_name; }
    const std::vector<Entry>& entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.empty(); }

    // Every source header must be in at least one of `headers` (the header rows of the files the
    // map applies to); else *problem names the entry's line.
    bool check(const QList<QStringList>& headers, QString* problem) const;
    // The header as the import reads it: a mapped column takes its field's name, another column
    // recognised as a field the map gives (by a column or a constant) is not read (said in
    // *notes); one name per constant is appended to the header and its value to *constants.
    void apply(QStringList* header, QStringList* constants, QStringList* notes) const;
    // The text to save, read back as the same map.
    QByteArray text() const;
    // The place an entry is named by in messages: "map.txt:3".
    QString where(const Entry& e) const;

private:
    QString m_name;
    std::vector<Entry> m_entries;
};

// Whether `field` names a field the import reads (a results, race or odds column, a payouts one).
bool isField(const QString& field);
// The first name of a field, as fieldNames() lists it (日付 → レース日付); the name itself for a
// payouts field.
QString fieldName(const QString& field);
// The fields a column may be read as, by their first names, for a chooser.
QStringList fieldNames();
// A key of a header row, the same for header rows whose names compare equal: the name a map saved
// for such files goes by.
QString headerSignature(const QStringList& header);

} // namespace ts::csvin
