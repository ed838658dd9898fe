#include "profile_repository.h"

#include <QLoggingCategory>

#include "json_reader.h"

Q_LOGGING_CATEGORY(lcProfiles, "norv.profiles")

namespace norv {
namespace {

bool belongsTo(const Profile& profile, const QString& subscriptionId)
{
    return profile.subscriptionId == subscriptionId;
}

} // namespace

ProfileRepository::ProfileRepository()
    : ProfileRepository(KvStore::instance())
{
}

ProfileRepository::ProfileRepository(KvStore& storage)
    : storage(storage)
    , profiles(load())
{
}

QList<Profile> ProfileRepository::load() const
{
    const QString text = storage.getString(QLatin1StringView(kProfilesKey)).value_or(QString());
    try {
        return Profile::listFromJson(text);
    } catch (const JsonReadError& e) {
        // The old text stays in the store until the next save replaces it.
        qCWarning(lcProfiles) << "stored profiles are unreadable, starting empty:" << e.what();
        return {};
    }
}

void ProfileRepository::save()
{
    storage.setString(QLatin1StringView(kProfilesKey), Profile::listToJson(profiles));
}

std::optional<Profile> ProfileRepository::getActive() const
{
    const QString id = storage.getString(QLatin1StringView(kActiveIdKey)).value_or(QString());
    if (!id.isEmpty()) {
        for (const auto& profile : profiles)
            if (profile.id == id)
                return profile;
    }
    return profiles.isEmpty() ? std::nullopt : std::optional(profiles.first());
}

void ProfileRepository::setActiveId(const QString& id)
{
    storage.setString(QLatin1StringView(kActiveIdKey), id);
}

void ProfileRepository::addOrReplace(const Profile& profile)
{
    const auto found = std::find_if(profiles.begin(), profiles.end(), [&](const Profile& p) { return p.id == profile.id; });
    if (found != profiles.end())
        *found = profile;
    else
        profiles.prepend(profile);
    save();
}

void ProfileRepository::replaceForSubscription(const QString& subscriptionId, const QList<Profile>& replacement)
{
    const auto first = std::find_if(profiles.cbegin(), profiles.cend(),
                                    [&](const Profile& p) { return belongsTo(p, subscriptionId); });
    const qsizetype firstIndex = first == profiles.cend() ? 0 : first - profiles.cbegin();
    profiles.removeIf([&](const Profile& p) { return belongsTo(p, subscriptionId); });
    const qsizetype at = std::min(firstIndex, profiles.size());
    profiles.insert(at, replacement.size(), Profile());
    std::copy(replacement.cbegin(), replacement.cend(), profiles.begin() + at);
    save();
}

void ProfileRepository::removeBySubscription(const QString& subscriptionId)
{
    profiles.removeIf([&](const Profile& p) { return belongsTo(p, subscriptionId); });
    save();
}

QList<Profile> ProfileRepository::bySubscription(const QString& subscriptionId) const
{
    QList<Profile> result;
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
    profiles = replacement;
    save();
}

void ProfileRepository::remove(const QString& id)
{
    profiles.removeIf([&](const Profile& p) { return p.id == id; });
    save();
}

} // namespace norv
