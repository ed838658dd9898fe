// Dormant in this edition: a sync runs only with an account token, and nothing supplies one.
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "account_api.h"

namespace norv {

// How to mirror the account's keys into subscriptions.
struct SyncPlan {
    // Subscription URLs to import, in key order.
    QStringList toAdd;
    // Ids of known subscriptions whose keys are gone, in known order.
    QStringList toRemove;
    // The new known ids: survivors in their order, then the imported ones.
    QStringList known;

    bool operator==(const SyncPlan&) const = default;
};

// Active keys whose subscription does not exist yet are imported; known
// subscriptions without a key are removed. Subscriptions the user added by
// hand are never adopted or removed.
SyncPlan planSync(const QSet<QString>& existing, const QList<AccountKey>& keys, const QStringList& known);

} // namespace norv
