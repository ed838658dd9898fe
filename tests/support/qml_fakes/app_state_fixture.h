#pragma once

#include <map>
#include <memory>

#include <QCoro/QCoroSignal>
#include <QDateTime>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantMap>

#include "../fake_vpn_service.h"
#include "../test_support.h"
#include "features/profiles/profile_factory.h"
#include "features/profiles/profile_repository.h"
#include "features/subscriptions/subscription_repository.h"
#include "state/app_state.h"
#include "storage/kv_store.h"

namespace norvtest {

// Seeds and drives the application state that QML tests hand to screens.
class AppStateFixture : public QObject {
    Q_OBJECT
    Q_PROPERTY(norv::AppState* appState READ appState NOTIFY appStateChanged)
    Q_PROPERTY(QStringList vpnCalls READ vpnCalls NOTIFY vpnCallsChanged)
    // Latency probes of single servers started so far; while `holdProbes`,
    // they wait (and the state keeps probing) until it turns false.
    Q_PROPERTY(int probes READ probes NOTIFY probesChanged)
    Q_PROPERTY(bool holdProbes READ holdProbes WRITE setHoldProbes NOTIFY probesChanged)

public:
    explicit AppStateFixture(QString directory) : m_directory(std::move(directory)) { reset(); }

    norv::AppState* appState() const { return m_state.get(); }
    QStringList vpnCalls() const { return m_vpn.calls; }
    int probes() const { return m_probes; }
    bool holdProbes() const { return m_holdProbes; }
    void setHoldProbes(bool hold)
    {
        m_holdProbes = hold;
        Q_EMIT probesChanged();
        if (!hold)
            Q_EMIT probesReleased();
    }

    // The ids of a subscription's servers in list order; of the standalone
    // keys for an empty id.
    Q_INVOKABLE QStringList profileIdsOf(const QString& subscriptionId) const
    {
        QStringList ids;
        const QList<norv::Profile> profiles = subscriptionId.isEmpty() ? m_state->standaloneProfiles()
                                                                       : m_state->profilesOf(subscriptionId);
        for (const norv::Profile& profile : profiles)
            ids.append(profile.id);
        return ids;
    }
    Q_INVOKABLE QStringList subscriptionIds() const
    {
        QStringList ids;
        for (const norv::Subscription& subscription : m_state->subscriptions())
            ids.append(subscription.id);
        return ids;
    }
    // The stored name of a server; empty when unknown.
    Q_INVOKABLE QString profileName(const QString& profileId) const
    {
        for (const norv::Profile& profile : m_state->profiles()) {
            if (profile.id == profileId)
                return profile.name;
        }
        return {};
    }
    // Milliseconds, -1 for a failed probe, undefined when never measured.
    Q_INVOKABLE QVariant latencyOf(const QString& profileId) const
    {
        const QHash<QString, int> latencies = m_state->latencyMs();
        const auto found = latencies.constFind(profileId);
        return found == latencies.cend() ? QVariant() : QVariant(*found);
    }

    // An empty store and a fresh state; the fake service forgets its calls.
    Q_INVOKABLE void reset()
    {
        ++m_generation;
        norv::KvStore::setInstance(
            norv::KvStore::open(m_directory + QStringLiteral("/store-%1.json").arg(m_generation), {}));
        m_vpn.calls.clear();
        m_vpn.startError.reset();
        m_vpn.reloadError.reset();
        m_vpn.stopError.reset();
        m_vpn.selectError.reset();
        m_vpn.urlTestError.reset();
        m_vpn.setStopped();
        m_probes = 0;
        setHoldProbes(false);
        m_vpn.reportBlocking(false);
        rebuild();
    }

    // Imports key text as the add-server sheet would; answers the import's message.
    Q_INVOKABLE QString addKey(const QString& text) { return testsupport::runTask(m_state->importKey(text)).message; }

    // Stores a subscription with the servers of `links` and answers its id.
    // `options` may carry url, expiresAt, uploadBytes, downloadBytes,
    // totalBytes, description, supportUrl, webPageUrl, announce, hideUrl,
    // updateIntervalHours, lastUpdatedAt (null: never), lastError and select (true to make
    // its first server the selected one).
    Q_INVOKABLE QString addSubscription(const QString& title, const QStringList& links, const QVariantMap& options = {})
    {
        norv::Subscription subscription;
        subscription.url = options
                               .value(QStringLiteral("url"),
                                      QStringLiteral("https://sub.example/%1").arg(++m_subscriptions))
                               .toString();
        subscription.id = norv::Subscription::idForUrl(subscription.url);
        subscription.addedAt = QDateTime::currentDateTime();
        // lastUpdatedAt: null leaves the subscription never refreshed.
        const QDateTime updatedAt = options.contains(QStringLiteral("lastUpdatedAt"))
                                        ? options.value(QStringLiteral("lastUpdatedAt")).toDateTime()
                                        : QDateTime::currentDateTime();
        if (updatedAt.isValid())
            subscription.lastUpdatedAt = updatedAt;
        if (options.contains(QStringLiteral("lastError")))
            subscription.lastError = options.value(QStringLiteral("lastError")).toString();
        norv::SubscriptionMeta& meta = subscription.meta;
        meta.title = title;
        const auto text = [&](const char* key) -> std::optional<QString> {
            const QString name = QString::fromLatin1(key);
            return options.contains(name) ? std::optional<QString>(options.value(name).toString()) : std::nullopt;
        };
        const auto number = [&](const char* key) -> std::optional<qint64> {
            const QString name = QString::fromLatin1(key);
            return options.contains(name) ? std::optional<qint64>(options.value(name).toLongLong()) : std::nullopt;
        };
        if (options.contains(QStringLiteral("expiresAt")))
            meta.expiresAt = options.value(QStringLiteral("expiresAt")).toDateTime();
        meta.uploadBytes = number("uploadBytes");
        meta.downloadBytes = number("downloadBytes");
        meta.totalBytes = number("totalBytes");
        meta.updateIntervalHours = number("updateIntervalHours");
        meta.description = text("description");
        meta.supportUrl = text("supportUrl");
        meta.webPageUrl = text("webPageUrl");
        meta.announce = text("announce");
        meta.hideUrl = options.value(QStringLiteral("hideUrl"), false).toBool();

        const QList<norv::Profile> profiles = norv::ProfileFactory::fromAllKeys(
            links.join(u'\n'), norv::ProfileOrigin{meta.expiresAt, subscription.id, subscription.url});
        norv::SubscriptionRepository(norv::KvStore::instance()).upsert(subscription);
        norv::ProfileRepository repository(norv::KvStore::instance());
        repository.replaceForSubscription(subscription.id, profiles);
        if (!profiles.isEmpty() && options.value(QStringLiteral("select"), false).toBool())
            repository.setActiveId(profiles.first().id);
        rebuild();
        return subscription.id;
    }

    // What the tunnel reports: "starting", "started", "stopping" or "stopped".
    Q_INVOKABLE void setVpnStatus(const QString& status)
    {
        for (auto s : {norv::VpnConnectionStatus::stopped, norv::VpnConnectionStatus::starting,
                       norv::VpnConnectionStatus::started, norv::VpnConnectionStatus::stopping}) {
            if (norv::vpnConnectionStatusName(s) == status)
                Q_EMIT m_vpn.status(s);
        }
    }

    // The kill switch blocks, or no longer does, as the tunnel would say.
    Q_INVOKABLE void setBlocking(bool blocking) { m_vpn.reportBlocking(blocking); }

    // A latency as the running core reports it; negative: no answer.
    Q_INVOKABLE void setLatency(const QString& profileId, int ms) { Q_EMIT m_vpn.delay({{profileId, ms}}); }

    // The next "start", "reload", "stop", "select" or "urlTest" fails with `message`.
    Q_INVOKABLE void failNext(const QString& operation, const QString& message)
    {
        const std::map<QString, std::optional<QString>*> errors{{QStringLiteral("start"), &m_vpn.startError},
                                                                {QStringLiteral("reload"), &m_vpn.reloadError},
                                                                {QStringLiteral("stop"), &m_vpn.stopError},
                                                                {QStringLiteral("select"), &m_vpn.selectError},
                                                                {QStringLiteral("urlTest"), &m_vpn.urlTestError}};
        if (const auto found = errors.find(operation); found != errors.end())
            *found->second = message;
    }

    // Answers of the next core measurement: profile id -> milliseconds.
    Q_INVOKABLE void setCoreLatencies(const QVariantMap& results)
    {
        m_vpn.urlTestResults.clear();
        for (auto it = results.cbegin(); it != results.cend(); ++it)
            m_vpn.urlTestResults.insert(it.key(), it.value().toInt());
    }

Q_SIGNALS:
    void appStateChanged();
    void vpnCallsChanged();
    void probesChanged();
    void probesReleased();

private:
    // The service knows nothing of the state it served before.
    class Vpn : public testsupport::FakeVpnService {
    public:
        void setStopped() { setRunning(std::nullopt, {}); }
    };

    void rebuild()
    {
        norv::AppState::Options options;
        options.service = &m_vpn;
        options.wait = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
        options.tcpConnect = [this](QString, int) -> QCoro::Task<std::optional<int>> {
            // A local: the closure may be gone once the probe resumes.
            AppStateFixture* fixture = this;
            ++fixture->m_probes;
            Q_EMIT fixture->probesChanged();
            if (fixture->m_holdProbes)
                co_await qCoro(fixture, &AppStateFixture::probesReleased);
            co_return std::nullopt;
        };
        auto next = std::make_unique<norv::AppState>(options);
        QQmlEngine::setObjectOwnership(next.get(), QQmlEngine::CppOwnership);
        next->bindVpnStatus();
        QObject::connect(next.get(), &norv::AppState::changed, this, &AppStateFixture::vpnCallsChanged);
        std::swap(m_state, next);
        Q_EMIT appStateChanged();
        Q_EMIT vpnCallsChanged();
        // The old state goes once QML bindings have moved to the new one.
        if (next)
            next.release()->deleteLater();
    }

    QString m_directory;
    Vpn m_vpn;
    std::unique_ptr<norv::AppState> m_state;
    int m_generation = 0;
    int m_subscriptions = 0;
    int m_probes = 0;
    bool m_holdProbes = false;
};

} // namespace norvtest
