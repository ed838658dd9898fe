/*
 * Ties each saved tunnel configuration to one shared TunnelManager and its TunnelSession. A
 * process-wide map keyed by preferences file and configuration id holds weak references, so
 * loading again hands back the object a caller already holds, for as long as it lives. Each change
 * to the identifier, the saved state or the enabled state is pushed to the session through
 * updateConnection. Operations that may change what runs then call refresh to attach to a running
 * extension.
 */
#include "tunnel_manager.h"

#include <map>

#include <QUuid>

#include "tunnel_error.h"
#include "tunnel_session.h"

namespace corelink {
namespace {

// Live configurations by preferences file and id.
std::map<std::pair<QString, QString>, std::weak_ptr<TunnelManager>>& liveManagers()
{
    // The weak pointers never keep a manager alive, and expired entries are swept whenever any
    // manager is destroyed.
    static std::map<std::pair<QString, QString>, std::weak_ptr<TunnelManager>> managers;
    return managers;
}

void releaseSession(TunnelSession* session)
{
    // Its own signals or coroutines may be on the stack right now.
    if (session)
        session->deleteLater();
}

} // namespace

// With releaseSession as the session's deleter, the session is deleted on the event loop rather
// than together with the manager.
TunnelManager::TunnelManager(PassKey, TunnelPreferences preferences, ExtensionLocator locator, QString id)
    : m_preferences(std::move(preferences)), m_id(std::move(id)),
      m_connection(new TunnelSession(std::move(locator)), releaseSession)
{
}

TunnelManager::~TunnelManager()
{
    std::erase_if(liveManagers(), [](const auto& entry) { return entry.second.expired(); });
}

std::shared_ptr<TunnelManager> TunnelManager::create(TunnelPreferences preferences, ExtensionLocator locator)
{
    return std::make_shared<TunnelManager>(PassKey{}, std::move(preferences), std::move(locator),
                                           QUuid::createUuid().toString(QUuid::WithoutBraces));
}

std::shared_ptr<TunnelManager> TunnelManager::cached(const TunnelPreferences& preferences,
                                                     const ExtensionLocator& locator, const QString& id)
{
    // operator[] creates an empty slot on a first lookup; lock() then fails and a new manager
    // fills that slot.
    auto& slot = liveManagers()[{preferences.filePath(), id}];
    if (auto live = slot.lock())
        return live;
    auto manager = std::make_shared<TunnelManager>(PassKey{}, preferences, locator, id);
    slot = manager;
    return manager;
}

QCoro::Task<std::vector<std::shared_ptr<TunnelManager>>>
TunnelManager::loadAllFromPreferences(TunnelPreferences preferences, ExtensionLocator locator)
{
    std::vector<std::shared_ptr<TunnelManager>> managers;
    for (const TunnelRecord& record : preferences.load()) {
        auto manager = cached(preferences, locator, record.id);
        manager->apply(record);
        managers.push_back(std::move(manager));
    }
    // Attaching starts only after every record has been applied, and the managers are refreshed
    // one after another.
    for (const auto& manager : managers)
        co_await manager->m_connection->refresh();
    co_return managers;
}

QCoro::Task<void> TunnelManager::saveToPreferences()
{
    if (!m_protocol)
        throw TunnelError(QStringLiteral("The VPN configuration has no protocol"));
    m_preferences.store(record());
    // A created manager enters the cache only on its first save, so later loads of the same id
    // return this very object.
    if (!m_saved) {
        m_saved = true;
        liveManagers()[{m_preferences.filePath(), m_id}] = weak_from_this();
    }
    updateConnection();
    co_await m_connection->refresh();
}

QCoro::Task<void> TunnelManager::loadFromPreferences()
{
    const auto records = m_preferences.load();
    const auto found = std::find_if(records.begin(), records.end(), [&](const auto& r) { return r.id == m_id; });
    // When the configuration was removed elsewhere, the manager keeps its last values but its
    // session turns invalid.
    if (found == records.end()) {
        m_saved = false;
        updateConnection();
        co_return;
    }
    apply(*found);
    co_await m_connection->refresh();
}

QCoro::Task<void> TunnelManager::removeFromPreferences()
{
    m_preferences.remove(m_id);
    m_connection->stopTunnel();
    m_saved = false;
    updateConnection();
    co_return;
}

void TunnelManager::apply(const TunnelRecord& record)
{
    m_description = record.localizedDescription;
    m_enabled = record.enabled;
    m_protocol = record.protocol;
    m_saved = true;
    updateConnection();
}

TunnelRecord TunnelManager::record() const
{
    return TunnelRecord{m_id, m_description, m_enabled, m_protocol};
}

void TunnelManager::updateConnection()
{
    m_connection->configure(m_protocol ? m_protocol->providerBundleIdentifier : QString(), m_saved, m_enabled);
}

} // namespace corelink
