/*
 * Keeps the ordered subscription list in memory, loaded once at construction, and rewrites it
 * whole as one JSON text in the store after each saved change. upserted and remove build a new
 * list from a copy, and save writes it before adopting it.
 */
#include "subscription_repository.h"

#include "storage/stored_list.h"

using namespace Qt::StringLiterals;

namespace norv {

SubscriptionRepository::SubscriptionRepository() : SubscriptionRepository(KvStore::instance()) {}

// storage is declared before subscriptions, so it is bound by the time load() runs in the
// initialiser.
SubscriptionRepository::SubscriptionRepository(KvStore& storage) : storage(storage), subscriptions(load()) {}

QList<Subscription> SubscriptionRepository::load() const
{
    return loadStoredList<Subscription>(storage, QLatin1StringView(kSubscriptionsKey), u"список подписок"_s);
}

void SubscriptionRepository::save(QList<Subscription> next)
{
    // The store is written before the member changes, so a write that throws leaves the in-memory
    // list as it was.
    storage.setString(QLatin1StringView(kSubscriptionsKey), Subscription::listToJson(next));
    subscriptions = std::move(next);
}

std::optional<Subscription> SubscriptionRepository::byId(const QString& id) const
{
    for (const auto& subscription : subscriptions)
        if (subscription.id == id)
            return subscription;
    return std::nullopt;
}

QList<Subscription> SubscriptionRepository::upserted(const Subscription& subscription) const
{
    QList<Subscription> next = subscriptions;
    const auto found = std::find_if(next.begin(), next.end(),
                                    [&](const Subscription& s) { return s.id == subscription.id; });
    if (found != next.end())
        *found = subscription;
    else
        next.prepend(subscription);
    return next;
}

void SubscriptionRepository::upsert(const Subscription& subscription)
{
    save(upserted(subscription));
}

void SubscriptionRepository::upsertUnsaved(const Subscription& subscription)
{
    subscriptions = upserted(subscription);
}

void SubscriptionRepository::remove(const QString& id)
{
    QList<Subscription> next = subscriptions;
    // Every entry with the id is removed. An unknown id still rewrites the store with the
    // unchanged list.
    next.removeIf([&](const Subscription& s) { return s.id == id; });
    save(std::move(next));
}

} // namespace norv
