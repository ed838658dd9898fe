#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "storage/kv_store.h"
#include "subscription.h"

namespace norv {

// The ordered list of subscriptions, kept in memory and written to the
// settings store after every change.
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
    void remove(const QString& id);

private:
    QList<Subscription> load() const;
    void save();

    KvStore& storage;
    QList<Subscription> subscriptions;
};

} // namespace norv
