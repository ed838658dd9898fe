// The application state over the whole connection stack: a subscription
// fetched from a loopback server, a real connection through the plug-in,
// norv-tunnel and the fake core, and the health check moving off a server
// that stopped answering.
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "qt_printers.h"

#include "l10n/l10n.h"
#include "loopback_http_server.h"
#include "state/app_state.h"
#include "storage/kv_store.h"
#include "test_support.h"
#include "utils/logger.h"
#include "utils/time_limit.h"
#include "vpn_stack.h"

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using norv::ConnectionStatus;
using norv::VpnConnectionStatus;
using testsupport::runTask;
using testsupport::VpnStack;
using testsupport::waitUntil;

namespace {

const QString kVlessUser = u"11111111-2222-3333-4444-555555555555"_s;
const QString kTrojanPassword = u"Zq8pT2vN-secret"_s;

QString vlessLink(const QString& hostAndPort, const QString& name)
{
    return u"vless://%1@%2?security=tls&type=tcp#%3"_s.arg(kVlessUser, hostAndPort, name);
}

// Waits of the state: a health check holds until the test lets it run, and
// ends with the state so that none is left pending after the test.
QCoro::Task<void> gatedWait(std::shared_ptr<bool> open, QPointer<norv::AppState> state,
                            std::chrono::milliseconds duration)
{
    while (!*open && state)
        co_await norv::sleepWhileAlive(state, 10ms);
    if (state)
        co_await norv::sleepWhileAlive(state, duration);
}

bool logHas(const QString& text)
{
    for (const norv::VpnLogEntry& entry : norv::vpnLogBuffer().entries())
        if (entry.message.contains(text))
            return true;
    return false;
}

class AppStateStackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(storeDirectory.isValid());
        norv::KvStore::setInstance(norv::KvStore::open(storeDirectory.filePath(u"norv_store.json"_s), {}));
        norv::L10n::instance().overrideLocale(u"en"_s);
        norv::vpnLogBuffer().clear();

        norv::AppState::Options options;
        options.service = &stack.service();
        options.wait = [this](std::chrono::milliseconds duration) {
            return gatedWait(checksMayRun, state.get(), duration);
        };
        options.healthCheckDelay = 200ms;
        state = std::make_unique<norv::AppState>(options);
        QObject::connect(state.get(), &norv::AppState::notice, [this](const QString& text) { notices << text; });
    }

    void TearDown() override
    {
        // The state goes before the service it drives; the stack then ends
        // any tunnel still running.
        state.reset();
        norv::KvStore::setInstance(nullptr);
    }

    norv::Profile profileAt(const QString& host, int port) const
    {
        for (const norv::Profile& profile : state->profiles())
            if (profile.host == host && profile.port == port)
                return profile;
        ADD_FAILURE() << "no profile at " << host.toStdString() << ':' << port;
        return {};
    }

    VpnStack stack;
    QTemporaryDir storeDirectory;
    std::shared_ptr<bool> checksMayRun = std::make_shared<bool>(false);
    QStringList notices;
    testsupport::LoopbackHttpServer subscriptionServer{[](const testsupport::HttpRequest& request) {
        if (request.target != "/sub/norv")
            return testsupport::httpAnswer(404, "not found");
        // Two servers share a host; the other host's server comes first, so
        // a fallback that ignored the host would pick it.
        const QStringList links = {vlessLink(u"127.0.0.1:443"_s, u"Amsterdam"_s),
                                   u"trojan://%1@127.0.0.2:443?security=tls&type=tcp#Berlin"_s.arg(kTrojanPassword),
                                   vlessLink(u"127.0.0.1:8443"_s, u"Amsterdam backup"_s)};
        return testsupport::httpAnswer(200, links.join(u'\n').toUtf8(), {{"profile-title", "Norv"}});
    }};
    std::unique_ptr<norv::AppState> state;
};

} // namespace

TEST_F(AppStateStackTest, HealthCheckMovesOffADeadPinnedServerToOneOnTheSameHost)
{
    state->bindVpnStatus();
    const norv::ImportResult imported = runTask(
        state->importSubscription(subscriptionServer.url(u"/sub/norv"_s).toString()), 20s);
    ASSERT_TRUE(imported.success) << imported.message.toStdString();
    EXPECT_EQ(imported.message, u"Subscription “Norv”: 3 servers"_s);
    const norv::Profile pinned = profileAt(u"127.0.0.1"_s, 443);
    const norv::Profile sameHost = profileAt(u"127.0.0.1"_s, 8443);
    ASSERT_TRUE(state->selected());
    ASSERT_EQ(state->selected()->id, pinned.id) << "a new subscription's first server is selected";
    ASSERT_FALSE(state->autoSelect());

    runTask(state->connect(), 40s);
    ASSERT_TRUE(waitUntil([&] { return state->status() == ConnectionStatus::connected; }, 20s))
        << "statuses heard: " << stack.statuses.size() << "; errors: " << stack.errors.join(u" | "_s).toStdString();
    ASSERT_TRUE(stack.service().current());
    EXPECT_EQ(stack.service().current()->selectedId, std::optional<QString>(pinned.id));
    EXPECT_EQ(stack.service().runningTags().size(), 3);
    const qint64 extension = stack.extensionPid();
    ASSERT_GT(extension, 0);
    const qsizetype statusesWhenConnected = stack.statuses.size();

    stack.setDeadAddresses({u"127.0.0.1:443"_s});
    *checksMayRun = true;
    ASSERT_TRUE(waitUntil([&] { return !notices.isEmpty(); }, 30s))
        << "no fallback; errors: " << stack.errors.join(u" | "_s).toStdString();

    EXPECT_EQ(notices, QStringList{u"“Amsterdam” isn’t responding – switched to “Amsterdam backup”"_s});
    ASSERT_TRUE(state->selected());
    EXPECT_EQ(state->selected()->id, sameHost.id);
    ASSERT_TRUE(stack.service().current());
    EXPECT_EQ(stack.service().current()->selectedId, std::optional<QString>(sameHost.id));
    EXPECT_TRUE(logHas(u"Автонастройка: %1 не отвечает → %2"_s.arg(norv::profileLogName(pinned.name, pinned.id),
                                                                   norv::profileLogName(sameHost.name, sameHost.id))));
    // The replacement was in the running core: switched there, not reconnected.
    for (const VpnConnectionStatus status : stack.statuses.mid(statusesWhenConnected))
        EXPECT_EQ(status, VpnConnectionStatus::started);
    EXPECT_EQ(state->status(), ConnectionStatus::connected);
    EXPECT_TRUE(stack.errors.isEmpty()) << stack.errors.join(u'\n').toStdString();

    runTask(state->disconnect(), 20s);
    EXPECT_TRUE(stack.waitForStatus(VpnConnectionStatus::stopped));
    EXPECT_EQ(state->status(), ConnectionStatus::disconnected);
    EXPECT_TRUE(stack.environment.waitForExit(extension));

    // The links' user parts are credentials: no log line holds them.
    ASSERT_TRUE(logHas(u"startSession"_s));
    for (const norv::VpnLogEntry& entry : norv::vpnLogBuffer().entries()) {
        EXPECT_FALSE(entry.message.contains(kVlessUser)) << entry.message.toStdString();
        EXPECT_FALSE(entry.message.contains(kTrojanPassword)) << entry.message.toStdString();
    }
}
