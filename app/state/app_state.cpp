/*
 * Implements the application state's server library: importing keys and subscriptions, refreshing
 * and removing them, and saving routing and kill-switch settings. Each edit runs inside a
 * LibraryChange, which snapshots the repositories, selection and flags and opens one store batch.
 * A failed commit puts all of them back and throws the user's text. Only after a successful commit
 * does an operation call notify() and, where needed, move or reload the running tunnel. Coroutines
 * copy the shared m_alive flag before awaiting and check it afterwards, so they stop touching the
 * object once it is disposed or destroyed.
 */
#include "app_state.h"

#include <algorithm>
#include <stdexcept>

#include "dispatcher.h"
#include "features/keys/key_parser.h"
#include "features/profiles/profile_factory.h"
#include "l10n/l10n.h"
#include "storage/kv_store.h"
#include "utils/exception.h"
#include "utils/logger.h"
#include "utils/time_limit.h"

using namespace Qt::StringLiterals;

namespace norv {

namespace {

// qmlStatus() casts ConnectionStatus straight to Status, so the numeric values of these
// enumerators must stay equal.
static_assert(static_cast<int>(AppState::Status::Connected) == static_cast<int>(ConnectionStatus::connected));
static_assert(static_cast<int>(AppState::Status::Connecting) == static_cast<int>(ConnectionStatus::connecting));

// A missing profile, or one without a subscription id, never belongs to any subscription.
bool belongsTo(const std::optional<Profile>& profile, const QString& subscriptionId)
{
    return profile && profile->subscriptionId == subscriptionId;
}

// Compares server sets by id alone, ignoring order and duplicates; refreshSubscription uses it to
// decide whether a reload is needed.
QSet<QString> idsOf(const QList<Profile>& profiles)
{
    QSet<QString> ids;
    for (const Profile& profile : profiles)
        ids.insert(profile.id);
    return ids;
}

AppLocalizations& texts()
{
    return L10n::instance().s();
}

} // namespace

// Member initialisers run in declaration order, so the batch opens before the repositories are
// copied; the copies are what restore() writes back.
AppState::LibraryChange::LibraryChange(AppState& state)
    : m_state(state), m_batch(*state.m_store), m_profiles(state.m_profileRepository.getAll()),
      m_subscriptions(state.m_subscriptionRepository.getAll()), m_selected(state.m_selected),
      m_autoSelect(state.m_autoSelect), m_routing(state.m_routing), m_killSwitch(state.m_killSwitch)
{
}

// Any path that leaves the scope without commit(), such as an exception or an early co_return,
// rolls the in-memory state back.
AppState::LibraryChange::~LibraryChange()
{
    if (!m_done)
        restore();
}

// m_done is set before the batch commits, so after a failed write the destructor does not restore
// a second time. Log names are refreshed only once the write has succeeded.
void AppState::LibraryChange::commit()
{
    m_done = true;
    try {
        m_batch.commit();
    } catch (const StoreWriteError& error) {
        restore();
        // A full disk gets its own message; any other write error carries the store's text.
        throw Exception(error.diskFull() ? texts().storeNoSpace()
                                         : texts().storeSaveFailed(QString::fromUtf8(error.what())));
    }
    m_state.publishLogNames();
}

// Only the library and the three settings are restored; m_status, latencies and probing marks are
// left as they are.
void AppState::LibraryChange::restore()
{
    m_state.m_profileRepository.resetTo(m_profiles);
    m_state.m_subscriptionRepository.resetTo(m_subscriptions);
    m_state.m_selected = m_selected;
    m_state.m_autoSelect = m_autoSelect;
    m_state.m_routing = m_routing;
    m_state.m_killSwitch = m_killSwitch;
}

// The order matters: routing and the two flags are loaded before migration because its
// LibraryChange snapshots them. Migration runs before the log names and the active profile are
// read, so both already see the migrated profiles.
AppState::AppState(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)),
      m_service(m_options.service ? m_options.service : &VpnService::instance()),
      m_store(m_options.store ? m_options.store : &KvStore::instance()), m_resolver(m_options.fetchLimits),
      m_profileRepository(*m_store), m_subscriptionRepository(*m_store)
{
    m_routing = loadRouting(*m_store);
    m_autoSelect = m_store->getBool(QString::fromLatin1(kAutoSelectKey));
    m_killSwitch = m_store->getBool(QString::fromLatin1(kKillSwitchKey));
    migrateLegacyProfiles();
    publishLogNames();
    m_selected = m_profileRepository.getActive();
    m_latencyNotify.setSingleShot(true);
    m_latencyNotify.setInterval(m_options.latencyNotifyInterval);
    // The single-shot timer flushes latency results held back by notifyLatencies; an empty id list
    // stands for no particular rows.
    QObject::connect(&m_latencyNotify, &QTimer::timeout, this, [this] {
        if (m_latenciesPending)
            notifyLatencies({});
    });
}

AppState::AppState() : AppState(Options{}) {}

// Coroutines that still hold a copy of this flag see false after their next await and return
// without touching freed members.
AppState::~AppState()
{
    *m_alive = false;
}

QDateTime AppState::now() const
{
    return m_options.now ? m_options.now() : QDateTime::currentDateTime();
}

QCoro::Task<void> AppState::wait(std::chrono::milliseconds duration) const
{
    // Tests inject their own wait, which then decides when the step resumes.
    if (m_options.wait)
        return m_options.wait(duration);
    // Ends with the state, so that a check it scheduled does not outlive it.
    return sleepWhileAlive(this, duration);
}

// Linear scan over a copy of every profile; the first profile with the id wins.
std::optional<Profile> AppState::profileById(const QString& id) const
{
    for (const Profile& profile : m_profileRepository.getAll())
        if (profile.id == id)
            return profile;
    return std::nullopt;
}

void AppState::publishLogNames() const
{
    QList<std::pair<QString, QString>> names;
    const QList<Profile> all = m_profileRepository.getAll();
    names.reserve(all.size());
    for (const Profile& profile : all)
        names.append({profile.id, profile.name});
    setLoggedProfiles(names);
}

// --- Read-only views ---

QList<Profile> AppState::profiles() const
{
    return m_profileRepository.getAll();
}

QList<Subscription> AppState::subscriptions() const
{
    return m_subscriptionRepository.getAll();
}

// An empty subscription id counts the same as no subscription id.
QList<Profile> AppState::standaloneProfiles() const
{
    QList<Profile> result;
    for (const Profile& profile : m_profileRepository.getAll())
        if (!profile.subscriptionId || profile.subscriptionId->isEmpty())
            result.append(profile);
    return result;
}

QList<Profile> AppState::profilesOf(const QString& subscriptionId) const
{
    return m_profileRepository.bySubscription(subscriptionId);
}

std::optional<Subscription> AppState::subscriptionOf(const std::optional<Profile>& profile) const
{
    // A present but empty subscription id is still looked up, and that lookup decides the result.
    if (!profile || !profile->subscriptionId)
        return std::nullopt;
    return m_subscriptionRepository.byId(*profile->subscriptionId);
}

std::optional<Subscription> AppState::activeSubscription() const
{
    return subscriptionOf(m_selected);
}

std::optional<Profile> AppState::mobileProfile() const
{
    if (m_routing.mobileProfileId.isEmpty())
        return std::nullopt;
    return profileById(m_routing.mobileProfileId);
}

bool AppState::isRefreshing(const QString& subscriptionId) const
{
    return m_refreshing.contains(subscriptionId);
}

bool AppState::isProbing(const QString& profileId) const
{
    return m_probing.contains(profileId);
}

// --- Server library ---

RoutingSettings AppState::loadRouting(const KvStore& store)
{
    // A missing key yields an empty text, which fromStoredText has to turn into settings.
    return RoutingSettings::fromStoredText(
        store.getString(QString::fromLatin1(kRoutingSettingsKey)).value_or(QString()));
}

void AppState::migrateLegacyProfiles()
{
    // A legacy profile has a subscription URL but no subscription id.
    const auto isLegacy = [](const Profile& p) {
        return (!p.subscriptionId || p.subscriptionId->isEmpty()) && p.subscriptionUrl && !p.subscriptionUrl->isEmpty();
    };
    const QList<Profile> all = m_profileRepository.getAll();
    // Counting first means the common case, with nothing to migrate, opens no batch and writes
    // nothing.
    const auto legacy = std::count_if(all.cbegin(), all.cend(), isLegacy);
    if (legacy == 0)
        return;

    LibraryChange change(*this);
    QList<Profile> migrated;
    migrated.reserve(all.size());
    for (const Profile& profile : all) {
        if (!isLegacy(profile)) {
            migrated.append(profile);
            continue;
        }
        // The id is derived from the URL, so several legacy profiles with one URL share one
        // subscription. The byId check sees earlier upserts in this loop, so that subscription is
        // created only once.
        const QString id = Subscription::idForUrl(*profile.subscriptionUrl);
        if (!m_subscriptionRepository.byId(id)) {
            Subscription created;
            created.id = id;
            created.url = *profile.subscriptionUrl;
            created.meta.expiresAt = profile.expiresAt;
            created.addedAt = now();
            m_subscriptionRepository.upsert(created);
        }
        Profile linked = profile;
        linked.subscriptionId = id;
        migrated.append(linked);
    }
    // The active profile is read before replaceAll and set again afterwards, so migration does not
    // lose the selection.
    const std::optional<Profile> active = m_profileRepository.getActive();
    m_profileRepository.replaceAll(migrated);
    if (active)
        m_profileRepository.setActiveId(active->id);
    // commit() has already restored the state when it throws, so the profiles stay unlinked for
    // now.
    try {
        change.commit();
    } catch (const Exception& error) {
        // Tried again on the next start.
        logVpnError(u"Миграция не сохранена"_s, error);
        return;
    }
    logVpnInfo(u"Миграция: %1 профилей привязаны к подпискам"_s.arg(legacy));
}

void AppState::setAutoSelect(bool value)
{
    m_autoSelect = value;
    m_store->setBool(QString::fromLatin1(kAutoSelectKey), value);
}

QList<Profile> AppState::buildSubscriptionProfiles(const Subscription& subscription, const ResolvedKey& resolved) const
{
    // Every profile built from a subscription carries its expiry, id and URL, which refreshes and
    // removals rely on.
    return ProfileFactory::fromAllKeys(resolved.body, ProfileOrigin{.expiresAt = resolved.meta.expiresAt,
                                                                    .subscriptionId = subscription.id,
                                                                    .subscriptionUrl = subscription.url});
}

// Drops every latency whose key starts with the subscription id and a hyphen, unless the key is in
// keep. For subscription "abc", "abc-1" is dropped unless kept, and "abcd-1" is untouched. With
// the default empty keep, every matching entry goes.
void AppState::dropLatenciesOf(const QString& subscriptionId, const QSet<QString>& keep)
{
    const QString prefix = subscriptionId + u'-';
    m_latencies.removeIf(
        [&](const auto& entry) { return entry.key().startsWith(prefix) && !keep.contains(entry.key()); });
}

QCoro::Task<ImportResult> AppState::importKey(QString text)
{
    const ParsedKey parsed = KeyParser::parse(text);
    if (parsed.type == KeyType::unknown)
        co_return ImportResult{false, texts().importKeyUnsupported()};
    if (parsed.type == KeyType::subscription)
        co_return co_await importSubscription(parsed.text);

    const QList<Profile> built = ProfileFactory::fromAllKeys(parsed.text);
    if (built.isEmpty())
        co_return ImportResult{false, texts().importKeyUnrecognized()};
    // The limit is inclusive: 60,000 servers are accepted and 60,001 are rejected.
    if (built.size() > kMaxServers)
        co_return ImportResult{false, texts().importTooManyServers(built.size(), kMaxServers)};
    try {
        // The change lives inside the try, so it is destroyed, and restores on failure, before the
        // catch returns the message.
        LibraryChange change(*this);
        m_profileRepository.addOrReplaceAll(built);
        // Importing a key selects its first server and turns off automatic selection.
        m_selected = built.first();
        m_profileRepository.setActiveId(built.first().id);
        setAutoSelect(false);
        change.commit();
    } catch (const Exception& error) {
        co_return ImportResult{false, error.message()};
    }
    notify();
    followSelection(u"importKey"_s);
    co_return ImportResult{true, built.size() == 1 ? texts().importKeyAdded(built.first().name)
                                                   : texts().importKeyServersAdded(built.size())};
}

QCoro::Task<ImportResult> AppState::importSubscription(QString url, std::optional<bool> makeActive)
{
    const QString id = Subscription::idForUrl(url);
    const std::shared_ptr<bool> alive = m_alive;
    ResolvedKey resolved;
    std::exception_ptr failure;
    try {
        resolved = co_await m_resolver.fetchSubscription(url);
    } catch (...) {
        failure = std::current_exception();
    }
    // A fetch failure becomes a failed result carrying the loader's message; nothing in the
    // library changes.
    if (failure)
        co_return ImportResult{false, texts().importSubscriptionLoadError(messageOf(failure))};
    // After destruction the task ends with a default result and touches nothing more.
    if (!*alive)
        co_return ImportResult{};

    const std::optional<Subscription> existing = m_subscriptionRepository.byId(id);
    Subscription base;
    // A known subscription keeps its id and addedAt; copyWith then replaces the URL and meta,
    // stamps the update time and clears the last error.
    if (existing) {
        base = *existing;
    } else {
        base.id = id;
        base.url = url;
        base.meta = resolved.meta;
        base.addedAt = now();
    }
    const Subscription updated = base.copyWith(
        {.url = url, .meta = resolved.meta, .lastUpdatedAt = now(), .lastError = std::optional<QString>()});
    const QList<Profile> built = buildSubscriptionProfiles(updated, resolved);
    if (built.isEmpty())
        co_return ImportResult{false, describeImportFailure(resolved)};
    if (built.size() > kMaxServers)
        co_return ImportResult{false, texts().importTooManyServers(built.size(), kMaxServers)};

    // With makeActive unset: a new subscription takes the selection, and a refetched known one
    // leaves it alone.
    const bool activate = makeActive.value_or(!existing);
    try {
        LibraryChange change(*this);
        m_subscriptionRepository.upsert(updated);
        applyServers(updated, built, activate);
        change.commit();
    } catch (const Exception& error) {
        co_return ImportResult{false, error.message()};
    }
    notify();
    if (activate)
        followSelection(u"importSubscription"_s);
    co_return ImportResult{true, existing ? texts().importSubscriptionUpdated(built.size())
                                          : texts().importSubscriptionAdded(built.size(), updated.displayTitle())};
}

// The caller has already rejected an empty list, so profiles.first() is valid here. Latencies of
// servers that vanished are dropped, while kept ids keep their numbers.
void AppState::applyServers(const Subscription& subscription, const QList<Profile>& profiles, bool makeActive)
{
    const std::optional<Profile> previous = m_selected;
    m_profileRepository.replaceForSubscription(subscription.id, profiles);
    dropLatenciesOf(subscription.id, idsOf(profiles));

    if (makeActive) {
        m_selected = profiles.first();
        m_profileRepository.setActiveId(profiles.first().id);
        setAutoSelect(false);
        return;
    }
    if (!previous)
        return;
    const auto same = std::find_if(profiles.cbegin(), profiles.cend(),
                                   [&](const Profile& p) { return p.id == previous->id; });
    // The selection is refreshed with the newer copy of the same server; the active id stays as it
    // was.
    if (same != profiles.cend()) {
        m_selected = *same;
    } else if (belongsTo(previous, subscription.id)) {
        m_selected = profiles.first();
        m_profileRepository.setActiveId(profiles.first().id);
    }
}

QCoro::Task<void> AppState::refreshSubscription(QString subscriptionId)
{
    const std::optional<Subscription> looked = m_subscriptionRepository.byId(subscriptionId);
    // An unknown id, or one already being refreshed, returns at once, so one subscription never
    // has two fetches running.
    if (!looked || m_refreshing.contains(subscriptionId))
        co_return;
    m_refreshing.insert(subscriptionId);
    // Screens read isRefreshing through this notify to show the refresh running.
    notify();

    const std::shared_ptr<bool> alive = m_alive;
    std::exception_ptr failure;
    bool reload = false;
    try {
        const ResolvedKey resolved = co_await m_resolver.fetchSubscription(looked->url);
        // Removed while the fetch ran: nothing to write back to.
        const std::optional<Subscription> current = *alive ? m_subscriptionRepository.byId(subscriptionId)
                                                           : std::nullopt;
        if (current) {
            const QList<Profile> built = buildSubscriptionProfiles(*current, resolved);
            LibraryChange change(*this);
            // An unusable answer records lastError but keeps the old servers.
            if (built.isEmpty() || built.size() > kMaxServers) {
                const QString error = built.isEmpty() ? describeImportFailure(resolved)
                                                      : texts().importTooManyServers(built.size(), kMaxServers);
                m_subscriptionRepository.upsert(current->copyWith({.lastError = error}));
            } else {
                // This is read before applyServers, which may change m_selected.
                const bool serving = m_status == ConnectionStatus::connected && belongsTo(m_selected, subscriptionId);
                const QList<Profile> before = profilesOf(subscriptionId);
                const Subscription updated = current->copyWith(
                    {.meta = resolved.meta, .lastUpdatedAt = now(), .lastError = std::optional<QString>()});
                // Equal servers, equal meta and no earlier error leave only the timestamp new, so
                // it is kept without a store write.
                if (built == before && updated.meta == current->meta && !current->lastError) {
                    // Only the time is new: a large library is not rewritten for it.
                    m_subscriptionRepository.upsertUnsaved(updated);
                } else {
                    m_subscriptionRepository.upsert(updated);
                    applyServers(updated, built, false);
                    // A reload follows only when the tunnel runs on this subscription and the
                    // server ids changed; the same ids in another order give no reload.
                    reload = serving && idsOf(built) != idsOf(before);
                }
            }
            change.commit();
        }
        // By this point the change's scope has ended, so the library is saved before the tunnel
        // reloads.
        if (reload)
            co_await reloadIfConnected();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    // A failure from the fetch, the commit or the reload is logged and stored as lastError, unless
    // the subscription was removed meanwhile.
    if (failure) {
        if (const auto current = m_subscriptionRepository.byId(subscriptionId)) {
            logVpnError(u"Обновление подписки «%1»"_s.arg(current->displayTitle()), failure);
            try {
                m_subscriptionRepository.upsert(current->copyWith({.lastError = toolkit::describeException(failure)}));
            } catch (const StoreWriteError&) {
                // The store logged it; the error stays unsaved.
            }
        }
    }
    // The refreshing mark is cleared on every path that reaches here alive.
    m_refreshing.remove(subscriptionId);
    notify();
}

QCoro::Task<void> AppState::refreshDueSubscriptions()
{
    // One pass at a time; a second call during a pass returns immediately.
    if (m_refreshingDue)
        co_return;
    m_refreshingDue = true;
    const std::shared_ptr<bool> alive = m_alive;
    std::exception_ptr failure;
    try {
        const QDateTime at = now();
        for (const Subscription& subscription : m_subscriptionRepository.getAll()) {
            // Due when the subscription was never updated or its interval has passed. Updated at
            // 10:00 with a 6-hour interval, it is not due at 15:59 and is due at 16:00.
            const bool due = !subscription.lastUpdatedAt
                             || std::chrono::milliseconds(subscription.lastUpdatedAt->msecsTo(at))
                                    >= subscription.updateInterval();
            if (!due)
                continue;
            // The list is a copy; if a subscription was removed meanwhile, refreshSubscription
            // returns early for it.
            co_await refreshSubscription(subscription.id);
            if (!*alive)
                co_return;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    // The flag is cleared before rethrowing, so a failed pass does not block later ones.
    m_refreshingDue = false;
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> AppState::removeSubscription(QString subscriptionId)
{
    // This is checked before removal, since afterwards the profile's subscription is gone.
    const bool wasSelected = belongsTo(m_selected, subscriptionId);
    {
        LibraryChange change(*this);
        m_subscriptionRepository.remove(subscriptionId);
        m_profileRepository.removeBySubscription(subscriptionId);
        if (wasSelected) {
            // The repository decides what is active once the subscription's profiles are removed.
            m_selected = m_profileRepository.getActive();
            if (m_selected)
                m_profileRepository.setActiveId(m_selected->id);
        }
        // If commit throws, the exception ends the coroutine before any disconnect or notify.
        change.commit();
    }
    dropLatenciesOf(subscriptionId);

    std::exception_ptr failure;
    if (wasSelected) {
        // A tunnel that is still connecting is not disconnected here.
        if (m_status == ConnectionStatus::connected) {
            const std::shared_ptr<bool> alive = m_alive;
            try {
                co_await disconnect();
            } catch (...) {
                failure = std::current_exception();
            }
            if (!*alive)
                co_return;
        }
    }
    notify();
    if (failure)
        std::rethrow_exception(failure);
}

void AppState::removeProfile(const QString& profileId)
{
    // Only the in-memory selection follows; the running connection is left alone.
    const bool wasSelected = m_selected && m_selected->id == profileId;
    try {
        LibraryChange change(*this);
        m_profileRepository.remove(profileId);
        change.commit();
    } catch (const Exception& error) {
        // Called from the screen, which has nothing to show a failure with.
        if (m_noticesOpen)
            Q_EMIT notice(error.message());
        return;
    }
    // The latency is dropped only after a successful save.
    m_latencies.remove(profileId);
    if (wasSelected)
        m_selected = m_profileRepository.getActive();
    notify();
}

QCoro::Task<void> AppState::setRouting(RoutingSettings settings)
{
    // Equal settings give no write, no notify and no reload.
    if (settings == m_routing)
        co_return;
    LibraryChange change(*this);
    m_routing = std::move(settings);
    m_store->setString(QString::fromLatin1(kRoutingSettingsKey), QString::fromStdString(m_routing.toJson().dump()));
    // A failed save throws out of the task before notify and the reload.
    change.commit();
    notify();
    co_await reloadIfConnected();
}

QCoro::Task<void> AppState::setKillSwitch(bool on)
{
    if (on == m_killSwitch)
        co_return;
    LibraryChange change(*this);
    m_killSwitch = on;
    m_store->setBool(QString::fromLatin1(kKillSwitchKey), on);
    change.commit();
    notify();
    // A tunnel that is still connecting only gets the saved value; it is not reloaded.
    if (m_status == ConnectionStatus::connected)
        co_await reloadIfConnected();
    else if (!on && m_status == ConnectionStatus::disconnected)
        co_await disconnect(); // a user's stop ends a block, also one a killed tunnel left
}

} // namespace norv
