#pragma once

#include <map>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

namespace testsupport {

// A private runtime and config directory for one test, with norv-tunnel
// pointed at the fake core. Environment changes are undone at the end, and
// any extension the test launched and left behind is ended (by its id).
class TunnelTestEnvironment {
public:
    TunnelTestEnvironment();
    ~TunnelTestEnvironment();
    TunnelTestEnvironment(const TunnelTestEnvironment&) = delete;
    TunnelTestEnvironment& operator=(const TunnelTestEnvironment&) = delete;

    static QString extensionExecutable();
    static QString fakeCoreExecutable();
    static QString toolExecutable();
    // The directory holding norv-tunnel, for an ExtensionLocator.
    static QString binaryDirectory();

    QString root() const { return m_directory.path(); }
    QString runtimeDirectory() const;
    QString preferencesFile() const;

    // Sets a variable for this process and the extensions it launches.
    void set(const char* name, const QByteArray& value);

    // Remembers an extension process to end if the test leaves it running.
    void track(qint64 pid);
    // Waits until the process is gone (zombies count as gone).
    static bool waitForExit(qint64 pid, int milliseconds = 10000);
    static bool isRunning(qint64 pid);
    // The running processes whose parent is `pid`.
    static QList<qint64> childrenOf(qint64 pid);

private:
    QTemporaryDir m_directory;
    std::map<QByteArray, std::optional<QByteArray>> m_saved;
    QList<qint64> m_tracked;
};

// A core configuration in the shape the app builds: the tunnel inbound, one
// probe inbound and outbound per server address, the metrics listener.
nlohmann::ordered_json coreConfiguration(const QStringList& serverAddresses, int metricsPort = 10813,
                                         int firstProbePort = 10900);

// Copies tunnel_tool and our shared libraries into `directory` (made
// traversable by everyone), so that another user can run the tool wherever
// the build lives: run the copy with LD_LIBRARY_PATH set to `directory`.
// Answers the copy's path.
QString copyToolForAnotherUser(const QString& directory);

// The permission bits of a file, or -1 when it does not exist.
int fileMode(const QString& path);

// A loopback port that was free a moment ago.
int freeLoopbackPort();

} // namespace testsupport
