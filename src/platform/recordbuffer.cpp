#include "platform/recordbuffer.h"

#include "platform/cp932.h"

#include <algorithm>

namespace ts {

bool RecordBuffer::put(const Field& f, const QString& text, qint64 base)
{
    // Digits and codes, most of what is written, are ASCII: one byte a character.
    const qint64 start = base + f.pos - 1;
    if (text.size() <= f.bytes && start >= 0 && start + f.bytes <= m_bytes.size()) {
        char* out = m_bytes.data() + start;
        qsizetype i = 0;
        for (; i < text.size() && text[i].unicode() < 0x80; ++i)
            out[i] = char(text[i].unicode());
        if (i == text.size()) {
            std::fill(out + i, out + f.bytes, ' ');
            return true;
        }
    }
    QByteArray enc = cp932::encode(text);
    // encode() writes '?' for a character without a form: more of them than the text has.
    bool whole = enc.count('?') == text.count(u'?');
    // Never more characters than the field is read with, nor more bytes than it spans.
    const qsizetype full = enc.size();
    enc.truncate(cp932::byteSpan(enc, f.chars));
    while (enc.size() > f.bytes)
        enc.truncate(cp932::byteSpan(enc, cp932::charCount(enc) - 1));
    whole = whole && enc.size() == full;
    enc.append(QByteArray(f.bytes - enc.size(), ' '));
    putRaw(base + f.pos, enc);
    return whole;
}

void RecordBuffer::putNumber(const Field& f, long long value, qint64 base)
{
    const qint64 start = base + f.pos - 1;
    if (value >= 0 && start >= 0 && start + f.chars <= m_bytes.size()) {
        // Zero-padded, cut to the field's width from the left as rightJustified(…, true) does.
        char* out = m_bytes.data() + start;
        long long v = value;
        for (int i = f.chars - 1; i >= 0; --i) {
            out[i] = char('0' + v % 10);
            v /= 10;
        }
        if (v == 0)
            return;
    }
    QByteArray digits = QByteArray::number(value).rightJustified(f.chars, '0', true);
    putRaw(base + f.pos, digits);
}

void RecordBuffer::putRaw(qint64 pos, QByteArrayView bytes)
{
    const qint64 start = pos - 1;
    Q_ASSERT(start >= 0 && start + bytes.size() <= m_bytes.size());
    if (start < 0 || start + bytes.size() > m_bytes.size())
        return;
    std::copy(bytes.begin(), bytes.end(), m_bytes.data() + start);
}

} // namespace ts
