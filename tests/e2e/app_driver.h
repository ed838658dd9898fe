#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QJsonArray>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace testsupport {

using namespace std::chrono_literals;

// Drives a running Norv_VPN (its instrumented twin, which has the automation
// socket) through that socket. Every step is bounded in time and throws
// std::runtime_error, naming what it waited for, when the app does not get
// there. The app is ended (by its id) when the
// driver goes, whatever state it was left in.
class AppDriver {
public:
    // Starts the app with `environment` plus the automation socket under
    // `privateDirectory` (which must be 0700), and waits for the socket.
    // Offscreen unless `environment` names an X display.
    AppDriver(const QProcessEnvironment& environment, const QString& privateDirectory);
    ~AppDriver();
    AppDriver(const AppDriver&) = delete;
    AppDriver& operator=(const AppDriver&) = delete;

    static QString executable();

    // One request and its reply; throws when the app answers ok:false.
    QJsonObject request(QJsonObject command, std::chrono::milliseconds limit = 10s);

    // Every item with this objectName, as the app describes them.
    QJsonArray items(const QString& name, const QStringList& properties = {});
    // The first shown item with this name, or an empty object.
    QJsonObject shownItem(const QString& name, const QString& containing = {});
    bool isShown(const QString& name, const QString& containing = {}) { return !shownItem(name, containing).isEmpty(); }

    // Waits until an item with this name is shown (and contains the text).
    QJsonObject waitForShown(const QString& name, const QString& containing = {},
                             std::chrono::milliseconds limit = 10s);
    void waitForGone(const QString& name, const QString& containing = {}, std::chrono::milliseconds limit = 10s);
    // Waits until the condition holds, polling; `what` names it in the failure.
    void waitFor(const QString& what, const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s);

    // Waits for the item to be shown and enabled, then clicks its centre.
    void click(const QString& name, const QString& containing = {});
    // Drags from the item's centre by (dx, dy) in small steps, as a finger would.
    void drag(const QString& name, const QString& containing, double dx, double dy);
    void type(const QString& text);
    void key(const QString& name);
    // Every text the window shows.
    QStringList texts();

    void resize(int width, int height);
    // Closes the window as the window manager would, and waits for the app to end.
    void closeWindow();

    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    qint64 pid() const { return m_process.processId(); }
    // What the app wrote to its standard error, for failure messages.
    QString output();

private:
    void stop();
    // As request, but none when the app ends or does not answer in time.
    std::optional<QJsonObject> requestWhileRunning(QJsonObject command, std::chrono::milliseconds limit = 10s);

    QProcess m_process;
    QLocalSocket m_socket;
    QString m_output;
    qint64 m_nextId = 0;
};

} // namespace testsupport
