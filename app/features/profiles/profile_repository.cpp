/*
 * Keeps the profile list in memory and mirrors each change to the key-value store as one JSON text
 * under kProfilesKey, with the active id under kActiveIdKey. Construction loads the list. It takes
 * a read that preload started earlier on another thread when that read began from the same stored
 * text. Each mutating method builds a new list from the current one and hands it to save, which
 * writes to the store before it replaces the in-memory list.
 */
#include "profile_repository.h"

#include <future>

#include <QHash>

#include "storage/stored_list.h"

using namespace Qt::StringLiterals;

namespace norv {
namespace {

// An unset subscriptionId never equals a given id, so profiles without a subscription belong to
// none.
bool belongsTo(const Profile& profile, const QString& subscriptionId)
{
    return profile.subscriptionId == subscriptionId;
}

// The list being read ahead, and the stored text it is read from.
struct Preload {
    const KvStore* storage = nullptr;
    // Identifies the stored text the read started from. load compares this pointer, not the text
    // itself, with what the store now returns.
    std::shared_ptr<const std::string> source;
    std::future<PartialList<Profile>> list;
};

Preload& preloaded()
{
    // One slot for the whole process; a second preload replaces whatever the first one left here.
    static Preload preload;
    return preload;
}

} // namespace

ProfileRepository::ProfileRepository() : ProfileRepository(KvStore::instance()) {}

ProfileRepository::ProfileRepository(KvStore& storage) : storage(storage), profiles(load()) {}

void ProfileRepository::preload(KvStore& storage)
{
    std::optional<KvStore::EncodedText> stored = storage.encodedText(QLatin1StringView(kProfilesKey));
    if (!stored)
        return;
    std::shared_ptr<const std::string> source = stored->member;
    // std::launch::async starts the read on a new thread at once instead of deferring it to the
    // first get.
    preloaded() = {&storage, std::move(source),
                   std::async(std::launch::async, [stored] { return readStoredList<Profile>(stored); })};
}

QList<Profile> ProfileRepository::load() const
{
    const QLatin1StringView key(kProfilesKey);
    const std::optional<KvStore::EncodedText> stored = storage.encodedText(key);
    // Taken out of the slot whether it is used or not, so a read-ahead serves at most one load. An
    // unused future still waits for its thread when preload goes out of scope.
    Preload preload = std::exchange(preloaded(), {});
    // The read-ahead counts only for the same store and the same stored text object; otherwise the
    // list is read again here, on this thread.
    const bool same = preload.list.valid() && preload.storage == &storage && stored && stored->member == preload.source;
    PartialList<Profile> read = same ? preload.list.get() : readStoredList<Profile>(stored);
    return acceptStoredList(storage, key, u"список серверов"_s, std::move(read));
}

void ProfileRepository::save(QList<Profile> next)
{
    // Written first: if the store throws, the next line never runs and the in-memory list stays as
    // it was.
    storage.setString(QLatin1StringView(kProfilesKey), Profile::listToJson(next));
    profiles = std::move(next);
}

std::optional<Profile> ProfileRepository::getActive() const
{
    // An empty stored id and an id that matches nothing both fall through to the first profile.
    const QString id = storage.getString(QLatin1StringView(kActiveIdKey)).value_or(QString());
    if (!id.isEmpty()) {
        for (const auto& profile : profiles)
            if (profile.id == id)
                return profile;
    }
    // An empty list gives no active profile.
    return profiles.isEmpty() ? std::nullopt : std::optional(profiles.first());
}

void ProfileRepository::setActiveId(const QString& id)
{
    storage.setString(QLatin1StringView(kActiveIdKey), id);
}

void ProfileRepository::addOrReplace(const Profile& profile)
{
    addOrReplaceAll({profile});
}

void ProfileRepository::addOrReplaceAll(const QList<Profile>& added)
{
    // Profiles already listed change in place; new ones go first, the last
    // added first of all, as one addOrReplace after another would leave them.
    QList<Profile> kept = profiles;
    QHash<QString, qsizetype> keptAt;
    // If ids are already duplicated in the list, the hash keeps the last index of each.
    for (qsizetype i = 0; i < kept.size(); ++i)
        keptAt.insert(kept.at(i).id, i);
    QList<Profile> front;
    QHash<QString, qsizetype> frontAt;
    for (const Profile& profile : added) {
        // Example: kept [A, B], added [C, A2, D, C2]. A2 replaces A in place, C2 overwrites C
        // inside front, front [C2, D] is reversed to [D, C2], and the saved list is [D, C2, A2,
        // B].
        if (const auto it = keptAt.constFind(profile.id); it != keptAt.cend()) {
            kept[*it] = profile;
        } else if (const auto at = frontAt.constFind(profile.id); at != frontAt.cend()) {
            front[*at] = profile;
        } else {
            frontAt.insert(profile.id, front.size());
            front.append(profile);
        }
    }
    std::reverse(front.begin(), front.end());
    save(front + kept);
}

void ProfileRepository::replaceForSubscription(const QString& subscriptionId, const QList<Profile>& replacement)
{
    QList<Profile> next = profiles;
    const auto first = std::find_if(next.cbegin(), next.cend(),
                                    [&](const Profile& p) { return belongsTo(p, subscriptionId); });
    // With no old profiles the new ones go to index 0. Elements before the first match survive
    // removal, so firstIndex never exceeds the shortened size.
    const qsizetype firstIndex = first == next.cend() ? 0 : first - next.cbegin();
    // Example: [A, s1, B, s2] with replacement [r1, r2]. The first match is at 1, removal leaves
    // [A, B], and insertion gives [A, r1, r2, B].
    next.removeIf([&](const Profile& p) { return belongsTo(p, subscriptionId); });
    const qsizetype at = std::min(firstIndex, next.size());
    // Default profiles are inserted as placeholders and then overwritten by the replacement.
    next.insert(at, replacement.size(), Profile());
    std::copy(replacement.cbegin(), replacement.cend(), next.begin() + at);
    save(std::move(next));
}

void ProfileRepository::removeBySubscription(const QString& subscriptionId)
{
    QList<Profile> next = profiles;
    next.removeIf([&](const Profile& p) { return belongsTo(p, subscriptionId); });
    save(std::move(next));
}

QList<Profile> ProfileRepository::bySubscription(const QString& subscriptionId) const
{
    QList<Profile> result;
    // Counted first: a list of thousands regrown step by step holds twice its size.
    result.reserve(std::count_if(profiles.cbegin(), profiles.cend(),
                                 [&](const Profile& p) { return belongsTo(p, subscriptionId); }));
    for (const auto& profile : profiles)
        if (belongsTo(profile, subscriptionId))
            result.append(profile);
    return result;
}

bool ProfileRepository::containsId(const QString& id) const
{
    return std::any_of(profiles.cbegin(), profiles.cend(), [&](const Profile& p) { return p.id == id; });
}

void ProfileRepository::replaceAll(const QList<Profile>& replacement)
{
    save(replacement);
}

void ProfileRepository::remove(const QString& id)
{
    QList<Profile> next = profiles;
    // Removes every profile with that id, not only the first. An id that is not present still
    // rewrites the unchanged list.
    next.removeIf([&](const Profile& p) { return p.id == id; });
    save(std::move(next));
}

} // namespace norv
