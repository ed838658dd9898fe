/*
 * Reads, never writes, the settings file earlier versions kept: four little-endian bytes giving
 * the length of what follows, one varint, then records of a length-prefixed key and a
 * length-prefixed value. An optional metadata file beside it can shorten that length and add a
 * four-byte suffix to every value. parse() replays the records through OrderedEntries, so a
 * repeated key takes the last value and an empty value deletes it. Reader throws std::range_error
 * at the first record that runs past the end, and parse keeps what came before it.
 */
#include "legacy_mmkv.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace norv {
namespace {

constexpr qsizetype kVersionOffset = 4;
constexpr qsizetype kActualSizeOffset = 28;
constexpr qsizetype kFlagsOffset = 104;
constexpr quint64 kExpiryFlag = 1;
constexpr qsizetype kExpirySuffix = 4;

// No bounds check: callers first make sure offset plus four bytes exist, as the size tests in
// parse() do.
quint32 u32At(QByteArrayView bytes, qsizetype offset)
{
    return qFromLittleEndian<quint32>(bytes.data() + offset);
}

// None for a missing, unopenable or half-read file; an existing empty file gives an empty array.
std::optional<QByteArray> readWhole(const QString& path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return content;
}

// Insertion-ordered map with deletion; deleted slots are dropped at the end.
class OrderedEntries {
public:
    void set(const QString& key, QByteArrayView value)
    {
        if (const auto it = m_index.constFind(key); it != m_index.cend()) {
            m_slots[*it]->second = value.toByteArray();
            return;
        }
        m_index.insert(key, qsizetype(m_slots.size()));
        m_slots.emplace_back(std::in_place, key, value.toByteArray());
    }

    // Emptying the slot keeps every other index valid, and dropping the key from the index makes a
    // later set() append it at the end.
    void remove(const QString& key)
    {
        if (const auto it = m_index.constFind(key); it != m_index.cend()) {
            m_slots[*it].reset();
            m_index.erase(it);
        }
    }

    // Moves the live pairs out in slot order, so it is meant to be called once.
    LegacyMmkv::Entries take()
    {
        LegacyMmkv::Entries entries;
        entries.reserve(m_index.size());
        for (auto& slot : m_slots) {
            if (slot)
                entries.push_back(std::move(*slot));
        }
        return entries;
    }

private:
    std::vector<std::optional<std::pair<QString, QByteArray>>> m_slots;
    QHash<QString, qsizetype> m_index;
};

} // namespace

LegacyMmkv::Reader::Reader(QByteArrayView bytes, qsizetype position, qsizetype end)
    : m_bytes(bytes), m_position(position), m_end(std::min(end, bytes.size()))
{
}

// Seven bits per byte, low group first, high bit set while more bytes follow: 0xAC 0x02 gives 44 +
// (2 << 7) = 300.
qint64 LegacyMmkv::Reader::varint()
{
    quint64 result = 0;
    for (int shift = 0;; shift += 7) {
        if (shift > 63 || m_position >= m_end)
            throw std::range_error("varint");
        const auto byte = quint8(m_bytes[m_position++]);
        result |= quint64(byte & 0x7f) << shift;
        if (byte < 0x80)
            return qint64(result);
    }
}

QByteArrayView LegacyMmkv::Reader::bytes()
{
    const qint64 length = varint();
    // A length whose varint came out negative, or one longer than what remains before end, throws
    // instead of slicing.
    if (length < 0 || length > m_end - m_position)
        throw std::range_error("length");
    const QByteArrayView slice = m_bytes.sliced(m_position, length);
    m_position += length;
    return slice;
}

std::optional<LegacyMmkv::Entries> LegacyMmkv::read(const QString& directory)
{
    const QString dataPath = directory + u'/' + QLatin1StringView(kDataFileName);
    const std::optional<QByteArray> data = readWhole(dataPath);
    if (!data || data->size() < 4)
        return std::nullopt;
    const std::optional<QByteArray> metadata = readWhole(dataPath + u".crc"_s);
    if (metadata)
        return parse(*data, QByteArrayView(*metadata));
    return parse(*data, std::nullopt);
}

LegacyMmkv::Entries LegacyMmkv::parse(QByteArrayView data, std::optional<QByteArrayView> metadata)
{
    if (data.size() < 4)
        return {};
    const qint64 fileLength = data.size();
    qint64 size = u32At(data, 0);
    bool expiry = false;
    if (metadata) {
        const quint32 version = metadata->size() >= 8 ? u32At(*metadata, kVersionOffset) : 0;
        // The metadata size wins only when it fits the file: in a 100-byte file, 96 is taken and
        // 97 ignored.
        if (version >= 3 && metadata->size() >= 32) {
            const qint64 actualSize = u32At(*metadata, kActualSizeOffset);
            if (actualSize + 4 <= fileLength)
                size = actualSize;
        }
        if (version >= 4 && metadata->size() >= 112)
            expiry = (qFromLittleEndian<quint64>(metadata->data() + kFlagsOffset) & kExpiryFlag) != 0;
    }
    // A header of 200 in a 100-byte file becomes 96, so the reader covers bytes 4 to 100.
    if (size + 4 > fileLength)
        size = fileLength - 4;

    OrderedEntries result;
    Reader reader(data, 4, size + 4);
    try {
        // A leading varint precedes the records and is read only to skip it.
        reader.varint();
        while (reader.position() < reader.end()) {
            const QString key = QString::fromUtf8(reader.bytes());
            QByteArrayView value = reader.bytes();
            // Both halves are read before this check, so the cursor moves past the skipped record.
            if (key.isEmpty())
                continue;
            if (expiry && value.size() >= kExpirySuffix)
                value.chop(kExpirySuffix);
            if (value.isEmpty())
                result.remove(key);
            else
                result.set(key, value);
        }
    } catch (const std::range_error&) {
        // A damaged or truncated record: keep what was read before it.
    }
    return result.take();
}

std::optional<QString> LegacyMmkv::decodeString(QByteArrayView value)
{
    try {
        Reader reader(value, 0, value.size());
        const QByteArrayView bytes = reader.bytes();
        // A leading byte-order mark is kept as U+FEFF, not skipped, and bytes past the declared
        // length are ignored.
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        QString text = decoder.decode(bytes);
        if (decoder.hasError())
            return std::nullopt;
        return text;
    } catch (const std::range_error&) {
        return std::nullopt;
    }
}

std::optional<bool> LegacyMmkv::decodeBool(QByteArrayView value)
{
    try {
        Reader reader(value, 0, value.size());
        return reader.varint() != 0;
    } catch (const std::range_error&) {
        return std::nullopt;
    }
}

} // namespace norv
