#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "profile.h"
#include "storage/kv_store.h"

namespace norv {

// The ordered list of all profiles, kept in memory and written to the
// settings store after every change. The list order is the display order.
// A change the store fails to write throws StoreWriteError and leaves the
// list as it was.
class ProfileRepository {
public:
    static constexpr auto kProfilesKey = "saved_profiles";
    static constexpr auto kActiveIdKey = "active_profile_id";

    // Starts reading the stored list on another thread, so that it is ready
    // by the time start-up makes the first repository of `storage`; that one
    // takes it when the store still holds the same text. Call it once the
    // language is in force: a profile without a name takes its untitled name.
    static void preload(KvStore& storage);

    // Throws the store's "KvStore.init() не вызван" when no store is open.
    ProfileRepository();
    explicit ProfileRepository(KvStore& storage);

    QList<Profile> getAll() const { return profiles; }
    // The selected profile; the first one when the stored id is missing or
    // matches nothing (the stored id is left as it is).
    std::optional<Profile> getActive() const;
    void setActiveId(const QString& id);

    // Replaces the profile with the same id in place, or puts it first.
    void addOrReplace(const Profile& profile);
    // addOrReplace for each in turn, as one change.
    void addOrReplaceAll(const QList<Profile>& added);
    // The subscription's new profiles take the place of its old ones, or the
    // front of the list when it had none.
    void replaceForSubscription(const QString& subscriptionId, const QList<Profile>& replacement);
    void removeBySubscription(const QString& subscriptionId);
    QList<Profile> bySubscription(const QString& subscriptionId) const;
    bool containsId(const QString& id) const;
    void replaceAll(const QList<Profile>& replacement);
    void remove(const QString& id);
    // The list as it was before a change the store took back; writes nothing.
    void resetTo(QList<Profile> kept) { profiles = std::move(kept); }

private:
    QList<Profile> load() const;
    void save(QList<Profile> next);

    KvStore& storage;
    QList<Profile> profiles;
};

} // namespace norv
