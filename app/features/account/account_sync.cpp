/*
 * Works out which account keys to import as subscriptions and which known ids to drop, listing
 * imported ids after the survivors.
 */
#include "account_sync.h"

namespace norv {

SyncPlan planSync(const QSet<QString>& existing, const QList<AccountKey>& keys, const QStringList& known)
{
    QSet<QString> remote;
    SyncPlan plan;
    QStringList added;
    for (const AccountKey& key : keys) {
        const QString id = key.subscriptionId();
        remote.insert(id);
        // Inactive keys still count as remote, so their known subscriptions are kept, but never
        // imported.
        if (key.active && !existing.contains(id)) {
            plan.toAdd.append(key.subscriptionUrl);
            added.append(id);
        }
    }
    for (const QString& id : known) {
        if (remote.contains(id))
            plan.known.append(id);
        else
            plan.toRemove.append(id);
    }
    // Two keys sharing one subscription id are imported twice but listed once here.
    for (const QString& id : added) {
        if (!plan.known.contains(id))
            plan.known.append(id);
    }
    return plan;
}

} // namespace norv
