/*
 * Drives norv::UiAutomation over its local socket against a small QML scene: the fixture loads the
 * scene, starts the server in an owner-only temporary directory and connects one QLocalSocket
 * client to it. Each request is one compact JSON object on one line with a "do" verb, and ask
 * waits for exactly one reply line. The tests cover the socket's permissions and refusal of other
 * users, clicks and typing, what the server reports as shown, setting properties and grabbing the
 * window into a file.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include "test_support.h"
#include "tunnel_test_environment.h"
#include "ui_automation.h"

using namespace Qt::StringLiterals;

namespace {

// A window with the things a screen is made of: a button counting its
// clicks, a text field, a clipped list longer than its viewport and a hidden label.
const QByteArray kScene = R"(
import QtQuick
import QtQuick.Controls
Window {
    width: 300; height: 300; visible: true
    property int clicks: 0
    Button { objectName: "button"; text: "Press me"; y: 0; height: 40; onClicked: clicks++ }
    TextField { objectName: "field"; y: 50; width: 200; height: 40 }
    Text { objectName: "hidden"; text: "Never seen"; visible: false }
    ListView {
        objectName: "list"
        y: 100; width: 300; height: 100; clip: true
        model: 20
        delegate: Text { objectName: "row_" + index; height: 40; text: "Row " + index }
    }
}
)";

// Each test gets a fresh engine, scene, server and connected client; nothing is shared between
// tests.
class UiAutomationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine.loadData(kScene);
        ASSERT_FALSE(engine.rootObjects().isEmpty());
        // The scene's root object is the Window, so it is the first root object.
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        ASSERT_TRUE(window);
        // The directory is made owner-only before listen, since listen refuses a directory other
        // users can enter, as the first test shows.
        QFile::setPermissions(directory.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_TRUE(automation.listen(directory.path() + u"/ui.sock"_s));
        client.connectToServer(automation.serverPath());
        ASSERT_TRUE(testsupport::waitUntil([&] { return client.state() == QLocalSocket::ConnectedState; }));
    }

    // Returns an empty object when no reply line arrives in time, so any check on "ok" or another
    // member then fails instead of hanging.
    QJsonObject ask(const QJsonObject& command)
    {
        client.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
        if (!testsupport::waitUntil([&] { return client.canReadLine(); }))
            return {};
        return QJsonDocument::fromJson(client.readLine()).object();
    }

    // Returns an empty object unless exactly one item matches, so a name matching none or several
    // fails the caller's checks.
    QJsonObject onlyItem(const QString& name)
    {
        const QJsonArray items = ask({{u"do"_s, u"items"_s}, {u"name"_s, name}}).value(u"items"_s).toArray();
        return items.size() == 1 ? items.first().toObject() : QJsonObject();
    }

    // Members are destroyed in reverse order, so the client and the server go before the directory
    // and the engine.
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    QTemporaryDir directory;
    norv::UiAutomation automation;
    QLocalSocket client;
};

TEST_F(UiAutomationTest, SocketIsPrivateAndRefusesADirectoryOthersCanEnter)
{
    EXPECT_EQ(testsupport::fileMode(automation.serverPath()), 0600);

    QTemporaryDir open;
    // Group and others get read and search access here, and listen must refuse it and leave no
    // socket file behind.
    QFile::setPermissions(open.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup
                                           | QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther);
    norv::UiAutomation second;
    EXPECT_FALSE(second.listen(open.path() + u"/ui.sock"_s));
    EXPECT_FALSE(QFile::exists(open.path() + u"/ui.sock"_s));
    // A socket path whose parent directory does not exist is refused too.
    EXPECT_FALSE(second.listen(directory.path() + u"/missing/ui.sock"_s));
}

TEST_F(UiAutomationTest, RefusesAPeerOfAnotherUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    const QByteArray path = QFile::encodeName(automation.serverPath());
    // The socket's directory must let the other user reach the socket for
    // the refusal to be what stops it.
    QFile::setPermissions(directory.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther);
    ::chmod(path.constData(), 0666);
    // The child drops its group before its user, because once the user is no longer root the
    // process can no longer change its group.
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        QLocalSocket other;
        other.connectToServer(QString::fromLocal8Bit(path));
        if (!other.waitForConnected(2000))
            ::_exit(4);
        other.write("{\"do\":\"texts\"}\n");
        other.waitForBytesWritten(2000);
        // Refused: the connection closes without an answer.
        const bool answered = other.waitForReadyRead(2000) && other.canReadLine();
        ::_exit(answered ? 1 : 0);
    }
    // waitpid is polled with WNOHANG so a child that hangs fails the test after 10 s instead of
    // blocking it.
    int status = -1;
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }, std::chrono::seconds(10)));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: answered the other user; 3, 4: the child could not try";
    // Our own user is still served.
    EXPECT_TRUE(ask({{u"do"_s, u"texts"_s}}).value(u"ok"_s).toBool());
}

TEST_F(UiAutomationTest, ClicksAndTypesThroughTheWindow)
{
    ASSERT_TRUE(ask({{u"do"_s, u"click"_s}, {u"name"_s, u"button"_s}}).value(u"ok"_s).toBool());
    // The counter is polled rather than read once, so the check does not depend on the click being
    // handled before the reply.
    EXPECT_TRUE(testsupport::waitUntil([&] { return window->property("clicks").toInt() == 1; }));

    // Clicking the field gives it focus, so the typed text goes there and the reply names the
    // focused item.
    ask({{u"do"_s, u"click"_s}, {u"name"_s, u"field"_s}});
    const QJsonObject typed = ask({{u"do"_s, u"type"_s}, {u"text"_s, u"ключ key"_s}});
    EXPECT_EQ(typed.value(u"focus"_s).toString(), u"field"_s);
    ask({{u"do"_s, u"key"_s}, {u"key"_s, u"Backspace"_s}});
    // Backspace removes the last character: "ключ key" becomes "ключ ke".
    EXPECT_EQ(onlyItem(u"field"_s).value(u"text"_s).toString(), u"ключ ke"_s);
}

TEST_F(UiAutomationTest, DescribesWhatTheUserCanSee)
{
    // A hidden item is still listed by "items", with shown false and its text.
    const QJsonObject hidden = onlyItem(u"hidden"_s);
    EXPECT_FALSE(hidden.value(u"shown"_s).toBool());
    EXPECT_EQ(hidden.value(u"text"_s).toString(), u"Never seen"_s);

    const QStringList texts = ask({{u"do"_s, u"texts"_s}}).value(u"texts"_s).toVariant().toStringList();
    EXPECT_TRUE(texts.contains(u"Press me"_s));
    EXPECT_TRUE(texts.contains(u"Row 2"_s));
    EXPECT_FALSE(texts.contains(u"Never seen"_s));
    // The list is 100 high and its rows 40: rows 0 to 2 start at 0, 40 and 80 and so reach into
    // the viewport, while row 3 starts at 120, below it.
    EXPECT_FALSE(texts.contains(u"Row 3"_s)) << "rows outside the list's viewport are not shown";

    // The wildcard matches every row, and "containing" narrows the match to the row with that
    // text; Row 9 is not shown, so the click fails.
    const QJsonObject failed = ask({{u"do"_s, u"click"_s}, {u"name"_s, u"row_*"_s}, {u"containing"_s, u"Row 9"_s}});
    EXPECT_FALSE(failed.value(u"ok"_s).toBool());
    const QJsonObject row = ask({{u"do"_s, u"click"_s}, {u"name"_s, u"row_*"_s}, {u"containing"_s, u"Row 1"_s}});
    EXPECT_TRUE(row.value(u"ok"_s).toBool());
    // Row 1 spans 40 to 80 inside the list, which starts at y 100, so its centre is 100 + 60 =
    // 160.
    EXPECT_DOUBLE_EQ(row.value(u"y"_s).toDouble(), 160) << "the centre of the second row";

    const auto set = [&](const QString& property, const QJsonValue& value) {
        return ask({{u"do"_s, u"set"_s}, {u"name"_s, u"list"_s}, {u"property"_s, property}, {u"value"_s, value}})
            .value(u"ok"_s)
            .toBool();
    };
    // 400 is ten rows of 40, so row_10 scrolls to the top of the viewport.
    EXPECT_TRUE(set(u"contentY"_s, 400));
    EXPECT_TRUE(testsupport::waitUntil([&] { return onlyItem(u"row_10"_s).value(u"shown"_s).toBool(); }))
        << "scrolled ten rows down";
    EXPECT_FALSE(set(u"noSuchProperty"_s, 1));

    const QJsonObject unknown = ask({{u"do"_s, u"fly"_s}});
    EXPECT_FALSE(unknown.value(u"ok"_s).toBool());
    // An "id" sent with a request comes back in its reply.
    EXPECT_FALSE(ask({{u"do"_s, u"items"_s}, {u"name"_s, u"button"_s}, {u"id"_s, 7}}).value(u"id"_s).isUndefined());
}

TEST_F(UiAutomationTest, GrabsTheWindowAsAPicture)
{
    const QString path = directory.filePath(u"window.png"_s);
    const QJsonObject grabbed = ask({{u"do"_s, u"grab"_s}, {u"path"_s, path}});
    ASSERT_TRUE(grabbed.value(u"ok"_s).toBool()) << grabbed.value(u"error"_s).toString().toStdString();
    const QImage image(path);
    // The picture is in device pixels: the window's size times its pixel ratio.
    EXPECT_EQ(image.size(), window->size() * window->devicePixelRatio());

    // A relative path and a path not ending in .png are both refused.
    for (const QString& refused : {u"window.png"_s, directory.filePath(u"window.txt"_s)})
        EXPECT_FALSE(ask({{u"do"_s, u"grab"_s}, {u"path"_s, refused}}).value(u"ok"_s).toBool())
            << refused.toStdString();
}

} // namespace
