#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QDateTime>
#include <QPointer>
#include <QTimer>

#include "services/corelink.h"
#include "services/vpn_engine.h"
#include "services/xray/geo_assets.h"

namespace norv {

// Drives the Xray core through the tunnel plug-in: writes "config.json" under
// the application support directory, starts, reloads and stops the tunnel,
// turns bridge events into statuses and samples traffic once a second.
class XrayVpnEngine : public VpnEngine {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    struct Options {
        // Empty: the platform's application support directory.
        QString supportDir;
        Clock clock;
        std::chrono::milliseconds sampleInterval{1000};
    };

    XrayVpnEngine();
    explicit XrayVpnEngine(Options options);
    ~XrayVpnEngine() override;

    int socksPort = 10808;
    QString title = QStringLiteral("Norv VPN");

    QCoro::Task<void> init(QString configJson) override;
    QCoro::Task<QString> initDocument(nlohmann::ordered_json config) override;
    QCoro::Task<void> start() override;
    QCoro::Task<void> reload(QString configJson) override;
    QCoro::Task<void> reloadDocument(nlohmann::ordered_json config) override;
    QCoro::Task<void> stop() override;
    void configureApps(AppSplitMode mode, const QStringList& apps) override;
    void setMobileConfigJson(std::optional<QString> json) override { m_mobileConfigJson = std::move(json); }
    void configureKillSwitch(bool on, bool bypassLocalNetwork) override { m_killSwitch = {on, bypassLocalNetwork}; }
    QCoro::Task<bool> checkBlocking() override;
    QCoro::Task<void> urlTest() override;
    QSet<QString> runningServerTags() const override;
    std::optional<QDateTime> connectedAt() const override { return m_connectedAt; }
    QCoro::Task<std::optional<QString>> lastError() override;

    AppSplitMode appMode() const { return m_appMode; }
    const QStringList& apps() const { return m_apps; }
    const QString& workDir() const { return m_workDir; }
    const GeoAssets& geo() const { return m_geo; }
    const QString& configPath() const { return m_configPath; }
    const QString& lastConfig() const { return m_lastConfig; }
    const KillSwitchOptions& killSwitch() const { return m_killSwitch; }
    bool isSampling() const { return m_trafficTimer != nullptr; }

    // One tick of the traffic sampler (the timer runs it every interval).
    QCoro::Task<void> sampleTraffic();

    // "log" object completed with the error log path and no access log.
    static QString completeLogSection(const QString& configJson, const QString& errorLogPath);
    static void completeLogSection(nlohmann::ordered_json& config, const QString& errorLogPath);

private:
    void prepareDirs();
    // Completes, encodes once and writes; gives the text written.
    QString writeConfig(nlohmann::ordered_json config);
    void attach();
    void subscribe();
    void onStatus(const XrayStatusEvent& event);
    void startTraffic();
    void stopTraffic();
    // Dormant in this edition: the mobile configuration is always none, so this only removes a stale file.
    std::optional<QString> writeMobileConfig();
    QCoro::Task<void> startTunnel();

    Options m_options;
    AppSplitMode m_appMode = AppSplitMode::all;
    QStringList m_apps;
    std::optional<QString> m_mobileConfigJson;
    KillSwitchOptions m_killSwitch;
    QMetaObject::Connection m_statusSubscription;
    QMetaObject::Connection m_statusErrors;
    std::optional<QDateTime> m_connectedAt;
    QTimer* m_trafficTimer = nullptr;
    std::optional<XrayStats> m_lastStats;
    std::optional<QDateTime> m_lastStatsAt;
    QString m_workDir;
    GeoAssets m_geo;
    QString m_configPath;
    QString m_lastConfig;
    bool m_dirsReady = false;
    // What the last start failed with, and a stop's error heard while a start
    // was still waiting for its answer.
    std::optional<QString> m_startFailure;
    std::optional<QString> m_heldError;
    bool m_startInFlight = false;
};

} // namespace norv
