#pragma once

#include <optional>

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include "features/routing/routing_settings.h"

namespace norv {

// The service's view of the tunnel.
enum class VpnConnectionStatus { stopped, starting, started, stopping };

QString vpnConnectionStatusName(VpnConnectionStatus status);

// Bytes per second through the tunnel over the last sampling interval.
struct VpnTraffic {
    qint64 up = 0;
    qint64 down = 0;

    bool operator==(const VpnTraffic&) const = default;
};

// Server tag -> delay in milliseconds, -1 when the server did not answer.
using VpnDelays = QHash<QString, int>;

// Drives the proxy core. Its four event streams are the signals below.
class VpnEngine : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Prepares the working directory and writes the configuration.
    virtual QCoro::Task<void> init(QString configJson) = 0;
    // init for a configuration still held as a document: an engine that edits
    // it before writing saves decoding the whole text again. Gives the text
    // written. By default the document is encoded and handed to init.
    virtual QCoro::Task<QString> initDocument(nlohmann::ordered_json config);
    // Asks for permission, then starts the tunnel.
    virtual QCoro::Task<void> start() = 0;
    // Applies a new configuration to the running tunnel.
    virtual QCoro::Task<void> reload(QString configJson) = 0;
    // reload for a document, as initDocument is to init.
    virtual QCoro::Task<void> reloadDocument(nlohmann::ordered_json config);
    virtual QCoro::Task<void> stop() = 0;
    virtual void configureApps(AppSplitMode mode, const QStringList& apps) = 0;
    // Dormant in this edition: always none on this platform.
    virtual void setMobileConfigJson(std::optional<QString> json) = 0;
    // Whether the next start or reload has the tunnel block what does not go
    // through it; ignored by default.
    virtual void configureKillSwitch(bool on, bool bypassLocalNetwork);
    // Measures every server of the running configuration; results arrive as delay().
    virtual QCoro::Task<void> urlTest() = 0;
    // Server tags of the last configuration written or read back.
    virtual QSet<QString> runningServerTags() const = 0;
    virtual std::optional<QDateTime> connectedAt() const = 0;
    // Why the tunnel last went down, as the tunnel layer reported it; none by default.
    virtual QCoro::Task<std::optional<QString>> lastError();
    // Whether the kill switch blocks now, asked afresh; false by default.
    virtual QCoro::Task<bool> checkBlocking();

Q_SIGNALS:
    void status(norv::VpnConnectionStatus status);
    // The status source failed (an unreadable bridge event).
    void statusError(const QString& message);
    void traffic(norv::VpnTraffic traffic);
    void delay(const norv::VpnDelays& delays);
    // Tunnel errors reported by the plug-in.
    void tunnelError(const QString& message);
    // Whether the kill switch blocks, with each status the plug-in reports.
    void blocking(bool blocking);
};

} // namespace norv
