#include "csv/in/columnmap.h"

#include "csv/in/columns.h"
#include "csv/in/csvreader.h"

#include <QCryptographicHash>
#include <QSet>

using namespace Qt::StringLiterals;

namespace ts::csvin {

namespace {

// Two entries name one field when their fields have one key: the field's first name for a known
// column (着順 and rank are one field), else the header key (単勝1_オッズ).
QString fieldKey(const QString& field)
{
    if (const auto c = fieldOf(field))
        return headerNames(*c).constFirst();
    return headerKey(field);
}

bool isPayoutsName(const QString& key)
{
    return key == u"券種" || key == u"組番" || key == u"払戻金" || key == u"払戻";
}

} // namespace

bool isField(const QString& field)
{
    return fieldOf(field) || wideField(field) || isPayoutsName(headerKey(field));
}

QString fieldName(const QString& field)
{
    if (const auto c = fieldOf(field))
        return headerNames(*c).constFirst();
    return field;
}

QStringList fieldNames()
{
    QStringList out;
    for (int c = 0; c < int(Col::Count); ++c)
        out << headerNames(Col(c)).constFirst();
    for (const char* pool : {"単勝", "複勝", "枠連", "馬連"}) {
        const int entries = QByteArray(pool) == "複勝" ? 3 : 2;
        for (int e = 1; e <= entries; ++e) {
            const QString p = QString::fromUtf8(pool) + QString::number(e);
            if (QByteArray(pool) == "単勝" || QByteArray(pool) == "複勝")
                out << p + u"_馬番"_s;
            else
                out << p + u"_組合せ1"_s << p + u"_組合せ2"_s;
            out << p + u"_オッズ"_s;
        }
    }
    out << u"券種"_s << u"組番"_s << u"払戻金"_s;
    return out;
}

QString headerSignature(const QStringList& header)
{
    QStringList keys;
    for (const QString& h : header)
        keys << headerKey(h);
    return QString::fromLatin1(QCryptographicHash::hash(keys.join(QChar(0x1F)).toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

std::optional<ColumnMap> ColumnMap::of(const std::vector<Entry>& entries, QString* problem)
{
    ColumnMap m;
    m.m_name = u"--map"_s;
    QHash<QString, int> seen; // field key → line
    for (const Entry& e : entries) {
        const QString where = e.line > 0 ? m.m_name + u':' + QString::number(e.line) : e.source.isEmpty() ? e.field : e.source;
        if (!isField(e.field)) {
            *problem = u"%1: %2 は取り込める列の名前ではありません (docs/csv.md の一覧を見てください)"_s.arg(where, e.field);
            return std::nullopt;
        }
        const QString key = fieldKey(e.field);
        if (const auto it = seen.constFind(key); it != seen.constEnd()) {
            *problem = *it > 0 ? u"%1: %2 は %3 行目でも指定しています。一つの項目には一つだけです"_s.arg(where, e.field).arg(*it)
                               : u"%1: %2 はほかの列でも指定しています。一つの項目には一つだけです"_s.arg(where, e.field);
            return std::nullopt;
        }
        seen.insert(key, e.line);
        m.m_entries.push_back(e);
    }
    return m;
}

std::optional<ColumnMap> ColumnMap::parse(const QString& name, const QByteArray& text, QString* problem)
{
    std::vector<Entry> entries;
    const QStringList lines = QString::fromUtf8(text).split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (i == 0 && line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        if (const qsizetype hash = line.indexOf(u'#'); hash >= 0)
            line.truncate(hash);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        Entry e;
        e.line = i + 1;
        if (const qsizetype c = line.indexOf(u":="_s); c >= 0) {
            e.field = line.left(c).trimmed();
            e.value = line.mid(c + 2).trimmed();
        } else if (const qsizetype eq = line.lastIndexOf(u'='); eq >= 0) {
            e.source = line.left(eq).trimmed();
            e.field = line.mid(eq + 1).trimmed();
        }
        if (e.field.isEmpty() || (e.source.isEmpty() && e.value.isEmpty())) {
            *problem = u"%1:%2: 「列の見出し = 項目」か「項目 := 値」と書いてください: \"%3\""_s.arg(name).arg(e.line).arg(lines[i].trimmed());
            return std::nullopt;
        }
        entries.push_back(e);
    }
    auto m = of(entries, problem);
    if (!m) {
        problem->replace(u"--map:"_s, name + u':');
        return std::nullopt;
    }
    m->m_name = name;
    return m;
}

std::optional<ColumnMap> ColumnMap::load(const QString& path, QString* problem)
{
    QByteArray bytes;
    if (!readWhole(path, &bytes, problem))
        return std::nullopt;
    return parse(shownInput(path), bytes, problem);
}

bool ColumnMap::check(const QList<QStringList>& headers, QString* problem) const
{
    for (const Entry& e : m_entries) {
        if (e.constant())
            continue;
        const QString key = headerKey(e.source);
        bool found = false;
        for (const QStringList& h : headers)
            for (const QString& cell : h)
                found = found || headerKey(cell) == key;
        if (!found) {
            *problem = u"%1: 列 %2 はこの指定の後のどのファイルにもありません"_s.arg(where(e), e.source);
            return false;
        }
    }
    return true;
}

void ColumnMap::apply(QStringList* header, QStringList* constants, QStringList* notes) const
{
    QSet<QString> given, mapped;
    for (const Entry& e : m_entries) {
        given.insert(fieldKey(e.field));
        if (!e.constant())
            mapped.insert(headerKey(e.source));
    }
    for (QString& h : *header) {
        const QString key = headerKey(h);
        if (mapped.contains(key)) {
            for (const Entry& e : m_entries)
                if (!e.constant() && headerKey(e.source) == key)
                    h = e.field;
        } else if (isField(h) && given.contains(fieldKey(h))) {
            *notes << u"列 %1 は使いません (%2 は指定のとおりに読みます)"_s.arg(h, fieldKey(h));
            h = QString();
        }
    }
    for (const Entry& e : m_entries) {
        if (e.constant()) {
            *header << e.field;
            *constants << e.value;
        }
    }
}

QByteArray ColumnMap::text() const
{
    QByteArray out = "# TurfScan column map: SOURCE HEADER = FIELD, FIELD := VALUE\n";
    for (const Entry& e : m_entries)
        out += (e.constant() ? QString(e.field + u" := " + e.value) : QString(e.source + u" = " + e.field)).toUtf8() + '\n';
    return out;
}

QString ColumnMap::where(const Entry& e) const { return e.line > 0 ? m_name + u':' + QString::number(e.line) : m_name; }

} // namespace ts::csvin
