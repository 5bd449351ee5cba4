#pragma once
// Archives made from a list of members, for the targets that unpack archives. A compressed
// member's checksum keeps the fuzzer from its names and contents; an input of parts
// (name | contents | name | contents ...) is made into a stored archive with sound checksums.
#include "fuzzsupport.h"

#include <QByteArray>

#include <vector>

namespace ts::fuzz {

struct Member {
    QByteArray name, bytes;
    static constexpr int MaxName = 200; // a level-0 header holds a name of up to 221 bytes
    // The name as the archive reader gives it back: up to a NUL byte in it.
    QByteArray readName() const { return QByteArray(name.left(MaxName).constData()); }
};

// The members of an input of parts; the first seven pairs with a name are taken.
inline std::vector<Member> members(const uint8_t* data, size_t size)
{
    const std::vector<QByteArrayView> parts = split(data, size, 16);
    std::vector<Member> out;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
        if (!parts[i].isEmpty())
            out.push_back({parts[i].toByteArray(), parts[i + 1].toByteArray()});
    return out;
}

inline quint16 crc16(QByteArrayView bytes)
{
    quint16 crc = 0;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

inline void putLE(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// Level-0 headers, method -lh0- (stored), and the closing zero byte.
inline QByteArray storedArchive(const std::vector<Member>& members)
{
    QByteArray out;
    for (const Member& m : members) {
        const QByteArray name = m.name.left(Member::MaxName);
        QByteArray h("-lh0-");
        putLE(h, quint32(m.bytes.size()), 4); // packed
        putLE(h, quint32(m.bytes.size()), 4); // original
        putLE(h, 0x21456000, 4);              // DOS date and time of 1996-10-05 12:00
        h.append(char(0x20));                 // archive attribute
        h.append(char(0));                    // header level
        h.append(char(name.size()));
        h.append(name);
        putLE(h, crc16(m.bytes), 2);
        quint8 sum = 0;
        for (char c : h)
            sum = quint8(sum + quint8(c));
        out.append(char(h.size()));
        out.append(char(sum));
        out.append(h);
        out.append(m.bytes);
    }
    out.append(char(0));
    return out;
}

} // namespace ts::fuzz
