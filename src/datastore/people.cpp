#include "datastore/people.h"

#include "platform/cp932.h"

using namespace Qt::StringLiterals;

namespace ts::people {

qint64 recordCount(const RecordFile& f, const Layout& l) { return f.size() / l.recordSize; }

std::optional<qint64> find(const RecordFile& f, const Layout& l, const QByteArray& code)
{
    std::optional<qint64> found;
    const qint64 n = recordCount(f, l);
    for (qint64 i = 0; i < n; ++i) {
        const qint64 base = i * l.recordSize;
        if (f.bytes(base + l.code.pos, l.code.bytes) == code)
            found = base; // the scan goes on: with duplicate codes the last record wins
    }
    return found;
}

bool isKnownKind(const QString& kind) { return kind == u"0" || kind == u"1" || kind == u"2" || kind == u"3"; }

bool inOnePiece(const RecordFile& f, const Layout& l, qint64 r)
{
    const QString kind = f.text(l.kind, r);
    return (kind != u"1" && kind != u"2") || f.text(l.givenName, r).trimmed().isEmpty();
}

namespace {
QString boardName(const RecordFile& f, const Layout& l, qint64 r)
{
    if (!inOnePiece(f, l, r))
        return f.text(r + l.name.pos, 3) + f.text(r + l.givenName.pos, 2);
    return f.text(r + l.name.pos, 5);
}

QString notFound() { return u"－－－－－"_s; }
} // namespace

QString boardJockeyName(const RecordFile& jockeys, const QByteArray& code)
{
    const auto r = find(jockeys, Jockey, code);
    if (!r)
        return notFound();
    if (!isKnownKind(jockeys.text(Jockey.kind, *r)))
        return notFound();
    return boardName(jockeys, Jockey, *r);
}

BoardTrainer boardTrainer(const RecordFile& trainers, const QByteArray& code)
{
    const auto r = find(trainers, Trainer, code);
    if (!r)
        return {notFound(), u"－"_s};
    const QString kind = trainers.text(Trainer.kind, *r);
    if (kind == u"1") return {boardName(trainers, Trainer, *r), u"東"_s};
    if (kind == u"2") return {boardName(trainers, Trainer, *r), u"西"_s};
    if (kind == u"3") return {boardName(trainers, Trainer, *r), u"招"_s};
    if (kind == u"0") return {boardName(trainers, Trainer, *r), u"－"_s};
    return {u"      "_s, u"－"_s};
}

QString fullName(const RecordFile& f, const Layout& l, qint64 r)
{
    if (!inOnePiece(f, l, r))
        return f.text(r + l.name.pos, 3) + u"　"_s + f.text(r + l.givenName.pos, 3);
    return f.text(l.name, r);
}

StoredName storedName(const RecordFile& f, const Layout& l, qint64 r)
{
    const QString kind = f.text(l.kind, r);
    if (!inOnePiece(f, l, r))
        return {cp932::decode(f.bytes(r + l.name.pos, l.name.bytes)), f.text(l.givenName, r), kind};
    return {f.text(l.name, r), {}, kind};
}

} // namespace ts::people
