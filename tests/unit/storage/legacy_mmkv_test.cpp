/*
 * Tests LegacyMmkv, the reader for legacy MMKV stores. parse turns a data image and an optional
 * metadata image into ordered key/value entries. Reader pulls varints and length-prefixed slices
 * within a bounded range, decodeString and decodeBool interpret raw values, and read loads a
 * directory's mmkv.default. Images come from the mmkvimage builders, where each record is a
 * length-prefixed key followed by a length-prefixed value. That lets truncations, bad lengths and
 * metadata fields be placed exactly.
 */
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "mmkv_image.h"
#include "storage/legacy_mmkv.h"

using namespace Qt::StringLiterals;
using norv::LegacyMmkv;
using namespace mmkvimage;

namespace {

using Entries = LegacyMmkv::Entries;

// a1 is 5 bytes: 01 'a', then 02 01 '1', since the text value is itself a slice wrapped in the
// record's slice.
QByteArray a1()
{
    return record("a", text(u"1"_s));
}
QByteArray b2()
{
    return record("b", text(u"2"_s));
}

// Builds the expected entries in the given order, with keys decoded from UTF-8.
Entries entries(std::initializer_list<std::pair<const char*, QByteArray>> list)
{
    Entries out;
    for (const auto& [key, value] : list)
        out.emplace_back(QString::fromUtf8(key), value);
    return out;
}

// One parse input: the data image, an optional metadata image (none is passed when it is empty),
// and the entries expected in order.
struct ParseCase {
    const char* name;
    QByteArray data;
    std::optional<QByteArray> meta;
    Entries expected;
};

// Finds the fixture directory relative to this source file through __FILE__, so the working
// directory does not matter.
QString fixtureDirectory(const char* name)
{
    return QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + u"/../../data/legacy_mmkv/"_s
           + QString::fromUtf8(name);
}

} // namespace

TEST(LegacyMmkv, ParsesRecordImages)
{
    const QByteArray a1b2 = a1() + b2();
    const QByteArray sevenBytes("abcdefg");
    const QByteArray threeBytes("xyz");
    // The leading varint and the first record; the second starts after it.
    const quint32 firstRecordOnly = quint32(1 + a1().size());
    // Metadata whose actual size covers the whole data file.
    const auto metaFor = [](const QByteArray& data, quint32 version, quint64 flags, int length = 112) {
        // Subtracting 4 leaves out the 32-bit header size, so the actual size covers the leading
        // varint and every record.
        return metaFile(version, quint32(data.size() - 4), flags, length);
    };
    // For deleting, the 8-byte "abcdefgh" loses 4 bytes to become "abcd", then the later 4-byte
    // "1234" becomes empty and deletes k, so nothing remains.
    const QByteArray expiring = dataFile(record("s", threeBytes) + record("l", sevenBytes));
    const QByteArray deleting = dataFile(record("k", "abcdefgh") + record("k", "1234"));
    const QByteArray seven = dataFile(record("l", sevenBytes));

    // firstRecordOnly is 6: one byte for the leading varint plus a1's 5. With an end of 8, b's key
    // slice fits but its value length would start at the end, so that varint throws and b is
    // dropped.
    const std::vector<ParseCase> cases{
        {"records in file order", dataFile(a1b2), {}, entries({{"a", text(u"1"_s)}, {"b", text(u"2"_s)}})},
        {"a later record keeps the key's place",
         dataFile(a1b2 + record("a", text(u"3"_s))),
         {},
         entries({{"a", text(u"3"_s)}, {"b", text(u"2"_s)}})},
        {"an empty value deletes the key", dataFile(a1b2 + record("a", "")), {}, entries({{"b", text(u"2"_s)}})},
        {"a key deleted and set again moves to the end",
         dataFile(a1b2 + record("a", "") + record("a", text(u"4"_s))),
         {},
         entries({{"b", text(u"2"_s)}, {"a", text(u"4"_s)}})},
        {"an empty key is skipped", dataFile(record("", text(u"x"_s)) + a1()), {}, entries({{"a", text(u"1"_s)}})},
        {"a truncated last record is ignored", dataFile(a1() + b2().chopped(1)), {}, entries({{"a", text(u"1"_s)}})},
        {"a header size past the file is cut to the file",
         dataFile(a1b2, 100000),
         {},
         entries({{"a", text(u"1"_s)}, {"b", text(u"2"_s)}})},
        {"a header size ends the data early", dataFile(a1b2, firstRecordOnly), {}, entries({{"a", text(u"1"_s)}})},
        // The bytes of "b" are in the file but past the cursor's end.
        {"a varint never reads past the cursor's end",
         dataFile(a1b2, firstRecordOnly + 2),
         {},
         entries({{"a", text(u"1"_s)}})},
        {"a length past the end stops the reading",
         dataFile(a1() + varint(1) + "b" + varint(50) + "zz"),
         {},
         entries({{"a", text(u"1"_s)}})},
        {"a varint longer than ten bytes stops the reading",
         dataFile(a1() + QByteArray(10, '\x80') + '\x01'),
         {},
         entries({{"a", text(u"1"_s)}})},
        {"a ten-byte length is read and rejected as negative",
         dataFile(a1() + QByteArray(9, '\xff') + '\x01' + "b"),
         {},
         entries({{"a", text(u"1"_s)}})},
        {"expiry: a 3-byte value stays whole, a 7-byte value loses 4 bytes", expiring, metaFor(expiring, 4, 1),
         entries({{"s", threeBytes}, {"l", "abc"}})},
        {"expiry: a 4-byte value becomes empty and deletes the key", deleting, metaFor(deleting, 4, 1), {}},
        {"expiry needs version 4", seven, metaFor(seven, 3, 1), entries({{"l", sevenBytes}})},
        {"expiry needs a 112-byte metadata file", seven, metaFor(seven, 4, 1, 111), entries({{"l", sevenBytes}})},
        {"the actual size of version 3 ends the data", dataFile(a1b2), metaFile(3, firstRecordOnly, 0),
         entries({{"a", text(u"1"_s)}})},
        {"an actual size past the file is ignored", dataFile(a1b2), metaFile(3, 100000, 0),
         entries({{"a", text(u"1"_s)}, {"b", text(u"2"_s)}})},
        {"version 2 ignores the actual size", dataFile(a1b2), metaFile(2, firstRecordOnly, 0),
         entries({{"a", text(u"1"_s)}, {"b", text(u"2"_s)}})},
        {"a metadata file under 32 bytes ignores the actual size", dataFile(a1b2), metaFile(3, firstRecordOnly, 0, 31),
         entries({{"a", text(u"1"_s)}, {"b", text(u"2"_s)}})},
        {"a metadata file under 8 bytes counts as version 0", dataFile(a1b2), QByteArray("\0\0\0\0\4\0\0", 7),
         entries({{"a", text(u"1"_s)}, {"b", text(u"2"_s)}})},
        {"a key with malformed UTF-8 is decoded leniently",
         dataFile(record("k\xff", "v")),
         {},
         entries({{"k\xef\xbf\xbd", "v"}})},
        {"header size 0 reads nothing", dataFile(a1b2, 0), {}, {}},
    };
    for (const auto& c : cases) {
        // Turns the stored metadata into the optional view parse takes; a case without metadata
        // passes nullopt.
        const std::optional<QByteArrayView> meta = c.meta ? std::optional<QByteArrayView>(*c.meta) : std::nullopt;
        EXPECT_EQ(LegacyMmkv::parse(c.data, meta), c.expected) << c.name;
    }
}

// Varints are little-endian base 128: "\xac\x02" is 0x2c + 2 × 128 = 300. The tenth byte is
// shifted by 63, so its low bit lands in the sign bit. Needing an eleventh byte, a trailing
// continuation bit or an empty input each throws range_error("varint").
TEST(LegacyMmkv, ReaderVarintsAndSlices)
{
    struct VarintCase {
        QByteArray bytes;
        std::optional<qint64> value; // none: throws "varint"
    };
    const std::vector<VarintCase> cases{
        {QByteArray(1, '\0'), 0},
        {"\x7f", 127},
        {"\x80\x01", 128},
        {"\xac\x02", 300},
        {QByteArray(9, '\xff') + '\x01', -1}, // shift 63: all 64 bits set
        {QByteArray(9, '\x80') + '\x7f', qint64(quint64(1) << 63)},
        {QByteArray(10, '\x80') + '\x00', std::nullopt}, // an eleventh byte would be needed
        {"\x80", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        LegacyMmkv::Reader reader(c.bytes, 0, c.bytes.size());
        if (c.value) {
            EXPECT_EQ(reader.varint(), *c.value) << c.bytes.toHex().constData();
        } else {
            try {
                reader.varint();
                ADD_FAILURE() << "no error for " << c.bytes.toHex().constData();
            } catch (const std::range_error& e) {
                EXPECT_STREQ(e.what(), "varint");
            }
        }
    }

    // The length -1 decodes as a varint, but bytes() must reject it with range_error("length")
    // instead of reading.
    const QByteArray negative = QByteArray(9, '\xff') + '\x01' + "abc";
    LegacyMmkv::Reader negativeLength(negative, 0, negative.size());
    // The inner catch checks the message and rethrows, so EXPECT_THROW still sees the exception
    // type.
    EXPECT_THROW(
        {
            try {
                negativeLength.bytes();
            } catch (const std::range_error& e) {
                EXPECT_STREQ(e.what(), "length");
                throw;
            }
        },
        std::range_error);

    // Reading two slices in a row must leave the cursor exactly at end.
    const QByteArray twoSlices = slice("ab") + slice("cde");
    LegacyMmkv::Reader reader(twoSlices, 0, twoSlices.size());
    EXPECT_EQ(reader.bytes(), "ab");
    EXPECT_EQ(reader.bytes(), "cde");
    EXPECT_EQ(reader.position(), reader.end());
}

TEST(LegacyMmkv, DecodesValues)
{
    // decodeString reads one slice and ignores bytes after it. It rejects invalid UTF-8, a length
    // past the data and an empty input, and it keeps a leading BOM.
    const std::vector<std::pair<QByteArray, std::optional<QString>>> strings{
        {text(u"héllo · привет 🙂"_s), u"héllo · привет 🙂"_s},
        {slice(""), u""_s},
        {slice("abc") + "trailing", u"abc"_s},
        {slice("\xef\xbb\xbfx"), u"\ufeffx"_s}, // a leading BOM is part of the text
        {slice("\xff"), std::nullopt},
        {slice("\xc0\xaf"), std::nullopt},     // overlong
        {slice("\xed\xa0\x80"), std::nullopt}, // encoded surrogate
        {slice("\xe2\x82"), std::nullopt},     // cut inside a character
        {varint(5) + "ab", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [bytes, expected] : strings)
        EXPECT_EQ(LegacyMmkv::decodeString(bytes), expected) << bytes.toHex().constData();

    // Any nonzero varint is true; only a missing or unfinished varint gives nullopt.
    const std::vector<std::pair<QByteArray, std::optional<bool>>> booleans{
        {varint(0), false},  {varint(1), true},  {varint(2), true},
        {varint(300), true}, {"", std::nullopt}, {"\x80", std::nullopt},
    };
    for (const auto& [bytes, expected] : booleans)
        EXPECT_EQ(LegacyMmkv::decodeBool(bytes), expected) << bytes.toHex().constData();
}

TEST(LegacyMmkv, ReadsDirectories)
{
    // read gives nullopt for a missing directory, a data file under 4 bytes, or an mmkv.default
    // that is a directory, and an empty list for header size 0.
    QTemporaryDir dir;
    const QString path = dir.path();
    EXPECT_EQ(LegacyMmkv::read(path + u"/missing"_s), std::nullopt);

    writeStore(path + u"/short"_s, "\0\0\0"_ba);
    EXPECT_EQ(LegacyMmkv::read(path + u"/short"_s), std::nullopt);

    writeStore(path + u"/empty"_s, le32(0));
    EXPECT_EQ(LegacyMmkv::read(path + u"/empty"_s), Entries{});

    QDir(path).mkpath(u"unreadable/mmkv.default"_s); // a directory where the file should be
    EXPECT_EQ(LegacyMmkv::read(path + u"/unreadable"_s), std::nullopt);

    // Hand-made files of a version-4 store whose values carry expiry suffixes.
    const auto fixture = LegacyMmkv::read(fixtureDirectory("v4_expiry"));
    // The fixture's values must come back with their expiry suffixes already stripped, decoding as
    // plain text and a varint.
    ASSERT_TRUE(fixture.has_value());
    ASSERT_EQ(fixture->size(), 3u);
    EXPECT_EQ((*fixture)[0].first, u"saved_profiles"_s);
    EXPECT_EQ(LegacyMmkv::decodeString((*fixture)[0].second), u"[]"_s);
    EXPECT_EQ((*fixture)[1].first, u"auto_select"_s);
    EXPECT_EQ(LegacyMmkv::decodeBool((*fixture)[1].second), true);
    EXPECT_EQ((*fixture)[2].first, u"app_language"_s);
    EXPECT_EQ(LegacyMmkv::decodeString((*fixture)[2].second), u"en"_s);
}
