#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>
#include <QString>

#include "extension_locator.h"
#include "tunnel_preferences.h"
#include "tunnel_protocol.h"

namespace corelink {

class TunnelSession;

// One tunnel configuration of this app and its connection. Loading hands out
// one object per saved configuration for as long as someone holds it, so a
// caller can tell "the configuration I already hold" by pointer.
//
// The asynchronous operations complete on the event loop and throw
// TunnelError on failure.
class TunnelManager : public std::enable_shared_from_this<TunnelManager> {
    struct PassKey {};

public:
    TunnelManager(PassKey, TunnelPreferences preferences, ExtensionLocator locator, QString id);
    ~TunnelManager();
    TunnelManager(const TunnelManager&) = delete;
    TunnelManager& operator=(const TunnelManager&) = delete;

    // Every saved configuration; their connections are attached to running
    // extensions before this answers.
    static QCoro::Task<std::vector<std::shared_ptr<TunnelManager>>>
    loadAllFromPreferences(TunnelPreferences preferences = TunnelPreferences::standard(),
                           ExtensionLocator locator = {});
    // A new, unsaved configuration (disabled, no protocol).
    static std::shared_ptr<TunnelManager> create(TunnelPreferences preferences = TunnelPreferences::standard(),
                                                 ExtensionLocator locator = {});

    const QString& configurationId() const { return m_id; }

    const std::optional<TunnelProtocol>& protocolConfiguration() const { return m_protocol; }
    void setProtocolConfiguration(std::optional<TunnelProtocol> protocol) { m_protocol = std::move(protocol); }
    const QString& localizedDescription() const { return m_description; }
    void setLocalizedDescription(QString description) { m_description = std::move(description); }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

    TunnelSession* connection() const { return m_connection.get(); }

    // Saves this configuration (it needs a protocol).
    QCoro::Task<void> saveToPreferences();
    // Re-reads this configuration from the saved ones; when it is no longer
    // saved, its connection becomes invalid.
    QCoro::Task<void> loadFromPreferences();
    // Removes it; a running tunnel of it is stopped.
    QCoro::Task<void> removeFromPreferences();

private:
    static std::shared_ptr<TunnelManager> cached(const TunnelPreferences& preferences, const ExtensionLocator& locator,
                                                 const QString& id);
    void apply(const TunnelRecord& record);
    TunnelRecord record() const;
    void updateConnection();

    TunnelPreferences m_preferences;
    QString m_id;
    QString m_description;
    bool m_enabled = false;
    std::optional<TunnelProtocol> m_protocol;
    bool m_saved = false;
    std::unique_ptr<TunnelSession, void (*)(TunnelSession*)> m_connection;
};

} // namespace corelink
