#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "storage/kv_store.h"
#include "subscription.h"

namespace norv {

// The ordered list of subscriptions, kept in memory and written to the
// settings store after every change. A change the store fails to write
// throws StoreWriteError and leaves the list as it was.
class SubscriptionRepository {
public:
    static constexpr auto kSubscriptionsKey = "saved_subscriptions";

    // Throws the store's "KvStore.init() не вызван" when no store is open.
    SubscriptionRepository();
    explicit SubscriptionRepository(KvStore& storage);

    QList<Subscription> getAll() const { return subscriptions; }
    std::optional<Subscription> byId(const QString& id) const;
    // Replaces the subscription with the same id in place, or puts it first.
    void upsert(const Subscription& subscription);
    // Like upsert, in memory only: the list's next save writes it along.
    // For what is not worth rewriting the store on its own (the time of a
    // refresh that found nothing new).
    void upsertUnsaved(const Subscription& subscription);
    void remove(const QString& id);
    // The list as it was before a change the store took back; writes nothing.
    void resetTo(QList<Subscription> kept) { subscriptions = std::move(kept); }

private:
    QList<Subscription> load() const;
    QList<Subscription> upserted(const Subscription& subscription) const;
    void save(QList<Subscription> next);

    KvStore& storage;
    QList<Subscription> subscriptions;
};

} // namespace norv
