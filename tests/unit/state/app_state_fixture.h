#pragma once

#include <gtest/gtest.h>

#include <memory>

#include <QHash>
#include <QTemporaryDir>

#include "fake_vpn_service.h"
#include "l10n/l10n.h"
#include "loopback_http_server.h"
#include "state/app_state.h"
#include "storage/kv_store.h"
#include "test_support.h"

#include "utils/logger.h"
#include <QCoro/QCoroTimer>

namespace testsupport {

// vless link to `host` named `name`; its profile id depends on host and port only.
inline QString vlessLink(const QString& host, const QString& name, int port = 443)
{
    return QStringLiteral("vless://11111111-2222-3333-4444-555555555555@%1:%2?security=tls&type=tcp#%3")
        .arg(host)
        .arg(port)
        .arg(name);
}

// An application state over a private store, a fake VPN service, a loopback
// subscription server, a settable clock and waits that only yield one turn
// of the event loop (the durations asked for are recorded).
class AppStateFixture : public ::testing::Test {
protected:
    struct Served {
        int status = 200;
        QByteArray body;
        HeaderList headers;
    };

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        norv::KvStore::setInstance(norv::KvStore::open(dir.filePath(QStringLiteral("norv_store.json")), {}));
        norv::L10n::instance().overrideLocale(QStringLiteral("en"));
        norv::vpnLogBuffer().clear();
    }
    void TearDown() override
    {
        state.reset();
        norv::KvStore::setInstance(nullptr);
    }

    norv::KvStore& store() { return norv::KvStore::instance(); }

    // An empty store for the next case of a table; make a new state after it.
    void useFreshStore(const char* name)
    {
        norv::KvStore::setInstance(
            norv::KvStore::open(dir.filePath(QString::fromLatin1(name) + QStringLiteral(".json")), {}));
    }

    // One turn of the event loop, then more while `hold` is set; counts
    // itself in `ended` when done.
    static QCoro::Task<void> yieldWhile(std::shared_ptr<bool> hold, std::shared_ptr<int> ended)
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        while (*hold)
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        ++*ended;
    }

    // The service calls other than the core measurements of health checks.
    QStringList callsBesidesTests() const
    {
        QStringList result = vpn.calls;
        result.removeAll(QStringLiteral("urlTest"));
        return result;
    }

    norv::AppState& makeState()
    {
        norv::AppState::Options options;
        options.service = &vpn;
        options.now = [this] { return clock; };
        options.wait = [this](std::chrono::milliseconds duration) {
            waits.append(duration);
            return yieldWhile(holdWaits, waitsEnded);
        };
        options.tcpConnect = [this](QString host, int port) -> QCoro::Task<std::optional<int>> {
            probed.append(QStringLiteral("%1:%2").arg(host).arg(port));
            const auto found = tcpResults.constFind(host);
            co_return found == tcpResults.cend() ? std::nullopt : std::optional<int>(*found);
        };
        options.latencyNotifyInterval = latencyNotifyInterval;
        state = std::make_unique<norv::AppState>(options);
        return *state;
    }

    // Serves `links` (one per line) at `path` with the given title.
    QString serve(const QString& path, const QStringList& links, const QString& title = QStringLiteral("Norv"))
    {
        served[path] = Served{200, links.join(u'\n').toUtf8(), {{"profile-title", title.toUtf8()}}};
        return url(path);
    }
    QString url(const QString& path) const { return server.url(path).toString(); }
    int requestsFor(const QString& path) const
    {
        int count = 0;
        for (const HttpRequest& request : server.requests())
            count += QString::fromUtf8(request.target) == path ? 1 : 0;
        return count;
    }

    bool logHas(const QString& text) const
    {
        for (const norv::VpnLogEntry& entry : norv::vpnLogBuffer().entries())
            if (entry.message.contains(text))
                return true;
        return false;
    }

    // Imports a subscription of `hosts` (names "Name <host>") served at `path`.
    QString importServers(const QString& path, const QStringList& hosts, std::optional<bool> makeActive = std::nullopt)
    {
        QStringList links;
        for (const QString& host : hosts)
            links.append(vlessLink(host, QStringLiteral("Name ") + host));
        const norv::ImportResult result = runTask(state->importSubscription(serve(path, links), makeActive));
        EXPECT_TRUE(result.success) << result.message.toStdString();
        return norv::Subscription::idForUrl(url(path));
    }

    norv::Profile profileOn(const QString& host) const
    {
        for (const norv::Profile& profile : state->profiles())
            if (profile.host == host)
                return profile;
        ADD_FAILURE() << "no profile on " << host.toStdString();
        return {};
    }

    QTemporaryDir dir;
    FakeVpnService vpn;
    QDateTime clock = QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);
    QList<std::chrono::milliseconds> waits;
    // Set to keep every wait pending until it is cleared.
    std::shared_ptr<bool> holdWaits = std::make_shared<bool>(false);
    // Waits that have run out.
    std::shared_ptr<int> waitsEnded = std::make_shared<int>(0);
    QStringList probed;
    QHash<QString, int> tcpResults; // host -> ms; missing: no answer
    std::chrono::milliseconds latencyNotifyInterval = norv::AppState::kLatencyNotifyInterval;
    QHash<QString, Served> served;
    LoopbackHttpServer server{[this](const HttpRequest& request) {
        const auto found = served.constFind(QString::fromUtf8(request.target));
        if (found == served.cend())
            return httpAnswer(404, "not found");
        return httpAnswer(found->status, found->body, found->headers);
    }};
    std::unique_ptr<norv::AppState> state;
};

} // namespace testsupport
