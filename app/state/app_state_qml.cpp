/*
 * Exposes AppState's coroutine operations to QML as QmlTask objects that always resolve to a
 * TaskResult. The public *Async methods first turn QML values (variants, maps, ids) into typed
 * arguments. They then pass the operation through afterDone or afterImport, which give every
 * outcome the same TaskResult shape. Finally, settled turns any thrown exception into a failed
 * result. The remaining getters read the selected profile and the routing settings held by
 * AppState.
 */
#include "app_state.h"

#include "dispatcher.h"

using namespace Qt::StringLiterals;

namespace norv {

namespace {

// Operations that return nothing count as ok with an empty message once they finish without
// throwing.
QCoro::Task<TaskResult> afterDone(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return TaskResult{true, QString()};
}

// Carries an import's own success flag and message across unchanged, so the user sees the
// importer's text.
QCoro::Task<TaskResult> afterImport(QCoro::Task<ImportResult> task)
{
    const ImportResult result = co_await std::move(task);
    co_return TaskResult{result.success, result.message};
}

// A failure reaches QML as a result that is not ok with the failure's text,
// never as an exception QML cannot catch.
QCoro::Task<QVariant> settled(QCoro::Task<TaskResult> task)
{
    TaskResult result;
    try {
        result = co_await std::move(task);
    } catch (...) {
        // The exception's description becomes the message, so QML shows the failure's text instead
        // of getting nothing.
        result = TaskResult{false, toolkit::describeException(std::current_exception())};
    }
    co_return QVariant::fromValue(result);
}

QCoro::QmlTask forQml(QCoro::Task<TaskResult> task)
{
    return QCoro::QmlTask(settled(std::move(task)));
}

// Builds an already-failed task without starting any operation. The coroutine lambda takes the
// text by value, so the coroutine frame owns its own copy of the message.
QCoro::QmlTask failedForQml(const QString& message)
{
    return forQml([](QString text) -> QCoro::Task<TaskResult> { co_return TaskResult{false, text}; }(message));
}

} // namespace

QString AppState::selectedId() const
{
    // An empty string means no profile is selected.
    return m_selected ? m_selected->id : QString();
}

QString AppState::activeSubscriptionId() const
{
    // Empty both when nothing is selected and when the selected profile has no subscription.
    return m_selected ? m_selected->subscriptionId.value_or(QString()) : QString();
}

// Keys and mode names here match those that setRoutingAsync reads back, so QML can send an edited
// copy of this map.
QVariantMap AppState::routingInfo() const
{
    return {{u"mode"_s, norv::routingModeName(m_routing.mode)},
            {u"bypassLan"_s, m_routing.bypassLan},
            {u"blockAds"_s, m_routing.blockAds},
            {u"blockQuic"_s, m_routing.blockQuic},
            {u"appMode"_s, appSplitModeName(m_routing.appMode)},
            {u"apps"_s, m_routing.apps},
            {u"mobileProfileId"_s, m_routing.mobileProfileId}};
}

QString AppState::routingModeName() const
{
    return norv::routingModeName(m_routing.mode);
}

int AppState::profileCount() const
{
    // Asks the repository for the full list on each call and returns only its size.
    return int(m_profileRepository.getAll().size());
}

QCoro::QmlTask AppState::importKeyAsync(const QString& text)
{
    return forQml(afterImport(importKey(text)));
}

QCoro::QmlTask AppState::importSubscriptionAsync(const QString& url, const QVariant& makeActive)
{
    // An undefined or null value from QML becomes nullopt, which leaves the choice to
    // importSubscription. Any other value is converted with toBool.
    const std::optional<bool> active = makeActive.isValid() && !makeActive.isNull()
                                           ? std::optional<bool>(makeActive.toBool())
                                           : std::nullopt;
    return forQml(afterImport(importSubscription(url, active)));
}

QCoro::QmlTask AppState::refreshSubscriptionAsync(const QString& subscriptionId)
{
    return forQml(afterDone(refreshSubscription(subscriptionId)));
}

QCoro::QmlTask AppState::removeSubscriptionAsync(const QString& subscriptionId)
{
    return forQml(afterDone(removeSubscription(subscriptionId)));
}

// Only keys present in the map change. Absent keys keep their current values through copyWith on
// m_routing. The keys appMode, apps and mobileProfileId are not read here.
QCoro::QmlTask AppState::setRoutingAsync(const QVariantMap& changes)
{
    RoutingSettings::Changes edit;
    if (const QVariant mode = changes.value(u"mode"_s); mode.isValid()) {
        // Only the names of the subscription and ruDirect modes are accepted. Any other text fails
        // at once, before any setting is touched.
        if (mode.toString() == norv::routingModeName(RoutingMode::subscription))
            edit.mode = RoutingMode::subscription;
        else if (mode.toString() == norv::routingModeName(RoutingMode::ruDirect))
            edit.mode = RoutingMode::ruDirect;
        else
            return failedForQml(u"Unknown routing mode: "_s + mode.toString());
    }
    if (changes.contains(u"bypassLan"_s))
        edit.bypassLan = changes.value(u"bypassLan"_s).toBool();
    if (changes.contains(u"blockAds"_s))
        edit.blockAds = changes.value(u"blockAds"_s).toBool();
    if (changes.contains(u"blockQuic"_s))
        edit.blockQuic = changes.value(u"blockQuic"_s).toBool();
    // The edit is applied to a copy of the current settings, and setRouting receives the complete
    // result.
    return forQml(afterDone(setRouting(m_routing.copyWith(edit))));
}

QCoro::QmlTask AppState::setKillSwitchAsync(bool on)
{
    return forQml(afterDone(setKillSwitch(on)));
}

QCoro::QmlTask AppState::connectAsync()
{
    return forQml(afterDone(connect()));
}

QCoro::QmlTask AppState::disconnectAsync()
{
    return forQml(afterDone(disconnect()));
}

QCoro::QmlTask AppState::switchToProfileAsync(const QString& profileId)
{
    // The id is resolved before anything starts. An unknown id fails with its text and no switch
    // is attempted.
    const std::optional<Profile> profile = profileById(profileId);
    if (!profile)
        return failedForQml(u"Unknown server: "_s + profileId);
    return forQml(afterDone(switchToProfile(*profile)));
}

QCoro::QmlTask AppState::selectAutoAsync(const QString& subscriptionId)
{
    return forQml(afterDone(selectAuto(subscriptionId)));
}

// An empty list selects every profile. Otherwise only repository profiles whose id is listed are
// chosen, in repository order. Listed ids that match nothing are skipped silently.
QCoro::QmlTask AppState::probeLatenciesAsync(const QStringList& profileIds)
{
    QList<Profile> chosen;
    for (const Profile& profile : m_profileRepository.getAll())
        if (profileIds.isEmpty() || profileIds.contains(profile.id))
            chosen.append(profile);
    return forQml(afterDone(probeLatencies(chosen)));
}

} // namespace norv
