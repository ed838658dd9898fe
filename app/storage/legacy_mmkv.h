#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace norv {

// Read-only reader of the MMKV file that earlier versions kept their settings
// in. Tolerant: a damaged record ends the reading quietly, keeping what came
// before it. The legacy files are never modified.
class LegacyMmkv {
public:
    static constexpr auto kDataFileName = "mmkv.default";

    // Key → raw value bytes, in insertion order: a key set again keeps its
    // place; a key deleted and set again moves to the end.
    using Entries = std::vector<std::pair<QString, QByteArray>>;

    // The entries of the store in `directory`, or none when it holds no
    // usable data file. Never throws.
    static std::optional<Entries> read(const QString& directory);
    // Same, over the bytes of a data file and its optional metadata file.
    static Entries parse(QByteArrayView data, std::optional<QByteArrayView> metadata);

    // A varint length and that many bytes of strict UTF-8.
    static std::optional<QString> decodeString(QByteArrayView value);
    // One varint: 0 is false, anything else true.
    static std::optional<bool> decodeBool(QByteArrayView value);

    // Cursor over [position, end) of a buffer; throws std::range_error
    // ("varint" or "length") on data that runs past `end`.
    class Reader {
    public:
        Reader(QByteArrayView bytes, qsizetype position, qsizetype end);

        qint64 varint();
        QByteArrayView bytes();
        qsizetype position() const { return m_position; }
        qsizetype end() const { return m_end; }

    private:
        QByteArrayView m_bytes;
        qsizetype m_position;
        qsizetype m_end;
    };
};

} // namespace norv
