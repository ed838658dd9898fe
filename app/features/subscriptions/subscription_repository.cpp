#include "subscription_repository.h"

#include <QLoggingCategory>

#include "features/profiles/json_reader.h"

Q_LOGGING_CATEGORY(lcSubscriptions, "norv.subscriptions")

namespace norv {

SubscriptionRepository::SubscriptionRepository()
    : SubscriptionRepository(KvStore::instance())
{
}

SubscriptionRepository::SubscriptionRepository(KvStore& storage)
    : storage(storage)
    , subscriptions(load())
{
}

QList<Subscription> SubscriptionRepository::load() const
{
    const QString text = storage.getString(QLatin1StringView(kSubscriptionsKey)).value_or(QString());
    try {
        return Subscription::listFromJson(text);
    } catch (const JsonReadError& e) {
        qCWarning(lcSubscriptions) << "stored subscriptions are unreadable, starting empty:" << e.what();
        return {};
    }
}

void SubscriptionRepository::save()
{
    storage.setString(QLatin1StringView(kSubscriptionsKey), Subscription::listToJson(subscriptions));
}

std::optional<Subscription> SubscriptionRepository::byId(const QString& id) const
{
    for (const auto& subscription : subscriptions)
        if (subscription.id == id)
            return subscription;
    return std::nullopt;
}

void SubscriptionRepository::upsert(const Subscription& subscription)
{
    const auto found = std::find_if(subscriptions.begin(), subscriptions.end(),
                                    [&](const Subscription& s) { return s.id == subscription.id; });
    if (found != subscriptions.end())
        *found = subscription;
    else
        subscriptions.prepend(subscription);
    save();
}

void SubscriptionRepository::remove(const QString& id)
{
    subscriptions.removeIf([&](const Subscription& s) { return s.id == id; });
    save();
}

} // namespace norv
