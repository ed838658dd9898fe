/*
 * Exercises KvStore, the JSON file of string and boolean values. The tests cover opening a new,
 * existing, damaged or read-only store, migrating from the first legacy MMKV directory found,
 * setters that write only on change, batches, failed writes and copies kept aside. Each test gets
 * its own temporary directory and a store path under a support subdirectory that does not exist
 * yet. SetUp clears the shared log buffer so logLines shows only that test's messages. Results are
 * read back from disk, so file bytes, permission bits and neighbouring files are checked, not just
 * memory. Legacy stores are built byte by byte with the mmkvimage helpers.
 */
#include <functional>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "mmkv_image.h"
#include "storage/kv_store.h"
#include "test_support.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;
using norv::KvStore;
using namespace mmkvimage;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one instead of failing on its own.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Goes through writeFile, which creates the parent directories and stops the whole run with qFatal
// on a failed or short write.
void writeText(const QString& path, const QByteArray& content)
{
    writeFile(path, content);
}

// Keeps only the message text of each buffered entry, in order.
QStringList logLines()
{
    QStringList lines;
    for (const auto& entry : norv::vpnLogBuffer().entries())
        lines << entry.message;
    return lines;
}

// Masks with 07777 to keep the permission bits alone; a failed stat returns 0, which never matches
// 0600 or 0700.
mode_t modeOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// Every file beside the store but the store itself.
QStringList besideTheStore(const QString& file)
{
    // Hidden is listed as well, so dot-files left behind by a write are counted too.
    const QFileInfo info(file);
    QStringList names = QDir(info.absolutePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    names.removeAll(info.fileName());
    return names;
}

// Fixture giving each test a private temporary directory; file points to support/norv_store.json,
// whose parent does not exist until the store creates it.
class KvStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every path below depends on this directory, so the test stops here if it could not be
        // made.
        ASSERT_TRUE(dir.isValid());
        norv::vpnLogBuffer().clear();
        file = dir.path() + u"/support/norv_store.json"_s;
    }

    // Opens with only the path and legacy directories; the read-only test passes an Access
    // argument explicitly instead.
    std::unique_ptr<KvStore> openStore(const QStringList& legacy = {}) { return KvStore::open(file, legacy); }

    QTemporaryDir dir;
    QString file;
};

} // namespace

// The only legacy path given does not exist, so nothing is migrated, nothing is logged and an
// empty object is written.
TEST_F(KvStoreTest, FirstStartWritesAnEmptyPrivateStore)
{
    auto store = openStore({dir.path() + u"/nothing/mmkv"_s});
    EXPECT_EQ(readAll(file), "{}");
    EXPECT_TRUE(logLines().isEmpty());
    EXPECT_TRUE(besideTheStore(file).isEmpty());
    // The store holds access keys: owner-only file, and the directory it made.
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(dir.path() + u"/support"_s), 0700u);
}

// The legacy directories are tried in order and only the first that exists is read: absent is
// skipped, support is migrated, and documents is never read, so update_dismissed does not appear.
TEST_F(KvStoreTest, MigratesTheFirstLegacyStoreOnly)
{
    const QString support = dir.path() + u"/support/mmkv"_s;
    const QString documents = dir.path() + u"/documents/mmkv"_s;
    // saved_profiles occurs twice, so its later "[]" is kept at the first position; broken_text is
    // not UTF-8 and is dropped; auto_select's varint 1 becomes JSON true. That leaves the 3 keys
    // the log line counts.
    writeStore(support,
               dataFile(record("saved_profiles", text(u"[{\"id\":\"x\"}]"_s)) + record("auto_select", varint(1))
                        + record("broken_text", slice("\xff")) // not UTF-8: skipped
                        + record("app_language", text(u"ru"_s)) + record("saved_profiles", text(u"[]"_s))));
    writeStore(documents, dataFile(record("update_dismissed", text(u"9"_s))));

    auto store = openStore({dir.path() + u"/absent/mmkv"_s, support, documents});
    EXPECT_EQ(readAll(file), R"({"saved_profiles":"[]","auto_select":true,"app_language":"ru"})");
    EXPECT_EQ(store->keys(), (QStringList{u"saved_profiles"_s, u"auto_select"_s, u"app_language"_s}));
    EXPECT_TRUE(store->getBool(u"auto_select"_s));
    EXPECT_EQ(logLines(), QStringList{u"ℹ Данные перенесены из MMKV: 3 ключей"_s});
}

// A store with header size 0 holds no records but still counts as found, so the second directory's
// app_language is never read and the log reports 0 keys.
TEST_F(KvStoreTest, AnEmptyLegacyStoreStillEndsTheSearch)
{
    const QString first = dir.path() + u"/a/mmkv"_s;
    const QString second = dir.path() + u"/b/mmkv"_s;
    writeStore(first, le32(0));
    writeStore(second, dataFile(record("app_language", text(u"en"_s))));

    auto store = openStore({first, second});
    EXPECT_EQ(readAll(file), "{}");
    EXPECT_EQ(logLines(), QStringList{u"ℹ Данные перенесены из MMKV: 0 ключей"_s});
}

TEST_F(KvStoreTest, UndecodableLegacyValuesAreSkipped)
{
    const QString legacy = dir.path() + u"/a/mmkv"_s;
    // auto_select holds a lone 0x80, an unfinished varint, and app_language a slice whose single
    // byte starts a two-byte UTF-8 character; neither decodes, which leaves one key.
    writeStore(legacy, dataFile(record("auto_select", "\x80") + record("app_language", slice("\xc3"))
                                + record("update_dismissed", text(u"7"_s))));
    auto store = openStore({legacy});
    EXPECT_EQ(readAll(file), R"({"update_dismissed":"7"})");
    EXPECT_EQ(logLines(), QStringList{u"ℹ Данные перенесены из MMKV: 1 ключей"_s});
}

// A valid file loads only its string and boolean members, and dropping the other members does not
// count as damage.
TEST_F(KvStoreTest, OpensExistingFiles)
{
    struct Case {
        const char* name;
        QByteArray content;
        QStringList keys;
    };
    const std::vector<Case> cases{
        {"strings and booleans survive, other members are dropped",
         R"({"a":"x","n":1,"b":false,"z":null,"arr":[1],"obj":{"k":"v"},"c":"y"})",
         {u"a"_s, u"b"_s, u"c"_s}},
        {"a repeated member keeps its first place and last value", R"({"a":"1","b":"2","a":"3"})", {u"a"_s, u"b"_s}},
        {"an empty object", "{}", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeText(file, c.content);
        auto store = openStore();
        EXPECT_EQ(store->keys(), c.keys);
        EXPECT_TRUE(store->damage().isEmpty());
        EXPECT_EQ(readAll(file), c.content); // opening writes nothing
        EXPECT_TRUE(besideTheStore(file).isEmpty());
    }
    // The value check for the duplicate case: the later "3" wins while the key keeps the position
    // where "a" first appeared.
    writeText(file, R"({"a":"1","b":"2","a":"3"})");
    EXPECT_EQ(openStore()->getString(u"a"_s), u"3"_s);
}

// Whatever is damaged costs only what cannot be read: the rest loads and is
// written back, the damaged file is kept beside the store under the next
// free number, and the damage is told without quoting stored text.
TEST_F(KvStoreTest, ADamagedStoreKeepsWhatReadsAndSetsTheFileAside)
{
    const QByteArray good = R"({"a":"x","secret":"trojan-pass","b":true})";
    struct Case {
        const char* name;
        QByteArray content;
        QByteArray kept; // what the store holds afterwards
    };
    // good is 41 bytes. left(24) stops inside the secret value, so only a survives; left(32) ends
    // on the comma after it, so secret is complete and kept.
    const std::vector<Case> cases{
        {"truncated inside a value", good.left(24), R"({"a":"x"})"},
        {"truncated after a member", good.left(32), R"({"a":"x","secret":"trojan-pass"})"},
        {"empty", "", "{}"},
        {"an array", "[1,2]", "{}"},
        {"a JSON string", R"("text")", "{}"},
        {"one bad byte in one value", "{\"a\":\"x\",\"secret\":\"tro\xffjan-pass\",\"b\":true}",
         R"({"a":"x","b":true})"},
        {"one bad byte in a key", "{\"a\":\"x\",\"se\xff\":\"trojan-pass\",\"b\":true}", R"({"a":"x","b":true})"},
        {"a broken number", R"({"a":"x","n":1x,"b":true})", R"({"a":"x","b":true})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh support directory holding .broken and .broken.1, so the
        // damaged file must go to .broken.2 and both older copies must stay unchanged.
        QDir(dir.path() + u"/support"_s).removeRecursively();
        QDir().mkpath(dir.path() + u"/support"_s);
        writeText(file + u".broken"_s, "an older copy");
        writeText(file + u".broken.1"_s, "an older numbered copy");
        writeText(file, c.content);
        // Cleared after the setup writes, so exactly one log line, about this case's damage, is
        // expected.
        norv::vpnLogBuffer().clear();

        auto store = openStore();
        EXPECT_EQ(readAll(file), c.kept);
        EXPECT_EQ(readAll(file + u".broken.2"_s), c.content);
        EXPECT_EQ(readAll(file + u".broken"_s), "an older copy");
        EXPECT_EQ(readAll(file + u".broken.1"_s), "an older numbered copy");
        ASSERT_EQ(store->damage().size(), 1);
        EXPECT_EQ(store->damage().first().keptAt, file + u".broken.2"_s);
        ASSERT_EQ(logLines().size(), 1);
        EXPECT_TRUE(logLines().first().contains(file + u".broken.2"_s));
        // The log line names where the copy was kept but must not contain any stored value.
        EXPECT_FALSE(logLines().first().contains(u"trojan"_s)) << logLines().first().toStdString();
    }

    // A directory where the file should be goes aside as it is.
    QFile::remove(file);
    // .broken.2 remains from the last case, so the directory is moved to .broken.3, and a new
    // empty store takes its place.
    QDir().mkpath(file + u"/inner"_s);
    auto store = openStore();
    EXPECT_EQ(readAll(file), "{}");
    EXPECT_TRUE(QFileInfo(file + u".broken.3"_s).isDir());
    EXPECT_EQ(store->damage().size(), 1);
}

// Read-only access creates nothing for a missing store. On a damaged file it still loads the
// readable members and reports the damage, but keptAt is empty because nothing is moved aside.
TEST_F(KvStoreTest, ReadOnlyItWritesNothingWhateverItFinds)
{
    const auto readOnly = [this] { return KvStore::open(file, {}, KvStore::Access::readOnly); };
    EXPECT_TRUE(readOnly()->keys().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.path() + u"/support"_s)) << "a missing store is not created";

    const QByteArray damaged = "{\"a\":\"x\",\"b\":\"\xff\"}";
    writeText(file, damaged);
    auto store = readOnly();
    EXPECT_EQ(store->keys(), QStringList{u"a"_s});
    ASSERT_EQ(store->damage().size(), 1);
    EXPECT_TRUE(store->damage().first().keptAt.isEmpty());
    // In this mode neither a setter nor keepAside reaches the disk, so the damaged file stays byte
    // for byte as it was.
    store->setString(u"c"_s, u"1"_s);
    store->keepAside(u"list"_s, "text");
    EXPECT_EQ(readAll(file), damaged);
    EXPECT_TRUE(besideTheStore(file).isEmpty());
}

TEST_F(KvStoreTest, DroppedMembersVanishOnTheNextWrite)
{
    // The number and the object are dropped on load without a rewrite, and they are gone as soon
    // as any write serialises the keys held in memory.
    writeText(file, R"({"a":"x","n":1,"obj":{"k":"v"},"b":true})");
    auto store = openStore();
    store->setString(u"c"_s, u"new"_s);
    EXPECT_EQ(readAll(file), R"({"a":"x","b":true,"c":"new"})");
}

// Each effective change rewrites the whole file at once, in insertion order, and logs nothing.
TEST_F(KvStoreTest, SettersKeepOrderAndWriteOnlyOnChange)
{
    auto store = openStore();
    store->setString(u"routing_settings"_s, u"{\"mode\":\"global\"}"_s);
    store->setBool(u"auto_select"_s, true);
    store->setString(u"app_language"_s, u"ру — 🙂"_s);
    store->setString(u"routing_settings"_s, u"{}"_s); // keeps its place
    EXPECT_EQ(QString::fromUtf8(readAll(file)),
              uR"({"routing_settings":"{}","auto_select":true,"app_language":"ру — 🙂"})"_s);

    // From here on the file is gone: an effective write would bring it back.
    QFile::remove(file);
    // Writing an equal value or removing a missing key changes nothing, which shows because the
    // deleted file is not recreated.
    store->setString(u"routing_settings"_s, u"{}"_s);
    store->setBool(u"auto_select"_s, true);
    store->remove(u"absent"_s);
    EXPECT_FALSE(QFile::exists(file));

    // A real change writes every key held in memory, which recreates the file.
    store->setBool(u"auto_select"_s, false);
    EXPECT_EQ(QString::fromUtf8(readAll(file)),
              uR"({"routing_settings":"{}","auto_select":false,"app_language":"ру — 🙂"})"_s);
    store->remove(u"routing_settings"_s);
    EXPECT_EQ(QString::fromUtf8(readAll(file)), uR"({"auto_select":false,"app_language":"ру — 🙂"})"_s);
    store->setString(u"routing_settings"_s, u"x"_s); // a removed key comes back at the end
    EXPECT_EQ(store->keys(), (QStringList{u"auto_select"_s, u"app_language"_s, u"routing_settings"_s}));

    // A value changing its type is a change.
    store->setString(u"auto_select"_s, u"true"_s);
    EXPECT_EQ(store->getString(u"auto_select"_s), u"true"_s);
    // getBool does not convert the string "true": a value that is not a boolean reads as false.
    EXPECT_FALSE(store->getBool(u"auto_select"_s));

    EXPECT_TRUE(logLines().isEmpty());
}

// The store writes its JSON itself: texts with every kind of escape, at every
// position of the blocks it scans, come out as a JSON library writes them and
// read back unchanged.
TEST_F(KvStoreTest, TextsRoundTripThroughTheFile)
{
    QString everyAscii;
    // Code points 1 to 0x7F cover every control character and every ASCII character JSON may
    // escape; NUL is covered by the other values.
    for (char16_t c = 1; c < 0x80; ++c)
        everyAscii += QChar(c);
    std::vector<QString> values{u""_s, everyAscii, u"Ключ «🙂»\u0000 \\ \" é"_s, QString(40, u'"'),
                                QString(u'\0') + u"nul"_s};
    for (int at = 12; at < 36; ++at) // an escape on both sides of each block edge
        values.push_back(QString(at, u'x') + u"\"\n\u0001"_s + QString(20, u'y'));

    auto store = openStore();
    for (const QString& value : values) {
        store->setString(u"k\"\n"_s, value);
        // nlohmann's ordered_json dump is the reference: the file must match it byte for byte,
        // including the escaped quote and newline in the key.
        const nlohmann::ordered_json expected{{"k\"\n", value.toStdString()}};
        EXPECT_EQ(readAll(file).toStdString(), expected.dump()) << value.toStdString();
        // A newly opened store must decode the written escapes back to the same text, embedded NUL
        // characters included.
        EXPECT_EQ(openStore()->getString(u"k\"\n"_s), value);
    }
}

// Long texts (the server list) stay encoded in memory: they still read back
// whole, an equal text writes nothing, and a changed one is written.
TEST_F(KvStoreTest, LongTextsReadBackAndWriteOnlyOnChange)
{
    QString list;
    // Adds numbered entries until the text reaches 3 × 16 × 1024 = 49152 UTF-16 units.
    for (int i = 0; list.size() < 3 * 16 * 1024; ++i)
        list += u"{\"id\":\"srv-%1\",\"name\":\"Сервер «%1» 🙂\"},"_s.arg(i);
    {
        auto store = openStore();
        store->setString(u"saved_profiles"_s, list);
        store->setBool(u"auto_select"_s, true);
        EXPECT_EQ(store->getString(u"saved_profiles"_s), list);
        // A long string still reads as false through getBool.
        EXPECT_FALSE(store->getBool(u"saved_profiles"_s));
    }
    // The first store's scope has ended; its bytes are kept to show later that the changed value
    // really rewrote the file.
    const QByteArray written = readAll(file);
    auto store = openStore();
    EXPECT_EQ(store->getString(u"saved_profiles"_s), list);
    EXPECT_TRUE(store->getBool(u"auto_select"_s));

    QFile::remove(file);
    store->setString(u"saved_profiles"_s, QString(list.constData(), list.size())); // equal, not shared
    // An equal long value, compared by content, does not recreate the deleted file.
    EXPECT_FALSE(QFile::exists(file));
    store->setString(u"saved_profiles"_s, list + u"x"_s);
    EXPECT_EQ(openStore()->getString(u"saved_profiles"_s), list + u"x"_s);
    EXPECT_NE(readAll(file), written);
}

// A string getter gives nullopt for a boolean or a missing key but an empty string for "", and
// getBool gives false for anything but a stored true.
TEST_F(KvStoreTest, GettersReadOnlyTheirOwnType)
{
    writeText(file, R"({"text":"true","flag":true,"off":false,"empty":""})");
    auto store = openStore();
    EXPECT_EQ(store->getString(u"text"_s), u"true"_s);
    EXPECT_EQ(store->getString(u"flag"_s), std::nullopt);
    EXPECT_EQ(store->getString(u"missing"_s), std::nullopt);
    EXPECT_EQ(store->getString(u"empty"_s), u""_s);
    EXPECT_FALSE(store->getBool(u"text"_s));
    EXPECT_TRUE(store->getBool(u"flag"_s));
    EXPECT_FALSE(store->getBool(u"off"_s));
    EXPECT_FALSE(store->getBool(u"missing"_s));
}

// A write the disk cannot take fails to its caller: memory goes back to
// what the file holds, and no temporary file is left taking the space.
TEST_F(KvStoreTest, AFailedWriteThrowsAndLeavesMemoryAndDiskAsTheyWere)
{
    auto store = openStore();
    store->setString(u"a"_s, u"1"_s);
    store->setBool(u"b"_s, true);
    const QByteArray before = readAll(file);
    {
        // Each change below adds a 100-character value, so the file would grow past the 64 given
        // here; each one must throw a diskFull error.
        testsupport::FileSizeLimit limit(64);
        for (const auto& change :
             std::vector<std::function<void()>>{[&] { store->setString(u"a"_s, QString(100, u'x')); },
                                                [&] { store->setString(u"new"_s, QString(100, u'x')); },
                                                [&] {
                                                    // The batch fails at commit, and the restore must
                                                    // undo the remove and the boolean change as well as
                                                    // the added key.
                                                    KvStore::Batch batch(*store);
                                                    store->remove(u"a"_s);
                                                    store->setString(u"c"_s, QString(100, u'x'));
                                                    store->setBool(u"b"_s, false);
                                                    batch.commit();
                                                }}) {
            try {
                change();
                ADD_FAILURE() << "the write must fail";
            } catch (const norv::StoreWriteError& error) {
                EXPECT_TRUE(error.diskFull()) << error.what();
            }
            // After each failure, memory again matches the file: same keys, same order, same
            // values.
            EXPECT_EQ(store->keys(), (QStringList{u"a"_s, u"b"_s}));
            EXPECT_EQ(store->getString(u"a"_s), u"1"_s);
            EXPECT_TRUE(store->getBool(u"b"_s));
            EXPECT_EQ(readAll(file), before);
            EXPECT_TRUE(besideTheStore(file).isEmpty()) << besideTheStore(file).join(u' ').toStdString();
        }
    }
    // After the limit's scope ends, an ordinary write succeeds and shows that the state in memory
    // was intact.
    store->setString(u"c"_s, u"3"_s);
    EXPECT_EQ(readAll(file), R"({"a":"1","b":true,"c":"3"})");
}

// Changes inside a batch are held until the outermost batch commits; a batch destroyed without
// commit restores what the store held when it began.
TEST_F(KvStoreTest, ABatchIsOneWriteAndAnAbandonedOneChangesNothing)
{
    auto store = openStore();
    store->setString(u"a"_s, u"1"_s);
    {
        KvStore::Batch batch(*store);
        store->setString(u"b"_s, u"2"_s);
        {
            KvStore::Batch inner(*store);
            store->remove(u"a"_s);
            inner.commit(); // the outer batch still holds the write back
        }
        // The inner commit wrote nothing, so the file still shows the state from before the outer
        // batch.
        EXPECT_EQ(readAll(file), R"({"a":"1"})");
        batch.commit();
    }
    EXPECT_EQ(readAll(file), R"({"b":"2"})");

    {
        KvStore::Batch batch(*store);
        store->setString(u"b"_s, u"changed"_s);
        store->setString(u"c"_s, u"3"_s);
        store->remove(u"b"_s);
    } // ended without commit, as when the operation throws
    // All three changes are undone, including the removal of b, whose earlier "2" comes back.
    EXPECT_EQ(store->keys(), QStringList{u"b"_s});
    EXPECT_EQ(store->getString(u"b"_s), u"2"_s);
    EXPECT_EQ(readAll(file), R"({"b":"2"})");
}

TEST_F(KvStoreTest, WritesAreOwnerOnlyAndLeaveNoTemporaryFile)
{
    auto store = openStore();
    ::chmod(QFile::encodeName(file).constData(), 0644);
    store->setString(u"a"_s, u"1"_s);
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_TRUE(besideTheStore(file).isEmpty());
}

TEST_F(KvStoreTest, KeptCopiesAreNumberedAndNeverReplaced)
{
    auto store = openStore();
    // Each copy goes under the next free .broken number, starting at 1 when none exist, with
    // owner-only mode. It is recorded in damage with the given description as what.
    EXPECT_TRUE(store->keepAside(u"list one"_s, "first"));
    EXPECT_TRUE(store->keepAside(u"list two"_s, "second"));
    EXPECT_EQ(readAll(file + u".broken.1"_s), "first");
    EXPECT_EQ(readAll(file + u".broken.2"_s), "second");
    EXPECT_EQ(modeOf(file + u".broken.2"_s), 0600u);
    ASSERT_EQ(store->damage().size(), 2);
    EXPECT_EQ(store->damage().last().what, u"list two"_s);
}

TEST(KvStoreInstance, InitOpensTheStoreInTheApplicationSupportDirectory)
{
    // Clearing the instance first makes the expected throw independent of earlier tests.
    KvStore::setInstance(nullptr);
    try {
        KvStore::instance();
        ADD_FAILURE() << "instance() before init() must throw";
    } catch (const std::logic_error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), u"KvStore.init() не вызван"_s);
    }

    QTemporaryDir home;
    // The old value is saved so it can be restored once init has resolved its directory from
    // XDG_DATA_HOME and the application name.
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    const QString support = home.path() + u'/' + QCoreApplication::applicationName();
    writeStore(support + u"/mmkv"_s, dataFile(record("app_language", text(u"en"_s))));

    // runTask drives init to completion and returns the store it produced; the legacy mmkv
    // directory beside it gets migrated.
    KvStore* store = testsupport::runTask(KvStore::init());
    qputenv("XDG_DATA_HOME", previous);

    EXPECT_EQ(&KvStore::instance(), store);
    EXPECT_EQ(store->file(), support + u"/norv_store.json"_s);
    EXPECT_EQ(readAll(store->file()), R"({"app_language":"en"})");
    EXPECT_EQ(testsupport::runTask(KvStore::init()), store); // a second init keeps the open store
    // Cleared so later tests start without an instance.
    KvStore::setInstance(nullptr);
}
