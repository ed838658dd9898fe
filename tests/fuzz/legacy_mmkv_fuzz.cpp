// The legacy store's files. Input: one byte whose high bit says whether a
// metadata file exists and whose low seven bits times two are its length,
// then the metadata, then the data file.
#include <QSet>

#include "fuzz_support.h"
#include "storage/legacy_mmkv.h"

using namespace fuzzsupport;
using norv::LegacyMmkv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool hasMetadata = data[0] & 0x80;
    const std::size_t metadataSize = std::min<std::size_t>((data[0] & 0x7f) * 2, size - 1);
    const QByteArray input = bytes(data + 1, size - 1);

    const QString dir = scratchDir();
    const QString dataPath = dir + u'/' + QLatin1StringView(LegacyMmkv::kDataFileName);
    writeFile(dataPath, QByteArrayView(input).sliced(hasMetadata ? qsizetype(metadataSize) : 0));
    if (hasMetadata)
        writeFile(dataPath + QStringLiteral(".crc"), QByteArrayView(input).first(qsizetype(metadataSize)));
    else
        QFile::remove(dataPath + QStringLiteral(".crc"));

    const auto entries = LegacyMmkv::read(dir);
    if (!entries)
        return 0;
    QSet<QString> keys;
    for (const auto& [key, value] : *entries) {
        check(!key.isEmpty(), "a legacy key is not empty");
        check(!value.isEmpty(), "a legacy value is not empty");
        check(!keys.contains(key), "legacy keys are unique");
        keys.insert(key);
        (void)LegacyMmkv::decodeString(value);
        (void)LegacyMmkv::decodeBool(value);
    }
    return 0;
}
