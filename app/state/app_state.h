#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "connection_status.h"
#include "features/keys/key_resolver.h"
#include "features/profiles/profile.h"
#include "features/profiles/profile_repository.h"
#include "features/routing/routing_profile.h"
#include "features/routing/routing_settings.h"
#include "features/subscriptions/subscription.h"
#include "features/subscriptions/subscription_repository.h"
#include "import_result.h"
#include "services/latency_probe.h"
#include "services/vpn_service.h"
#include "task_result.h"

namespace norv {

class KvStore;

// The central controller every screen reads and calls: the server library
// (profiles, subscriptions, routing settings, the selection) and the
// connection it drives through the VPN service. Says `changed()` once after
// each change the screens must show; `notice(text)` carries texts the
// screens show for a few seconds.
//
// C++ callers use the typed operations. QML reads the properties below and
// calls the Q_INVOKABLEs; each asynchronous one returns a task whose
// `.then(result => ...)` receives a TaskResult: `message` is the import's
// message, or the failure's text when `ok` is false.
class AppState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application root creates the application state")

    Q_PROPERTY(Status status READ qmlStatus NOTIFY changed)
    Q_PROPERTY(bool autoSelect READ autoSelect NOTIFY changed)
    // Empty when nothing is selected.
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY changed)
    // The selected profile's subscription id; empty when none.
    Q_PROPERTY(QString activeSubscriptionId READ activeSubscriptionId NOTIFY changed)
    // {mode: "subscription"|"ruDirect", bypassLan, blockAds, blockQuic,
    //  appMode: "all"|"bypass"|"only", apps: [text], mobileProfileId}
    Q_PROPERTY(QVariantMap routing READ routingInfo NOTIFY changed)
    Q_PROPERTY(QString routingMode READ routingModeName NOTIFY changed)
    Q_PROPERTY(int profileCount READ profileCount NOTIFY changed)
    // Whether any latency probe is in flight.
    Q_PROPERTY(bool probing READ anyProbing NOTIFY changed)
    // Block internet without VPN (the kill switch).
    Q_PROPERTY(bool killSwitch READ killSwitch NOTIFY changed)
    // The tunnel is down and the kill switch still blocks.
    Q_PROPERTY(bool blocked READ blocked NOTIFY changed)

public:
    // ConnectionStatus for QML, in the same order.
    enum class Status { Disconnected, Connecting, Connected };
    Q_ENUM(Status)

    static constexpr auto kRoutingSettingsKey = "routing_settings";
    static constexpr auto kAutoSelectKey = "auto_select";
    static constexpr auto kKillSwitchKey = "kill_switch";
    static constexpr std::chrono::seconds kHealthCheckDelay{3};
    static constexpr std::chrono::seconds kCoreTestSettle{2};
    static constexpr int kMaxAutoSwitches = 2;
    static constexpr int kHysteria2ProbePort = 443;
    static constexpr std::chrono::milliseconds kLatencyNotifyInterval{100};
    // More servers than a person can use; the store and every screen stay quick below it.
    static constexpr qsizetype kMaxServers = 60'000;

    // Resolves after the given time; tests answer at once or when they choose.
    using Wait = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;

    // Everything the state asks of its surroundings; the defaults are the
    // process-wide service and store, the system clock and real time.
    struct Options {
        VpnService* service = nullptr; // none: VpnService::instance()
        KvStore* store = nullptr;      // none: KvStore::instance()
        std::function<QDateTime()> now;
        Wait wait;
        std::chrono::milliseconds healthCheckDelay = kHealthCheckDelay;
        std::chrono::milliseconds coreTestSettle = kCoreTestSettle;
        // The TCP connect of latency probes; none: LatencyProbe::tcp.
        LatencyProbe::Connector tcpConnect;
        // Latency results arriving faster than this share one changed().
        std::chrono::milliseconds latencyNotifyInterval = kLatencyNotifyInterval;
        KeyResolver::Limits fetchLimits;
    };

    // Loads the store's profiles, subscriptions and settings and migrates
    // profiles saved by older versions. Throws the store's
    // "KvStore.init() не вызван" when no store is open.
    explicit AppState(Options options, QObject* parent = nullptr);
    // The process-wide service and store.
    AppState();
    ~AppState() override;

    // --- Read-only views (lists are copies) ---
    QList<Profile> profiles() const;
    QList<Subscription> subscriptions() const;
    // Profiles without a subscription, in list order.
    QList<Profile> standaloneProfiles() const;
    QList<Profile> profilesOf(const QString& subscriptionId) const;
    std::optional<Subscription> subscriptionOf(const std::optional<Profile>& profile) const;
    std::optional<Subscription> activeSubscription() const;
    // The mobile configuration's server of the routing settings, or none.
    std::optional<Profile> mobileProfile() const;
    Q_INVOKABLE bool isRefreshing(const QString& subscriptionId) const;
    const std::optional<Profile>& selected() const { return m_selected; }
    bool autoSelect() const { return m_autoSelect; }
    const RoutingSettings& routing() const { return m_routing; }
    bool killSwitch() const { return m_killSwitch; }
    bool blocked() const;
    ConnectionStatus status() const { return m_status; }
    // The VPN service the state drives; screens follow its traffic and errors.
    VpnService& service() const { return *m_service; }

    // --- Server library ---
    // Never fail: the outcome and its message are in the result.
    QCoro::Task<ImportResult> importKey(QString text);
    // `makeActive` left out: true for a new subscription, false for a known one.
    QCoro::Task<ImportResult> importSubscription(QString url, std::optional<bool> makeActive = std::nullopt);
    // Never fails; a failure lands in the subscription's lastError.
    QCoro::Task<void> refreshSubscription(QString subscriptionId);
    // Refreshes every subscription whose interval has passed, one by one.
    QCoro::Task<void> refreshDueSubscriptions();
    // May disconnect when the selected server goes with it.
    QCoro::Task<void> removeSubscription(QString subscriptionId);
    // Leaves a running connection alone.
    Q_INVOKABLE void removeProfile(const QString& profileId);
    // Saves and reloads a running connection; equal settings change nothing.
    QCoro::Task<void> setRouting(RoutingSettings settings);
    // Saves the kill switch. A running tunnel takes it at once; turned off
    // while no tunnel runs, it ends the block a failed one left.
    QCoro::Task<void> setKillSwitch(bool on);

    // --- Connection ---
    // None when there is no server to use.
    std::optional<VpnSession> buildSession() const;
    QList<Profile> serversForSession() const;
    std::optional<RoutingProfile> routingProfileForSession() const;
    // Throws "Нет выбранного сервера" without a server; rethrows the service's failure.
    QCoro::Task<void> connect();
    // Marks the state disconnected also when the service fails, then rethrows.
    QCoro::Task<void> disconnect();
    QCoro::Task<void> switchToProfile(Profile profile);
    QCoro::Task<void> selectAuto(QString subscriptionId);
    QCoro::Task<void> probeLatencies(QList<Profile> profiles);
    Q_INVOKABLE bool isProbing(const QString& profileId) const;
    // Profile id -> milliseconds; -1: the probe failed.
    QHash<QString, int> latencyMs() const { return m_latencies; }
    // Follows the service's status and delay events; later calls do nothing.
    void bindVpnStatus();
    // Stops following the service and every pending step; notices end.
    void dispose();

    // --- QML surface ---
    Status qmlStatus() const { return static_cast<Status>(m_status); }
    QString selectedId() const;
    QString activeSubscriptionId() const;
    QVariantMap routingInfo() const;
    QString routingModeName() const;
    int profileCount() const;
    bool anyProbing() const { return !m_probing.isEmpty(); }
    QSet<QString> probingIds() const { return m_probing; }

    Q_INVOKABLE QCoro::QmlTask importKeyAsync(const QString& text);
    Q_INVOKABLE QCoro::QmlTask importSubscriptionAsync(const QString& url, const QVariant& makeActive = {});
    Q_INVOKABLE QCoro::QmlTask refreshSubscriptionAsync(const QString& subscriptionId);
    Q_INVOKABLE QCoro::QmlTask removeSubscriptionAsync(const QString& subscriptionId);
    // `changes` holds any of mode ("subscription"/"ruDirect"), bypassLan,
    // blockAds, blockQuic; the rest of the settings is kept.
    Q_INVOKABLE QCoro::QmlTask setRoutingAsync(const QVariantMap& changes);
    Q_INVOKABLE QCoro::QmlTask setKillSwitchAsync(bool on);
    Q_INVOKABLE QCoro::QmlTask connectAsync();
    Q_INVOKABLE QCoro::QmlTask disconnectAsync();
    Q_INVOKABLE QCoro::QmlTask switchToProfileAsync(const QString& profileId);
    Q_INVOKABLE QCoro::QmlTask selectAutoAsync(const QString& subscriptionId);
    // Empty list: every profile.
    Q_INVOKABLE QCoro::QmlTask probeLatenciesAsync(const QStringList& profileIds = {});

Q_SIGNALS:
    void changed();
    // Only the latencies or probing marks of these profiles changed, so that
    // a list of thousands redraws just their rows. changed() comes as well
    // when the selected profile is among them, and when a probe run starts
    // or ends.
    void latenciesChanged(const QStringList& profileIds);
    void notice(const QString& text);
    // The health check moved the tunnel off a server that stopped answering.
    void serverSwitched(const QString& from, const QString& to);

private:
    friend class AppStateTestAccess;

    // One operation on the library: its changes reach the store as one
    // write. When that write fails, the store and the state are back where
    // they were and commit() throws an Exception with the user's text.
    class LibraryChange {
    public:
        explicit LibraryChange(AppState& state);
        ~LibraryChange();
        LibraryChange(const LibraryChange&) = delete;
        LibraryChange& operator=(const LibraryChange&) = delete;
        void commit();

    private:
        void restore();

        AppState& m_state;
        KvStore::Batch m_batch;
        QList<Profile> m_profiles;
        QList<Subscription> m_subscriptions;
        std::optional<Profile> m_selected;
        bool m_autoSelect;
        RoutingSettings m_routing;
        bool m_killSwitch;
        bool m_done = false;
    };

    void notify()
    {
        // Whoever listens reads everything again, the latencies too.
        m_latenciesPending = false;
        m_latencyChanges.clear();
        Q_EMIT changed();
    }
    // For latency results of `profileIds`: at once when none came lately,
    // else once the interval is over, so that a list of thousands is not
    // redrawn per server.
    void notifyLatencies(const QStringList& profileIds);
    QDateTime now() const;
    QCoro::Task<void> wait(std::chrono::milliseconds duration) const;
    std::optional<Profile> profileById(const QString& id) const;
    // Tells the log the profiles held now, so that lines name them safely.
    void publishLogNames() const;

    // Server library
    static RoutingSettings loadRouting(const KvStore& store);
    void migrateLegacyProfiles();
    void applyServers(const Subscription& subscription, const QList<Profile>& profiles, bool makeActive);
    void setAutoSelect(bool value);
    QList<Profile> buildSubscriptionProfiles(const Subscription& subscription, const ResolvedKey& resolved) const;
    void dropLatenciesOf(const QString& subscriptionId, const QSet<QString>& keep = {});

    // Connection
    std::optional<VpnSession> mobileSession() const;
    std::optional<RoutingProfile> routingProfileFor(const Profile& profile) const;
    QCoro::Task<void> reloadIfConnected();
    QCoro::Task<void> switchRunning(std::optional<QString> tag, QString reason);
    // The selection goes back to what the running session pins.
    void selectRunningServer();
    // A selection made by an import: the running tunnel takes it as a pick would.
    void followSelection(const QString& reason);
    QCoro::Task<void> probeCore(QList<Profile> profiles);
    QCoro::Task<void> probeTcp(QList<Profile> profiles);
    void onVpnStatus(VpnConnectionStatus serviceStatus);
    void onVpnDelay(const VpnDelays& delays);
    void scheduleHealthCheck();
    QCoro::Task<void> checkSelectedServer(int generation);

    Options m_options;
    VpnService* m_service;
    KvStore* m_store;
    KeyResolver m_resolver;
    ProfileRepository m_profileRepository;
    SubscriptionRepository m_subscriptionRepository;

    std::optional<Profile> m_selected;
    bool m_autoSelect = false;
    RoutingSettings m_routing;
    bool m_killSwitch = false;
    ConnectionStatus m_status = ConnectionStatus::disconnected;
    QMetaObject::Connection m_statusSubscription;
    QMetaObject::Connection m_delaySubscription;
    QMetaObject::Connection m_blockingSubscription;
    bool m_statusBound = false;
    QHash<QString, int> m_latencies;
    QSet<QString> m_probing;
    QTimer m_latencyNotify;
    bool m_latenciesPending = false;
    QSet<QString> m_latencyChanges;
    bool m_refreshingDue = false;
    QSet<QString> m_refreshing;
    bool m_noticesOpen = true;
    int m_healthGeneration = 0;
    int m_autoSwitches = 0;
    // Turned false by dispose and destruction: pending steps stop touching the object.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace norv
