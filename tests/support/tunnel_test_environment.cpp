/*
 * Sets up and tears down one test's private environment. The constructor saves and clears a fixed
 * list of variables, makes the temporary root owner-only, and points the runtime and config
 * directories and the tunnel core at it. set records the earlier value of any further variable the
 * first time it is changed. The destructor kills any tracked process still running, then restores
 * every saved variable. Free helpers scan /proc for children, copy the tool for another user, read
 * permission bits, build a core configuration in JSON and find a free loopback port.
 */
#include "tunnel_test_environment.h"

#include <csignal>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QThread>

#include "process_state.h"

namespace testsupport {

using Json = nlohmann::ordered_json;

namespace {

// Every test starts with none of these set; their earlier values are saved first and put back by
// the destructor.
constexpr const char* kVariables[] = {
    "XDG_RUNTIME_DIR",          "XDG_CONFIG_HOME",        "NORV_TUNNEL_NETWORK",
    "NORV_TUNNEL_CORE",         "NORV_TUNNEL_IDENTIFIER", "NORV_FAKE_CORE_DEAD",
    "NORV_FAKE_CORE_DEAD_FILE", "NORV_FAKE_CORE_RATE",    "NORV_FAKE_CORE_FAIL_AFTER_MS",
    "NORV_FAKE_CORE_LOG_LINES", "NORV_FAKE_CORE_REFUSE"};

} // namespace

TunnelTestEnvironment::TunnelTestEnvironment()
{
    // A variable that was unset is saved as nullopt, so the destructor unsets it again.
    for (const char* name : kVariables)
        m_saved[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
    for (const char* name : kVariables)
        qunsetenv(name);
    // Mode 0700 keeps the whole tree private to the test's user.
    QFile::setPermissions(root(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    set("XDG_RUNTIME_DIR", root().toUtf8() + "/run");
    set("XDG_CONFIG_HOME", root().toUtf8() + "/config");
    set("NORV_TUNNEL_CORE", fakeCoreExecutable().toUtf8());
    // The tests run on the machine itself: its routes are not theirs to change.
    set("NORV_TUNNEL_NETWORK", "off");
}

TunnelTestEnvironment::~TunnelTestEnvironment()
{
    // Only processes still running are killed; each gets SIGKILL and up to 5 s to disappear.
    for (qint64 pid : std::as_const(m_tracked)) {
        if (isRunning(pid)) {
            ::kill(static_cast<pid_t>(pid), SIGKILL);
            waitForExit(pid, 5000);
        }
    }
    // Covers the fixed list and every variable changed through set().
    for (const auto& [name, value] : m_saved) {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
}

QString TunnelTestEnvironment::extensionExecutable()
{
    return QStringLiteral(NORV_TUNNEL_EXECUTABLE);
}

QString TunnelTestEnvironment::fakeCoreExecutable()
{
    return QStringLiteral(NORV_FAKE_CORE_EXECUTABLE);
}

QString TunnelTestEnvironment::toolExecutable()
{
    return QStringLiteral(NORV_TUNNEL_TOOL_EXECUTABLE);
}

QString TunnelTestEnvironment::binaryDirectory()
{
    // The directory of the extension executable, in which the locator searches.
    return QFileInfo(extensionExecutable()).absolutePath();
}

QString TunnelTestEnvironment::runtimeDirectory() const
{
    // Lies under the XDG_RUNTIME_DIR set in the constructor, as preferencesFile lies under
    // XDG_CONFIG_HOME.
    return root() + QStringLiteral("/run/norv-vpn");
}

QString TunnelTestEnvironment::preferencesFile() const
{
    return root() + QStringLiteral("/config/norv-vpn/tunnels.json");
}

void TunnelTestEnvironment::set(const char* name, const QByteArray& value)
{
    // Only the first save is kept, so setting a variable twice still restores its value from
    // before the test.
    if (!m_saved.contains(name))
        m_saved[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
    qputenv(name, value);
}

void TunnelTestEnvironment::track(qint64 pid)
{
    // Non-positive ids and ids already tracked are ignored.
    if (pid > 0 && !m_tracked.contains(pid))
        m_tracked << pid;
}

bool TunnelTestEnvironment::isRunning(qint64 pid)
{
    return norv::tunnel::isProcessRunning(pid);
}

QList<qint64> TunnelTestEnvironment::childrenOf(qint64 pid)
{
    QList<qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 child = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
        // A process can exit between listing and opening; it is then skipped.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const QByteArray text = stat.readAll();
        // Skips past the last ')' and its space, so fields[0] is the state and fields[1] the
        // parent: for "12 (a) b) S 7 ..." fields[1] is "7".
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == pid && isRunning(child))
            children << child;
    }
    return children;
}

QString copyToolForAnotherUser(const QString& directory)
{
    QDir().mkpath(directory);
    // Mode 0755, so another user can enter the directory and read the copies.
    QFile::setPermissions(directory, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                         | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    const QDir libraries(TunnelTestEnvironment::binaryDirectory() + QStringLiteral("/../lib/norv-vpn"));
    // Every *.so* file from the build's lib/norv-vpn directory is copied; QFile::copy leaves an
    // existing target untouched.
    for (const QString& library : libraries.entryList({QStringLiteral("*.so*")}, QDir::Files))
        QFile::copy(libraries.filePath(library), directory + QLatin1Char('/') + library);
    const QString tool = directory + QStringLiteral("/tunnel_tool");
    QFile::copy(TunnelTestEnvironment::toolExecutable(), tool);
    return tool;
}

int fileMode(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // Keeps the setuid, setgid and sticky bits as well: a file with mode 0755 gives 493.
    return static_cast<int>(info.st_mode & 07777);
}

bool TunnelTestEnvironment::waitForExit(qint64 pid, int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    // Polls about every 20 ms and keeps processing events, so signals and timers still run while
    // waiting.
    while (isRunning(pid)) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

Json coreConfiguration(const QStringList& serverAddresses, int metricsPort, int firstProbePort)
{
    Json inbounds = Json::array(
        {{{"tag", "tun-in"}, {"port", 0}, {"protocol", "tun"}, {"settings", {{"name", "utun"}, {"mtu", 1500}}}}});
    Json outbounds = Json::array();
    Json rules = Json::array();
    // Server i gets a probe inbound on firstProbePort + i routed to outbound server-i; two
    // addresses with the defaults give probe-0 on 10900 to server-0 and probe-1 on 10901 to
    // server-1.
    for (int i = 0; i < serverAddresses.size(); ++i) {
        const std::string tag = "server-" + std::to_string(i);
        const std::string probe = "probe-" + std::to_string(i);
        inbounds.push_back(
            {{"tag", probe}, {"listen", "127.0.0.1"}, {"port", firstProbePort + i}, {"protocol", "http"}});
        outbounds.push_back(
            {{"tag", tag},
             {"protocol", "vless"},
             {"settings", {{"vnext", {{{"address", serverAddresses[i].toStdString()}, {"port", 443}}}}}}});
        rules.push_back({{"inboundTag", {probe}}, {"outboundTag", tag}});
    }
    // The fixed outbounds follow the server outbounds.
    outbounds.push_back({{"tag", "direct"}, {"protocol", "freedom"}});
    outbounds.push_back({{"tag", "block"}, {"protocol", "blackhole"}});
    outbounds.push_back({{"tag", "dns-out"}, {"protocol", "dns"}});
    return {
        {"log", {{"loglevel", "warning"}}},
        {"inbounds", inbounds},
        {"outbounds", outbounds},
        {"routing", {{"domainStrategy", "AsIs"}, {"rules", rules}}},
        {"stats", Json::object()},
        {"policy", {{"system", {{"statsInboundUplink", true}, {"statsInboundDownlink", true}}}}},
        {"metrics", {{"listen", "127.0.0.1:" + std::to_string(metricsPort)}}},
    };
}

int freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // The port is released when the probe is destroyed on return, so another process may take it
    // before the caller binds it.
    return probe.serverPort();
}

} // namespace testsupport
