/*
 * Exercises the repository that keeps the profile list in a JSON key/value store, checking both
 * the in-memory list and what a fresh repository reads back from the same store. Each test gets
 * its own temporary directory, and the fixture opens the store there lazily. Reopening that store
 * shows what the next start of the program would see. The tests cover ordering on add, on bulk
 * replace and on per-subscription replace, removal, the active-profile fallback, records that fail
 * to read, and a list read ahead on another thread.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "features/profiles/profile_repository.h"
#include "interface_language.h"

using namespace norv;
using namespace Qt::StringLiterals;

namespace {

// Builds a minimal profile that reads back without error: host and port are set, and the name
// repeats the id so lists can be compared by id alone.
Profile profile(const QString& id, std::optional<QString> subscriptionId = std::nullopt)
{
    Profile p;
    p.id = id;
    p.name = id;
    p.host = u"h"_s;
    p.port = 1;
    p.subscriptionId = std::move(subscriptionId);
    return p;
}

// Reduces a list to its ids in order, so each expectation can be written as a short string list.
QStringList ids(const QList<Profile>& profiles)
{
    QStringList result;
    for (const auto& p : profiles)
        result.append(p.id);
    return result;
}

class ProfileRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Opens the store on first use and keeps it until kv is reset; the next call then reopens the
    // file from disk.
    KvStore& store()
    {
        if (!kv)
            kv = KvStore::open(dir.filePath(u"norv_store.json"_s), {});
        return *kv;
    }
    // A second repository over the same store: what the next start reads.
    QStringList storedIds() { return ids(ProfileRepository(store()).getAll()); }

    QTemporaryDir dir;
    std::unique_ptr<KvStore> kv;
};

// With the global instance cleared, the default constructor has no store to use and must throw
// rather than build an empty repository.
TEST_F(ProfileRepositoryTest, NeedsAnOpenStore)
{
    KvStore::setInstance(nullptr);
    try {
        ProfileRepository repository;
        FAIL() << "constructed without a store";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "KvStore.init() не вызван");
    }
}

// A new id goes to the front, so adding A then B gives [B, A]; a known id keeps its index, so the
// renamed A stays at position 1.
TEST_F(ProfileRepositoryTest, AddOrReplacePutsNewFirstAndReplacesInPlace)
{
    ProfileRepository repository(store());
    repository.addOrReplace(profile(u"A"_s));
    repository.addOrReplace(profile(u"B"_s));
    EXPECT_EQ(ids(repository.getAll()), (QStringList{u"B"_s, u"A"_s}));

    Profile renamed = profile(u"A"_s);
    renamed.name = u"renamed"_s;
    repository.addOrReplace(renamed);
    EXPECT_EQ(ids(repository.getAll()), (QStringList{u"B"_s, u"A"_s}));
    EXPECT_EQ(repository.getAll()[1].name, u"renamed"_s);
    EXPECT_EQ(storedIds(), (QStringList{u"B"_s, u"A"_s}));
    EXPECT_TRUE(repository.containsId(u"A"_s));
    EXPECT_FALSE(repository.containsId(u"C"_s));

    // Several at once land as one after another would.
    repository.addOrReplaceAll({profile(u"C"_s), renamed, profile(u"D"_s), profile(u"C"_s)});
    // From [B, A]: C is new and goes first, giving [C, B, A]; A is replaced in place; D is new,
    // giving [D, C, B, A]; the second C replaces the first at index 1.
    EXPECT_EQ(storedIds(), (QStringList{u"D"_s, u"C"_s, u"B"_s, u"A"_s}));
}

// The new profiles go in where the first old one stood: the old ones sat at indexes 3 to 5, so
// after they are removed the two new ones are inserted at index 3, before d.
TEST_F(ProfileRepositoryTest, ReplaceForSubscriptionKeepsItsPlace)
{
    ProfileRepository repository(store());
    const QString sub = u"s1"_s;
    repository.replaceAll({profile(u"a"_s), profile(u"b"_s), profile(u"c"_s), profile(u"s1-x"_s, sub),
                           profile(u"s1-y"_s, sub), profile(u"s1-z"_s, sub), profile(u"d"_s)});

    repository.replaceForSubscription(sub, {profile(u"s1-new1"_s, sub), profile(u"s1-new2"_s, sub)});
    EXPECT_EQ(ids(repository.getAll()), (QStringList{u"a"_s, u"b"_s, u"c"_s, u"s1-new1"_s, u"s1-new2"_s, u"d"_s}));

    // A subscription without profiles yet goes to the front.
    repository.replaceForSubscription(u"s2"_s, {profile(u"s2-p"_s, u"s2"_s)});
    EXPECT_EQ(repository.getAll().first().id, u"s2-p"_s);

    // Old profiles scattered after others: the first one's index, clamped.
    repository.replaceAll({profile(u"x"_s, sub), profile(u"a"_s), profile(u"y"_s, sub)});
    repository.replaceForSubscription(sub, {profile(u"n"_s, sub)});
    // Old x was at index 0, so n goes in at 0 ahead of a. In the next case, x was at index 2 and
    // the list shrinks to length 2, so the insertion point is at most the remaining length.
    EXPECT_EQ(ids(repository.getAll()), (QStringList{u"n"_s, u"a"_s}));
    repository.replaceAll({profile(u"a"_s), profile(u"b"_s), profile(u"x"_s, sub)});
    repository.replaceForSubscription(sub, {});
    EXPECT_EQ(ids(repository.getAll()), (QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(storedIds(), (QStringList{u"a"_s, u"b"_s}));
}

// Only profiles whose subscription id matches are selected or removed, in their stored order;
// profiles with no subscription and those of another subscription stay.
TEST_F(ProfileRepositoryTest, RemoveBySubscriptionSparesStandaloneProfiles)
{
    ProfileRepository repository(store());
    repository.replaceAll({profile(u"k1"_s), profile(u"s-1"_s, u"s"_s), profile(u"k2"_s), profile(u"t-1"_s, u"t"_s),
                           profile(u"s-2"_s, u"s"_s)});
    EXPECT_EQ(ids(repository.bySubscription(u"s"_s)), (QStringList{u"s-1"_s, u"s-2"_s}));
    repository.removeBySubscription(u"s"_s);
    EXPECT_EQ(ids(repository.getAll()), (QStringList{u"k1"_s, u"k2"_s, u"t-1"_s}));
    repository.remove(u"k2"_s);
    // Removing an id that is not in the list leaves the list as it was and does not throw.
    repository.remove(u"missing"_s);
    EXPECT_EQ(storedIds(), (QStringList{u"k1"_s, u"t-1"_s}));
}

// An active id gives a profile only when the list is non-empty. An id that matches nothing, or an
// empty id, falls back to the first profile.
TEST_F(ProfileRepositoryTest, GetActiveFallsBackToTheFirstProfile)
{
    ProfileRepository repository(store());
    EXPECT_FALSE(repository.getActive());
    repository.setActiveId(u"B"_s);
    EXPECT_FALSE(repository.getActive());

    repository.replaceAll({profile(u"A"_s), profile(u"B"_s)});
    EXPECT_EQ(repository.getActive()->id, u"B"_s);

    repository.setActiveId(u"gone"_s);
    EXPECT_EQ(repository.getActive()->id, u"A"_s);
    EXPECT_EQ(store().getString(u"active_profile_id"_s), u"gone"_s); // not corrected

    repository.setActiveId(QString());
    EXPECT_EQ(repository.getActive()->id, u"A"_s);
}

// A record that does not read costs that record only, and the stored text is
// kept beside the store before any save can replace it.
TEST_F(ProfileRepositoryTest, UnreadableRecordsAreSkippedAndTheStoredTextIsKeptAside)
{
    struct Case {
        const char* name;
        QString stored;
        QStringList read;
    };
    const std::vector<Case> cases{
        {"one bad record among good ones",
         uR"([{"id":5},{"id":"a","port":1},{"id":"b","port":"443"},{"id":"c"}])"_s,
         {u"a"_s, u"c"_s}},
        {"a list cut short", uR"([{"id":"a"},{"id":"b","na)"_s, {u"a"_s}},
        {"not a list", u"not json"_s, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's store is dropped and the directory wiped, so each case starts with a
        // single damage entry of its own. The directory is then recreated because
        // removeRecursively deletes it too.
        kv.reset();
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        // First case: id 5 is a number and port "443" is a text, so those two records are skipped;
        // a reads, and c reads even without a port.
        store().setString(u"saved_profiles"_s, c.stored);

        ProfileRepository repository(store());
        EXPECT_EQ(ids(repository.getAll()), c.read);
        // The damage entry points to a file beside the store holding the exact text that was
        // stored before loading rewrote it.
        ASSERT_EQ(store().damage().size(), 1);
        QFile kept(store().damage().first().keptAt);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(kept.readAll()), c.stored);

        EXPECT_EQ(storedIds(), c.read) << "what was read replaces the kept text";
        repository.addOrReplace(profile(u"new"_s));
        EXPECT_EQ(storedIds(), QStringList{u"new"_s} + c.read);
        // storedIds and addOrReplace load the list again, and it now reads cleanly, so no second
        // copy is kept.
        EXPECT_EQ(store().damage().size(), 1) << "kept once, not at every load";
    }
}

// A list read ahead on another thread is the list read in place, from a
// store file as this version writes it; a list changed after the read
// started is read again.
TEST_F(ProfileRepositoryTest, APreloadedListIsTheStoredOne)
{
    QList<Profile> written;
    for (int i = 0; i < 300; ++i) { // long enough to stay encoded in the store
        Profile p = profile(u"sub-vless-%1"_s.arg(i), u"sub"_s);
        p.name = u"Сервер «%1» 🙂 \"q\"\\"_s.arg(i);
        p.rawKey = u"vless://id@h:1?type=tcp#%1"_s.arg(i);
        p.expiresAt = QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5));
        written.append(p);
    }
    ProfileRepository(store()).replaceAll(written);
    // Dropping the store makes the next store() reopen from the file written above, rather than
    // reading values already held in memory.
    kv.reset();

    EXPECT_EQ(ProfileRepository(store()).getAll(), written);
    ProfileRepository::preload(store());
    EXPECT_EQ(ProfileRepository(store()).getAll(), written);

    // The stored text changes after preload has begun, so the repository must read the store again
    // and not hand back the 300 preloaded profiles.
    ProfileRepository::preload(store());
    store().setString(u"saved_profiles"_s, Profile::listToJson(written.mid(0, 2)));
    EXPECT_EQ(ProfileRepository(store()).getAll(), written.mid(0, 2));
}

// A missing name is filled with the interface language's untitled name, and an unknown protocol
// text reads as vless.
TEST_F(ProfileRepositoryTest, StoredProfileWithoutNameGetsTheUntitledName)
{
    testsupport::InterfaceLanguage english(AppLanguage::en);
    store().setString(u"saved_profiles"_s, uR"([{"id":"a","protocol":"carrier-pigeon"}])"_s);
    ProfileRepository repository(store());
    ASSERT_EQ(repository.getAll().size(), 1);
    EXPECT_EQ(repository.getAll()[0].name, u"Untitled"_s);
    EXPECT_EQ(repository.getAll()[0].protocol, ProfileProtocol::vless);
    repository.setActiveId(u"a"_s); // no change to the list: nothing is rewritten
    EXPECT_FALSE(store().getString(u"saved_profiles"_s)->contains(u"Untitled"_s));
    // Removing a missing id still writes the list back, so the filled-in name now reaches the
    // stored text, unlike the setActiveId call above.
    repository.remove(u"none"_s);
    EXPECT_TRUE(store().getString(u"saved_profiles"_s)->contains(u"Untitled"_s));
}

} // namespace
