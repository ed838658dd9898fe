/*
 * Tests DeviceId: the identity kept in the store under DeviceId::kStoreKey, when a stored value is
 * replaced, the three identity headers in order, and the version text cut at the first blank.
 * Without a store, asking for the identity throws.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include "features/keys/device_id.h"
#include "storage/kv_store.h"

using namespace norv;
using namespace Qt::StringLiterals;

namespace {

// The store key as a QString, for reading and writing the stored identity directly.
const QString kKey = QString::fromLatin1(DeviceId::kStoreKey);

class DeviceIdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        KvStore::setInstance(KvStore::open(dir.filePath(u"norv_store.json"_s), {}));
    }
    void TearDown() override { KvStore::setInstance(nullptr); }

    KvStore& store() { return KvStore::instance(); }

    QTemporaryDir dir;
};

bool isDeviceId(const QString& id)
{
    // A freshly made identity is 16 lowercase hexadecimal characters.
    static const QRegularExpression shape(u"^[0-9a-f]{16}$"_s);
    return shape.match(id).hasMatch();
}

} // namespace

TEST_F(DeviceIdTest, CreatedOnceAndKept)
{
    const QString id = DeviceId::value();
    EXPECT_TRUE(isDeviceId(id)) << id.toStdString();
    EXPECT_EQ(store().getString(kKey), id);
    EXPECT_EQ(DeviceId::value(), id);

    // A reopened store gives the same identity.
    KvStore::setInstance(KvStore::open(dir.filePath(u"norv_store.json"_s), {}));
    EXPECT_EQ(DeviceId::value(), id);
}

TEST_F(DeviceIdTest, StoredValuesShorterThanSixteenAreReplaced)
{
    struct Case {
        QString stored;
        bool kept;
    };
    // Only length decides. 15 characters or an empty value are replaced, and 16 or more are kept
    // even when not hexadecimal.
    const Case cases[] = {
        {u"0123456789abcde"_s, false}, // 15 characters
        {u""_s, false},
        {u"0123456789abcdef"_s, true},
        {u"an identity written by an older version"_s, true},
    };
    for (const auto& c : cases) {
        store().setString(kKey, c.stored);
        const QString id = DeviceId::value();
        if (c.kept) {
            EXPECT_EQ(id, c.stored);
        } else {
            EXPECT_TRUE(isDeviceId(id)) << c.stored.toStdString();
            // The replacement is written back to the store.
            EXPECT_EQ(store().getString(kKey), id);
        }
    }
}

TEST_F(DeviceIdTest, FreshIdentitiesDiffer)
{
    const QString first = DeviceId::value();
    // With the key gone, a new identity is made, and it differs from the first.
    store().remove(kKey);
    EXPECT_NE(DeviceId::value(), first);
}

TEST_F(DeviceIdTest, HeadersInOrder)
{
    const auto headers = DeviceId::headers();
    ASSERT_EQ(headers.size(), 3);
    EXPECT_EQ(headers[0].first, "x-hwid");
    EXPECT_EQ(headers[0].second, DeviceId::value().toUtf8());
    EXPECT_EQ(headers[1], std::pair(QByteArray("x-device-os"), QByteArray("Linux")));
    EXPECT_EQ(headers[2].first, "x-ver-os");
    EXPECT_FALSE(headers[2].second.isEmpty());
    // The OS version is cut at the first blank, so it holds no space.
    EXPECT_FALSE(headers[2].second.contains(' '));
}

TEST(DeviceIdVersion, TextUpToTheFirstBlank)
{
    EXPECT_EQ(DeviceId::versionUpToBlank(u"14.2.1 (Build 23C71)"_s), u"14.2.1"_s);
    // Everything from the first space on is dropped; a text without one is kept whole.
    EXPECT_EQ(DeviceId::versionUpToBlank(u"6.1.0-13-amd64 #1 SMP PREEMPT_DYNAMIC Debian"_s), u"6.1.0-13-amd64"_s);
    EXPECT_EQ(DeviceId::versionUpToBlank(u"6.1.0"_s), u"6.1.0"_s);
}

TEST(DeviceIdWithoutStore, NeedsTheStore)
{
    // With no store instance, value() throws, and the error text is checked exactly.
    KvStore::setInstance(nullptr);
    try {
        DeviceId::value();
        FAIL() << "no store, yet an identity";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "KvStore.init() не вызван");
    }
}
