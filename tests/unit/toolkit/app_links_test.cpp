/*
 * Exercises AppLinks, which lets a later launch of the app pass its command-line link and
 * activation token to the running instance over a local socket, and which also serves one-line
 * request and answer exchanges on that socket. The first AppLinks whose forwardToRunningInstance
 * returns false becomes the listener, and later ones connect, send and return true. Links and
 * wake-ups arrive as linkReceived and activationRequested signals, with links held until someone
 * connects to linkReceived, and requests wait until setRequestHandler is called. A lock at
 * lockPath(socket) decides which launch may serve, and each test uses its own temporary directory
 * so that sockets are never shared.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "app_links.h"
#include "instance_lock.h"
#include "test_support.h"

using toolkit::AppLinks;
using namespace Qt::StringLiterals;

TEST(AppLinks, TakesTheInitialLinkFromTheCommandLine)
{
    // Only an argument with one of the accepted link schemes is taken, wherever it stands among
    // the arguments; options and plain text give no link.
    const struct {
        QStringList args;
        QString link;
    } cases[] = {
        {{u"app"_s}, {}},
        {{u"app"_s, u"--verbose"_s}, {}},
        {{u"app"_s, u"not a link"_s}, {}},
        {{u"app"_s, u"norv://import?key=abc"_s}, u"norv://import?key=abc"_s},
        {{u"app"_s, u"-x"_s, u"tandravpn://connect"_s}, u"tandravpn://connect"_s},
    };
    for (const auto& c : cases) {
        // The socket path does not exist, which shows that reading the initial link needs no
        // running instance.
        AppLinks links(c.args, QStringLiteral("/nonexistent/sock"));
        EXPECT_EQ(links.initialLink().value_or(QUrl()).toString(), c.link) << c.args.join(u' ').toStdString();
    }
}

TEST(AppLinks, SecondLaunchForwardsItsLinkToTheFirst)
{
    QTemporaryDir dir;
    // The socket lies in a subdirectory that does not exist yet, so the first instance must create
    // that directory itself.
    const QString socket = dir.filePath(QStringLiteral("links/app.sock"));

    AppLinks first({QStringLiteral("app")}, socket);
    // false means nobody answered on the socket, so this instance becomes the listener.
    ASSERT_FALSE(first.forwardToRunningInstance());
    QSignalSpy links(&first, &AppLinks::linkReceived);
    QSignalSpy wakeUps(&first, &AppLinks::activationRequested);

    AppLinks second({QStringLiteral("app"), QStringLiteral("norv://add?url=x")}, socket);
    // true tells the caller that a running instance took this launch and its link.
    EXPECT_TRUE(second.forwardToRunningInstance());
    ASSERT_TRUE(testsupport::waitUntil([&] { return links.size() == 1; }));
    EXPECT_EQ(links.first().first().toUrl(), QUrl(QStringLiteral("norv://add?url=x")));
    EXPECT_EQ(wakeUps.size(), 1);

    // A launch without a link still wakes the first instance but adds no link.
    AppLinks third({QStringLiteral("app")}, socket);
    EXPECT_TRUE(third.forwardToRunningInstance());
    ASSERT_TRUE(testsupport::waitUntil([&] { return wakeUps.size() == 2; }));
    EXPECT_EQ(links.size(), 1);

    // Only the owner may use the socket.
    EXPECT_EQ(QFileInfo(socket).permissions()
                  & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
              QFileDevice::Permissions());
}

// The launch's activation token travels with its link (or alone), so that
// the first instance may take the focus in the launch's name.
TEST(AppLinks, ALaunchHandsOverItsActivationToken)
{
    QTemporaryDir dir;
    const QString socket = dir.filePath(QStringLiteral("app.sock"));
    AppLinks first({QStringLiteral("app")}, socket);
    ASSERT_FALSE(first.forwardToRunningInstance());
    QSignalSpy links(&first, &AppLinks::linkReceived);
    QSignalSpy wakeUps(&first, &AppLinks::activationRequested);

    // Each launch sets a token, and received is what the first instance's activationRequested is
    // expected to carry for it, in launch order.
    const struct {
        QStringList args;
        QByteArray token;
        QByteArray received;
    } launches[] = {
        {{u"app"_s, u"norv://import?url=a"_s}, "kwin-8121-3_TIME4242", "kwin-8121-3_TIME4242"},
        {{u"app"_s}, "9f6b2c", "9f6b2c"},
        {{u"app"_s}, {}, {}},
        // A token that would break the line is not sent.
        {{u"app"_s}, "two words", {}},
    };
    // later is destroyed right after forwarding, so what it sent must not depend on it staying
    // alive.
    for (const auto& launch : launches) {
        AppLinks later(launch.args, socket);
        later.setActivationToken(launch.token);
        ASSERT_TRUE(later.forwardToRunningInstance());
    }
    // All four launches wake the first instance, the one whose token was rejected as well, but
    // only the first launch carries a link.
    ASSERT_TRUE(testsupport::waitUntil([&] { return wakeUps.size() == 4; }));
    for (qsizetype i = 0; i < wakeUps.size(); ++i)
        EXPECT_EQ(wakeUps.at(i).first().toByteArray(), launches[i].received) << i;
    ASSERT_TRUE(testsupport::waitUntil([&] { return links.size() == 1; }));
    EXPECT_EQ(links.first().first().toUrl(), QUrl(u"norv://import?url=a"_s));

    // launchActivationToken prefers XDG_ACTIVATION_TOKEN over DESKTOP_STARTUP_ID and gives an
    // empty array when neither variable is set.
    qputenv("XDG_ACTIVATION_TOKEN", "wayland-token");
    qputenv("DESKTOP_STARTUP_ID", "x11-id_TIME1");
    EXPECT_EQ(AppLinks::launchActivationToken(), QByteArray("wayland-token"));
    qunsetenv("XDG_ACTIVATION_TOKEN");
    EXPECT_EQ(AppLinks::launchActivationToken(), QByteArray("x11-id_TIME1"));
    qunsetenv("DESKTOP_STARTUP_ID");
    EXPECT_TRUE(AppLinks::launchActivationToken().isEmpty());
}

TEST(AppLinks, ReplacesAStaleSocket)
{
    QTemporaryDir dir;
    const QString socket = dir.filePath(QStringLiteral("app.sock"));
    {
        // A leftover plain file sits at the socket path, and the first instance must replace it
        // rather than take it for a live peer.
        QFile stale(socket);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    AppLinks first({QStringLiteral("app")}, socket);
    EXPECT_FALSE(first.forwardToRunningInstance());
    AppLinks second({QStringLiteral("app")}, socket);
    EXPECT_TRUE(second.forwardToRunningInstance());
}

TEST(AppLinks, KeepsLinksThatArriveBeforeAnyoneListens)
{
    QTemporaryDir dir;
    const QString socket = dir.filePath(QStringLiteral("app.sock"));
    AppLinks first({QStringLiteral("app")}, socket);
    ASSERT_FALSE(first.forwardToRunningInstance());
    // Only activationRequested is watched here; nobody is connected to linkReceived yet.
    QSignalSpy wakeUps(&first, &AppLinks::activationRequested);

    // Two links while the application is still starting.
    for (const char* link : {"norv://import?url=a", "tandravpn://import?url=b"})
        ASSERT_TRUE(AppLinks({QStringLiteral("app"), QString::fromLatin1(link)}, socket).forwardToRunningInstance());
    // The wake-ups show that both launches were received while their links are still held back.
    ASSERT_TRUE(testsupport::waitUntil([&] { return wakeUps.size() == 2; }));

    // Connecting the first listener releases the held links in the order they arrived.
    QSignalSpy links(&first, &AppLinks::linkReceived);
    ASSERT_TRUE(testsupport::waitUntil([&] { return links.size() == 2; }));
    EXPECT_EQ(links.at(0).first().toUrl(), QUrl(QStringLiteral("norv://import?url=a")));
    EXPECT_EQ(links.at(1).first().toUrl(), QUrl(QStringLiteral("tandravpn://import?url=b")));

    // Delivered once: a later listener gets only what arrives after it.
    QSignalSpy later(&first, &AppLinks::linkReceived);
    ASSERT_TRUE(
        AppLinks({QStringLiteral("app"), QStringLiteral("norv://import?url=c")}, socket).forwardToRunningInstance());
    ASSERT_TRUE(testsupport::waitUntil([&] { return later.size() == 1; }));
    EXPECT_EQ(later.first().first().toUrl(), QUrl(QStringLiteral("norv://import?url=c")));
    EXPECT_EQ(links.size(), 3);
}

// Tools send requests on the launch socket; each gets one answer line, and
// they neither raise the window nor count as links.
TEST(AppLinks, AnswersRequestsOnceAHandlerTakesThem)
{
    QTemporaryDir dir;
    const QString socket = dir.filePath(QStringLiteral("app.sock"));
    // With no listener, request gives nullopt instead of throwing.
    EXPECT_EQ(testsupport::runTask(AppLinks::request(socket, "{}", std::chrono::seconds(1))), std::nullopt)
        << "nobody listens";

    AppLinks first({QStringLiteral("app")}, socket);
    ASSERT_FALSE(first.forwardToRunningInstance());
    QSignalSpy wakeUps(&first, &AppLinks::activationRequested);
    QSignalSpy links(&first, &AppLinks::linkReceived);

    // Sent while the application is still starting: it waits for the handler.
    auto early = AppLinks::request(socket, R"({"n":1})", std::chrono::seconds(5));
    QTimer::singleShot(100, &first, [&first] {
        // The handler is a coroutine, and the bytes it returns become the answer line.
        first.setRequestHandler([](QByteArray request) -> QCoro::Task<QByteArray> { co_return "got " + request; });
    });
    EXPECT_EQ(testsupport::runTask(std::move(early)), QByteArray(R"(got {"n":1})"));
    EXPECT_EQ(testsupport::runTask(AppLinks::request(socket, R"({"n":2})", std::chrono::seconds(5))),
              QByteArray(R"(got {"n":2})"));

    // The old hand-over goes on beside them.
    ASSERT_TRUE(
        AppLinks({QStringLiteral("app"), QStringLiteral("norv://import?url=a")}, socket).forwardToRunningInstance());
    ASSERT_TRUE(testsupport::waitUntil([&] { return links.size() == 1; }));
    // The requests raised no activation: the single wake-up comes from the link launch alone.
    EXPECT_EQ(wakeUps.size(), 1);
}

TEST(AppLinks, ALaunchWaitsForTheHolderOfTheLock)
{
    QTemporaryDir dir;
    const QString socket = dir.filePath(QStringLiteral("app.sock"));
    {
        // A tool at work on the settings holds the lock and does not listen.
        norv::tunnel::InstanceLock tool(AppLinks::lockPath(socket));
        ASSERT_TRUE(tool.tryLock());
        AppLinks blocked({QStringLiteral("app")}, socket);
        // With the lock held and nobody listening, forwarding gives up after 300 ms yet returns
        // true, so this launch neither serves nor creates the socket.
        EXPECT_TRUE(blocked.forwardToRunningInstance(std::chrono::milliseconds(300))) << "gives up, serves nothing";
        EXPECT_FALSE(QFileInfo::exists(socket));
    }
    AppLinks first({QStringLiteral("app")}, socket);
    // Once the lock is free, the launch takes it and becomes the listener.
    EXPECT_FALSE(first.forwardToRunningInstance(std::chrono::milliseconds(300)));
    norv::tunnel::InstanceLock tool(AppLinks::lockPath(socket));
    EXPECT_FALSE(tool.tryLock()) << "the first instance holds the lock while it runs";
}
