// The tray icon as a desktop sees it: a private session bus and X display of
// the test's own, a stand-in StatusNotifierWatcher and notification server,
// and the app's tray hook over an application state on the fake VPN service.
#include <csignal>
#include <cstdio>
#include <memory>

#include <sys/prctl.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>
#include <QWindow>

#include "app_state_fixture.h"
#include "desktop_fakes.h"
#include "features/shell/desktop_tray.h"
#include "l10n/l10n.h"

using namespace Qt::StringLiterals;
using namespace testsupport;
using norv::ConnectionStatus;
using norv::DesktopTray;

namespace {

// A helper process that prints one line once it is ready; ended by its id.
class Daemon {
public:
    // Waits up to 5 s for the start and 10 s for the first output, keeping that line trimmed; on a
    // timeout the line stays empty, which main takes as a skip.
    Daemon(const QString& program, const QStringList& arguments)
    {
        // It goes with the test also when the test is killed.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process.start(program, arguments);
        if (m_process.waitForStarted(5000) && m_process.waitForReadyRead(10000))
            m_line = QString::fromUtf8(m_process.readLine()).trimmed();
    }
    // Terminates first, kills after 3 s without an exit, then waits up to 3 s more for the end.
    ~Daemon()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }
    const QString& line() const { return m_line; }

private:
    QProcess m_process;
    QString m_line;
};

// One record for the whole process: the FakeDesktop in main and every test share it, so tests
// compare against counts taken earlier, never against zero.
DesktopRecord& record()
{
    static DesktopRecord shared;
    return shared;
}

struct MenuItem {
    int id = 0;
    QString label;
    bool enabled = true;
    bool checked = false;
    QList<MenuItem> children;

    // Depth-first, the node itself before its children; returns the first match in that order, or
    // null when none matches.
    const MenuItem* find(const QString& text) const
    {
        if (label == text)
            return this;
        for (const MenuItem& child : children)
            if (const MenuItem* found = child.find(text))
                return found;
        return nullptr;
    }
    // Only direct children, not deeper levels.
    QStringList labels() const
    {
        QStringList result;
        for (const MenuItem& child : children)
            result.append(child.label);
        return result;
    }
};

// Reads one dbusmenu layout node as id, property map and an array of variants each holding a child
// node, recursing into every child. Missing properties give an empty label, enabled true and
// unchecked; checked only when toggle-state is 1. Underscores are dropped so a label such as
// "_Quit" matches "Quit".
MenuItem readItem(const QDBusArgument& argument)
{
    MenuItem item;
    QVariantMap properties;
    argument.beginStructure();
    argument >> item.id >> properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        item.children.append(readItem(child.variant().value<QDBusArgument>()));
    }
    argument.endArray();
    argument.endStructure();
    item.label = properties.value(u"label"_s).toString().remove(u'_');
    item.enabled = properties.value(u"enabled"_s, true).toBool();
    item.checked = properties.value(u"toggle-state"_s, 0).toInt() == 1;
    return item;
}

class DesktopTrayDbusTest : public AppStateFixture {
protected:
    // Order matters: the window must be exposed and a server selected before the tray starts, and
    // the item count is taken before the start so this tray's registration is told apart from
    // earlier tests'.
    void SetUp() override
    {
        AppStateFixture::SetUp();
        window.resize(300, 300);
        window.show();
        ASSERT_TRUE(waitUntil([&] { return window.isExposed(); }));
        makeState().bindVpnStatus();
        importServers(u"/sub"_s, {u"a.example"_s, u"b.example"_s});
        ASSERT_TRUE(state->selected());

        DesktopTray::Options options;
        options.state = state.get();
        options.window = &window;
        options.store = &store();
        // The counters show how often the tray asked to stop the VPN and to destroy the window;
        // the Quit case expects each once.
        options.platform.stopVpn = [this]() -> QCoro::Task<void> {
            ++stops;
            co_return;
        };
        options.platform.destroyWindow = [this]() { ++destroyed; };
        const qsizetype known = record().itemsNow().size();
        tray = DesktopTray::start(std::move(options));
        ASSERT_TRUE(tray->hasTrayIcon());
        ASSERT_TRUE(waitUntil([&] { return record().itemsNow().size() > known; }, std::chrono::seconds(10)))
            << "the item registers with the watcher";
        // The newest registered service is this tray's item, the destination of every call below.
        item = record().itemsNow().last();
    }
    void TearDown() override
    {
        // The tray goes before the fixture, whose state and store it points at.
        tray.reset();
        AppStateFixture::TearDown();
    }

    // Calls the app on the bus without blocking its own event loop.
    QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(item, path, interface, method);
        message.setArguments(arguments);
        // The 5 s call timeout runs out before the 6 s wait, so a silent app gives an error reply.
        QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(message, 5000);
        waitUntil([&] { return pending.isFinished(); }, std::chrono::seconds(6));
        return pending.reply();
    }

    MenuItem menu()
    {
        // Parent 0 and depth -1 ask for the whole tree with every property; the layout is the
        // reply's second argument.
        const QDBusMessage reply = call(u"/MenuBar"_s, u"com.canonical.dbusmenu"_s, u"GetLayout"_s,
                                        {0, -1, QStringList()});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // An empty root makes find fail, so entry() keeps polling.
        if (reply.arguments().size() < 2)
            return {};
        return readItem(reply.arguments().at(1).value<QDBusArgument>());
    }

    // Waits until the menu holds an entry labelled `label` and returns it.
    std::optional<MenuItem> entry(const QString& label)
    {
        std::optional<MenuItem> found;
        // The whole layout is fetched each round, since entries change only after the app updates
        // its menu.
        waitUntil([&] {
            const MenuItem root = menu();
            if (const MenuItem* item = root.find(label))
                found = *item;
            return found.has_value();
        });
        return found;
    }

    void click(const QString& label)
    {
        const std::optional<MenuItem> target = entry(label);
        ASSERT_TRUE(target) << "no menu entry " << label.toStdString() << " in "
                            << menu().labels().join(u", "_s).toStdString();
        // Arguments are the item id, the event name, its data as a variant and a timestamp.
        const QDBusMessage reply = call(u"/MenuBar"_s, u"com.canonical.dbusmenu"_s, u"Event"_s,
                                        {target->id, u"clicked"_s, QVariant::fromValue(QDBusVariant(0)), 0u});
        ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
    }

    QByteArray iconPixels()
    {
        // Each pixmap comes as width, height and bytes; the bytes of all pixmaps are joined, so a
        // change in any of them changes the result.
        const QDBusMessage reply = call(u"/StatusNotifierItem"_s, u"org.freedesktop.DBus.Properties"_s, u"Get"_s,
                                        {u"org.kde.StatusNotifierItem"_s, u"IconPixmap"_s});
        if (reply.arguments().isEmpty())
            return {};
        const QDBusArgument pixmaps = reply.arguments().first().value<QDBusVariant>().variant().value<QDBusArgument>();
        QByteArray all;
        pixmaps.beginArray();
        while (!pixmaps.atEnd()) {
            int width = 0;
            int height = 0;
            QByteArray bytes;
            pixmaps.beginStructure();
            pixmaps >> width >> height >> bytes;
            pixmaps.endStructure();
            all += bytes;
        }
        pixmaps.endArray();
        return all;
    }

    QStringList notifications() const { return record().notificationsNow(); }

    QWindow window;
    std::unique_ptr<DesktopTray> tray;
    QString item;
    int stops = 0;
    int destroyed = 0;
};

} // namespace

TEST_F(DesktopTrayDbusTest, TheMenuFollowsTheStateAndActs)
{
    const MenuItem off = menu();
    // The first two entries are the status line and the selected server, the status being disabled
    // text.
    ASSERT_GE(off.children.size(), 4);
    EXPECT_EQ(off.children[0].label, u"VPN is off"_s);
    EXPECT_EQ(off.children[1].label, u"Server: Name a.example"_s);
    EXPECT_FALSE(off.children[0].enabled) << "words, not actions";
    const QByteArray offIcon = iconPixels();
    EXPECT_FALSE(offIcon.isEmpty());

    click(u"Connect"_s);
    ASSERT_TRUE(waitUntil([&] { return state->status() == ConnectionStatus::connected; }));
    ASSERT_TRUE(entry(u"VPN is on"_s));
    // Compared with the icon taken while off, so a state change must change the pixels.
    EXPECT_NE(iconPixels(), offIcon) << "the icon shows the state";

    // The servers of the subscription and Auto, picked from the submenu.
    click(u"Name b.example"_s);
    ASSERT_TRUE(waitUntil([&] { return state->selected() && state->selected()->host == u"b.example"_s; }));
    const std::optional<MenuItem> picked = entry(u"Name b.example"_s);
    ASSERT_TRUE(picked);
    // The check mark may arrive after the selection, so it is polled.
    EXPECT_TRUE(waitUntil([&] { return entry(u"Name b.example"_s)->checked; }));
    click(u"Auto"_s);
    ASSERT_TRUE(waitUntil([&] { return state->autoSelect(); }));

    // The menu follows a language switch.
    norv::L10n::instance().overrideLocale(u"ru"_s);
    // Russian labels for the on status and for Disconnect show the menu was rebuilt in the new
    // language.
    EXPECT_TRUE(entry(u"VPN включён"_s));
    EXPECT_TRUE(entry(u"Отключить"_s));
    norv::L10n::instance().overrideLocale(u"en"_s);

    click(u"Disconnect"_s);
    ASSERT_TRUE(waitUntil([&] { return state->status() == ConnectionStatus::disconnected; }));

    // Show window brings back a window hidden in the tray; Quit stops the VPN once.
    window.close();
    // Closing hides the window into the tray instead of ending the app.
    EXPECT_FALSE(window.isVisible()) << "closed into the tray";
    click(u"Show window"_s);
    EXPECT_TRUE(waitUntil([&] { return window.isVisible(); }));
    click(u"Quit"_s);
    // Quit ends with destroyWindow; stopVpn must have run exactly once before it.
    ASSERT_TRUE(waitUntil([&] { return destroyed == 1; }));
    EXPECT_EQ(stops, 1);
}

TEST_F(DesktopTrayDbusTest, NotifyIsCalledOncePerEvent)
{
    const qsizetype before = notifications().size();
    // Closing into the tray says so the first time only.
    window.close();
    // Exactly one notification for the first close into the tray.
    ASSERT_TRUE(waitUntil([&] { return notifications().size() == before + 1; }));
    EXPECT_TRUE(notifications().last().startsWith(u"Norv VPN keeps running | "_s));
    // After reveal, a second close must add nothing, which the counts below check.
    tray->reveal();
    window.close();

    testsupport::runTask(state->connect());
    ASSERT_TRUE(waitUntil([&] { return state->status() == ConnectionStatus::connected; }));
    // Two identical errors are emitted; only one notification is expected for them.
    Q_EMIT vpn.error(u"core exited"_s);
    Q_EMIT vpn.error(u"core exited"_s);
    ASSERT_TRUE(waitUntil([&] { return notifications().size() == before + 2; }));
    EXPECT_EQ(notifications().last(), u"VPN disconnected | core exited"_s);

    // Nothing more arrives for the events already told.
    waitUntil([] { return false; }, std::chrono::milliseconds(300));
    // The count stays at two: one for the close, one for the error.
    EXPECT_EQ(notifications().size(), before + 2);
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (QStandardPaths::findExecutable(u"dbus-daemon"_s).isEmpty()
        || QStandardPaths::findExecutable(u"Xvfb"_s).isEmpty()) {
        std::puts("skipped: dbus-daemon and Xvfb are needed for a private bus and display");
        // 77 is the exit code that test harnesses such as Automake's and CTest's SKIP_RETURN_CODE
        // read as a skipped test.
        return 77;
    }
    // --print-address=1 writes the bus address to standard output once the bus is up; Xvfb with
    // -displayfd 1 writes its display number there when ready, and Daemon keeps each as its line.
    Daemon bus(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--nopidfile"_s, u"--print-address=1"_s});
    Daemon display(u"Xvfb"_s,
                   {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1024x768x24"_s, u"-nolisten"_s, u"tcp"_s});
    if (bus.line().isEmpty() || display.line().isEmpty()) {
        std::puts("skipped: the private bus or display did not start");
        return 77;
    }
    // Set before QApplication is made, so Qt's session bus and X connection reach the private
    // ones.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.line().toUtf8());
    qputenv("DISPLAY", (u":"_s + display.line()).toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Qt's own desktop support, the same on every machine.
    qunsetenv("QT_QPA_PLATFORMTHEME");
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("DESKTOP_SESSION");
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(u"Norv VPN"_s);
    // Made after QApplication and served from its own thread, because the tray calls the watcher
    // with blocking calls from the main thread.
    testsupport::FakeDesktop desktop(bus.line(), record());
    if (!desktop.ready()) {
        std::puts("the stand-ins could not take their names on the private bus");
        return 1;
    }
    return RUN_ALL_TESTS();
}
