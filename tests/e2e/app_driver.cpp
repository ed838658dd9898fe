/*
 * Drives the app under test over a local socket. The constructor starts the process with a socket
 * path in its environment, keeps trying to connect until the server answers, then polls until a
 * "texts" request succeeds. Each request goes out as one compact JSON line tagged with a fresh id;
 * replies with other ids are skipped, and ok:false becomes a thrown std::runtime_error. The
 * waitFor polling loop underlies the shown, gone and click waits, failing on timeout or when the
 * process ends. stop and closeWindow both end the process; closeWindow first answers a keep-VPN
 * question if one appears.
 */
#include "app_driver.h"

#include <stdexcept>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QPointF>
#include <QThread>

using namespace Qt::StringLiterals;

namespace testsupport {
namespace {

// Pause between connection attempts, between condition checks and between closeWindow rounds.
constexpr auto kPollEvery = 50ms;

// Every failure is a std::runtime_error; the constructor's readiness check catches exactly that
// type to mean "not ready yet".
[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

// Runs the event loop for the whole duration instead of sleeping, so socket and process data keep
// arriving; each pass blocks at most 10 ms.
void spin(std::chrono::milliseconds duration)
{
    QDeadlineTimer deadline(duration);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
}

// Objects and arrays print as compact JSON; any other value prints through its variant string.
QString compact(const QJsonValue& value)
{
    return QString::fromUtf8(value.isObject()  ? QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)
                             : value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                               : value.toVariant().toString().toUtf8());
}

} // namespace

AppDriver::AppDriver(const QProcessEnvironment& environment, const QString& privateDirectory)
{
    const QString socketPath = privateDirectory + u"/automation.sock"_s;
    QProcessEnvironment env = environment;
    env.insert(u"NORV_AUTOMATION_SOCKET"_s, socketPath);
    // With no X display named, the offscreen platform lets the app run without a screen.
    if (!env.contains(u"DISPLAY"_s))
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    m_process.setProcessEnvironment(env);
    m_process.setProgram(executable());
    // Standard output and standard error arrive on one channel, so output() collects both.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // Input comes from the null device, so the app never blocks reading it.
    m_process.setStandardInputFile(QProcess::nullDevice());
    m_process.start();
    if (!m_process.waitForStarted(10000))
        fail(u"Norv_VPN did not start: "_s + m_process.errorString());

    QDeadlineTimer deadline(15s);
    // Each attempt waits 200 ms and then spins 50 ms on failure, about four attempts a second,
    // until connected, the 15 s deadline passes or the process ends.
    while (m_socket.state() != QLocalSocket::ConnectedState) {
        if (deadline.hasExpired() || !isRunning())
            fail(u"the automation socket never answered; app output:\n"_s + output());
        m_socket.connectToServer(socketPath);
        if (!m_socket.waitForConnected(200))
            spin(kPollEvery);
    }
    // The window exists once the start-up sequence has loaded it.
    waitFor(
        u"the main window"_s,
        [this] {
            // The socket can answer before the window is loaded; a throwing "texts" request counts
            // as not yet, and waitFor retries for up to 20 s.
            try {
                request({{u"do"_s, u"texts"_s}});
                return true;
            } catch (const std::runtime_error&) {
                return false;
            }
        },
        20s);
}

AppDriver::~AppDriver()
{
    // The socket is aborted first, so no request is still pending while the process is terminated.
    stop();
}

QString AppDriver::executable()
{
    return QStringLiteral(NORV_APP_EXECUTABLE);
}

void AppDriver::stop()
{
    m_socket.abort();
    if (!isRunning())
        return;
    // A polite terminate first; kill follows only if the app is still running after 5 s.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString AppDriver::output()
{
    // readAll drains only what arrived since the last call, so accumulating keeps earlier output
    // in later failure messages.
    m_output += QString::fromUtf8(m_process.readAll());
    return m_output;
}

QJsonObject AppDriver::request(QJsonObject command, std::chrono::milliseconds limit)
{
    // A socket already lost fails here with its own message; one that drops while waiting is
    // handled after requestWhileRunning.
    if (m_socket.state() != QLocalSocket::ConnectedState)
        fail(u"the app is gone; its output:\n"_s + output());
    if (const std::optional<QJsonObject> reply = requestWhileRunning(command, limit))
        return *reply;
    // With no reply, the process state tells a crash or exit apart from a plain timeout.
    if (m_process.state() == QProcess::NotRunning)
        fail(u"the app ended (%1, exit code %2) before it answered %3; its output:\n%4"_s.arg(
            m_process.exitStatus() == QProcess::CrashExit ? u"crashed"_s : u"exited"_s,
            QString::number(m_process.exitCode()), compact(command), output()));
    fail(u"no answer to %1; app output:\n%2"_s.arg(compact(command), output()));
}

std::optional<QJsonObject> AppDriver::requestWhileRunning(QJsonObject command, std::chrono::milliseconds limit)
{
    // Ids grow by one per call, starting at 1, even when nothing is sent; a late reply to an
    // earlier timed-out request then never matches a newer id.
    const qint64 id = ++m_nextId;
    command[u"id"_s] = id;
    if (m_socket.state() != QLocalSocket::ConnectedState)
        return std::nullopt;
    m_socket.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    QDeadlineTimer deadline(limit);
    while (!deadline.hasExpired()) {
        while (m_socket.canReadLine()) {
            // A line that is not a JSON object parses to an empty object whose id reads as 0,
            // which no request uses.
            const QJsonObject reply = QJsonDocument::fromJson(m_socket.readLine()).object();
            if (reply.value(u"id"_s).toInteger() != id)
                continue;
            // Only the matching reply is checked, and ok:false throws even from this non-throwing
            // variant.
            if (!reply.value(u"ok"_s).toBool())
                fail(u"%1: %2"_s.arg(compact(command), reply.value(u"error"_s).toString()));
            return reply;
        }
        // A dropped socket ends the wait at once instead of running out the deadline.
        if (m_socket.state() != QLocalSocket::ConnectedState)
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return std::nullopt;
}

QJsonArray AppDriver::items(const QString& name, const QStringList& properties)
{
    return request(
               {{u"do"_s, u"items"_s}, {u"name"_s, name}, {u"properties"_s, QJsonArray::fromStringList(properties)}})
        .value(u"items"_s)
        .toArray();
}

// Example: texts ["Alpha", "12 ms"] join to "Alpha\n12 ms", which contains "Alpha". An empty
// `containing` takes the first shown item.
QJsonObject AppDriver::shownItem(const QString& name, const QString& containing)
{
    const QJsonArray all = items(name);
    for (const auto& value : all) {
        const QJsonObject item = value.toObject();
        if (!item.value(u"shown"_s).toBool())
            continue;
        const QStringList texts = item.value(u"texts"_s).toVariant().toStringList();
        if (containing.isEmpty() || texts.join(u'\n').contains(containing))
            return item;
    }
    return {};
}

void AppDriver::waitFor(const QString& what, const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    QDeadlineTimer deadline(limit);
    // The condition runs before the deadline check, so one already true returns at once, even with
    // a zero limit.
    while (!condition()) {
        if (deadline.hasExpired())
            fail(u"timed out waiting for %1; the window shows: %2"_s.arg(
                what, isRunning() && m_socket.state() == QLocalSocket::ConnectedState ? texts().join(u" | "_s)
                                                                                      : u"(app gone)"_s));
        if (!isRunning())
            fail(u"the app ended while waiting for %1; its output:\n%2"_s.arg(what, output()));
        spin(kPollEvery);
    }
}

QJsonObject AppDriver::waitForShown(const QString& name, const QString& containing, std::chrono::milliseconds limit)
{
    QJsonObject item;
    waitFor(
        containing.isEmpty() ? name : u"%1 with \"%2\""_s.arg(name, containing),
        [&] { return !(item = shownItem(name, containing)).isEmpty(); }, limit);
    return item;
}

void AppDriver::waitForGone(const QString& name, const QString& containing, std::chrono::milliseconds limit)
{
    waitFor(
        u"%1 to go"_s.arg(name), [&] { return !isShown(name, containing); }, limit);
}

void AppDriver::click(const QString& name, const QString& containing)
{
    // Still: a row of a sheet that slides in would be missed at its old place.
    QPointF last(-1, -1);
    // The item counts as still only when two polls about 50 ms apart report the same x and y.
    // Because `last` starts at (-1, -1), the first poll never passes.
    waitFor(u"%1 to be shown, enabled and still"_s.arg(name), [&] {
        const QJsonObject item = shownItem(name, containing);
        const QPointF at(item.value(u"x"_s).toDouble(), item.value(u"y"_s).toDouble());
        const bool still = at == last;
        last = at;
        return !item.isEmpty() && item.value(u"enabled"_s).toBool() && still;
    });
    QJsonObject command{{u"do"_s, u"click"_s}, {u"name"_s, name}};
    if (!containing.isEmpty())
        command[u"containing"_s] = containing;
    request(command);
}

void AppDriver::drag(const QString& name, const QString& containing, double dx, double dy)
{
    waitForShown(name, containing);
    QJsonObject press{{u"do"_s, u"press"_s}, {u"name"_s, name}};
    if (!containing.isEmpty())
        press[u"containing"_s] = containing;
    // The press reply gives the start point, and every move is placed relative to it.
    const QJsonObject start = request(press);
    const double x = start.value(u"x"_s).toDouble();
    const double y = start.value(u"y"_s).toDouble();
    // Each step adds 1/12 of the offset: with dx = 120, x moves by 10, 20 … 120, with 16 ms
    // between steps.
    constexpr int kSteps = 12;
    for (int step = 1; step <= kSteps; ++step) {
        request({{u"do"_s, u"move"_s}, {u"x"_s, x + dx * step / kSteps}, {u"y"_s, y + dy * step / kSteps}});
        spin(16ms);
    }
    // The release lands exactly on the final point.
    request({{u"do"_s, u"release"_s}, {u"x"_s, x + dx}, {u"y"_s, y + dy}});
}

void AppDriver::type(const QString& text)
{
    request({{u"do"_s, u"type"_s}, {u"text"_s, text}});
}

void AppDriver::key(const QString& name)
{
    request({{u"do"_s, u"key"_s}, {u"key"_s, name}});
}

QStringList AppDriver::texts()
{
    return request({{u"do"_s, u"texts"_s}}).value(u"texts"_s).toVariant().toStringList();
}

void AppDriver::resize(int width, int height)
{
    request({{u"do"_s, u"resize"_s}, {u"width"_s, width}, {u"height"_s, height}});
}

void AppDriver::closeWindow()
{
    request({{u"do"_s, u"close"_s}});
    QDeadlineTimer deadline(10s);
    // Without a tray (as here), a close while the VPN is on asks first;
    // keeping the VPN on is what a close did before the question. The app
    // may end at any moment meanwhile, so the asking tolerates its going.
    QJsonValue questionAt;
    bool answered = false;
    // After answering, the loop only spins until the process exits or 10 s pass.
    while (isRunning() && !deadline.hasExpired()) {
        if (!answered) {
            // This variant returns nothing instead of throwing when the app ends mid-request,
            // although an ok:false reply still throws.
            const std::optional<QJsonObject> found = requestWhileRunning(
                {{u"do"_s, u"items"_s}, {u"name"_s, u"closeKeepVpn"_s}, {u"properties"_s, QJsonArray()}}, 2s);
            const QJsonArray shown = found ? found->value(u"items"_s).toArray() : QJsonArray();
            const QJsonObject button = shown.isEmpty() ? QJsonObject() : shown.first().toObject();
            if (button.value(u"shown"_s).toBool()) {
                const QJsonValue at(QJsonArray{button.value(u"x"_s), button.value(u"y"_s)});
                // Clicked once the dialog stands still.
                if (at == questionAt) {
                    requestWhileRunning({{u"do"_s, u"click"_s}, {u"name"_s, u"closeKeepVpn"_s}});
                    answered = true;
                }
                questionAt = at;
            }
        }
        spin(kPollEvery);
    }
    if (isRunning())
        fail(u"the app kept running after its window closed"_s);
    // Once the process has ended, the socket is dropped, so later requests fail at the connection
    // check.
    m_socket.abort();
}

} // namespace testsupport
