#pragma once

// Builds byte images of legacy MMKV files for the storage tests.

#include <optional>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QtEndian>

namespace mmkvimage {

inline QByteArray varint(quint64 value)
{
    QByteArray out;
    do {
        const auto low = char(value & 0x7f);
        value >>= 7;
        out.append(value ? char(low | 0x80) : low);
    } while (value);
    return out;
}

inline QByteArray slice(const QByteArray& bytes)
{
    return varint(quint64(bytes.size())) + bytes;
}

inline QByteArray record(const QByteArray& key, const QByteArray& value)
{
    return slice(key) + slice(value);
}

// A text value as the legacy store encodes it.
inline QByteArray text(const QString& value)
{
    return slice(value.toUtf8());
}

inline QByteArray le32(quint32 value)
{
    QByteArray out(4, '\0');
    qToLittleEndian(value, out.data());
    return out;
}

// The data file: header size, one leading varint, then the records. The
// header size counts the leading varint and the records unless given.
inline QByteArray dataFile(const QByteArray& records, std::optional<quint32> headerSize = std::nullopt)
{
    const QByteArray data = varint(7) + records;
    return le32(headerSize.value_or(quint32(data.size()))) + data;
}

// The metadata file: version at 4, actual size at 28, flags at 104.
inline QByteArray metaFile(quint32 version, quint32 actualSize, quint64 flags, int length = 112)
{
    QByteArray out(std::max(length, 112), '\0');
    qToLittleEndian(version, out.data() + 4);
    qToLittleEndian(actualSize, out.data() + 28);
    qToLittleEndian(flags, out.data() + 104);
    out.truncate(length);
    return out;
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Writes a legacy store into `directory`.
inline void writeStore(const QString& directory, const QByteArray& data, std::optional<QByteArray> meta = {})
{
    writeFile(directory + QStringLiteral("/mmkv.default"), data);
    if (meta)
        writeFile(directory + QStringLiteral("/mmkv.default.crc"), *meta);
}

} // namespace mmkvimage
