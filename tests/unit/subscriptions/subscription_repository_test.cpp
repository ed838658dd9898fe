/*
 * Checks SubscriptionRepository, which keeps the subscription list in a KvStore under
 * "saved_subscriptions" as the JSON produced by Subscription::listToJson. Every test opens a store
 * file in a temporary folder, and a second repository built over the same store reads back what
 * the first wrote, showing that changes are saved at once. Covered are newest-first order,
 * replacement in place on upsert, lookup and removal by id, a damaged record dropped on its own
 * while the store keeps a copy of the damaged text, and construction without a global store
 * throwing std::logic_error.
 */
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "features/subscriptions/subscription_repository.h"

using namespace norv;
using namespace Qt::StringLiterals;

namespace {

// The id comes from the URL, so two subscriptions built from one URL are the same record to
// upsert. The fixed addedAt keeps comparisons stable.
Subscription subscription(const QString& url)
{
    Subscription s;
    s.id = Subscription::idForUrl(url);
    s.url = url;
    s.addedAt = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
    return s;
}

QStringList urls(const QList<Subscription>& list)
{
    QStringList result;
    for (const auto& s : list)
        result.append(s.url);
    return result;
}

TEST(SubscriptionRepository, UpsertOrderAndPersistence)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto store = KvStore::open(dir.filePath(u"norv_store.json"_s), {});
    SubscriptionRepository repository(*store);
    EXPECT_TRUE(repository.getAll().isEmpty());

    repository.upsert(subscription(u"https://a.example"_s));
    repository.upsert(subscription(u"https://b.example"_s));
    // New records go to the front: b, added last, is listed first.
    EXPECT_EQ(urls(repository.getAll()), (QStringList{u"https://b.example"_s, u"https://a.example"_s}));

    // Same URL, so the same id: upsert replaces the stored record in place instead of moving it to
    // the front.
    Subscription refreshed = subscription(u"https://a.example"_s)
                                 .copyWith({.lastUpdatedAt = QDateTime(QDate(2025, 2, 1), QTime(0, 0)),
                                            .lastError = std::optional<QString>()});
    refreshed.meta.title = u"A"_s;
    repository.upsert(refreshed);
    EXPECT_EQ(urls(repository.getAll()), (QStringList{u"https://b.example"_s, u"https://a.example"_s}));
    EXPECT_EQ(repository.byId(refreshed.id)->meta.title, u"A"_s);
    EXPECT_FALSE(repository.byId(u"missing"_s));

    // A second repository over the same store sees exactly the saved list.
    EXPECT_EQ(SubscriptionRepository(*store).getAll(), repository.getAll());
    repository.remove(Subscription::idForUrl(u"https://b.example"_s));
    EXPECT_EQ(urls(SubscriptionRepository(*store).getAll()), QStringList{u"https://a.example"_s});
}

TEST(SubscriptionRepository, AnUnreadableRecordCostsOnlyItself)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto store = KvStore::open(dir.filePath(u"norv_store.json"_s), {});
    const QString good = Subscription::listToJson({subscription(u"https://a.example"_s)});
    store->setString(u"saved_subscriptions"_s, good);
    EXPECT_EQ(SubscriptionRepository(*store).getAll().size(), 1);

    // chopped(1) removes the closing ']' so one more array element can be appended before closing
    // it again.
    const QString bad = good.chopped(1) + uR"(,{"id":"x"}])"_s; // second element lacks its url
    store->setString(u"saved_subscriptions"_s, bad);
    SubscriptionRepository repository(*store);
    EXPECT_EQ(urls(repository.getAll()), QStringList{u"https://a.example"_s});
    // Exactly one damage entry is recorded, and its keptAt file holds the raw text as it was
    // before the bad element was dropped.
    ASSERT_EQ(store->damage().size(), 1);
    QFile kept(store->damage().first().keptAt);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(kept.readAll()), bad);
    // The next write saves the readable records only, so later reads find both good ones and no
    // further damage.
    repository.upsert(subscription(u"https://b.example"_s));
    EXPECT_EQ(SubscriptionRepository(*store).getAll().size(), 2);

    KvStore::setInstance(nullptr);
    // The default constructor uses the global store instance; with none set it throws.
    EXPECT_THROW(SubscriptionRepository{}, std::logic_error);
}

} // namespace
