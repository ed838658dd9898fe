// norv-tunnel: the tunnel extension. Started detached by the app, it serves
// the control socket for its identifier, runs the proxy core and exits when
// the tunnel is down.
#include <csignal>
#include <cstdio>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QThread>

#include "control_protocol.h"
#include "core_command.h"
#include "core_readiness.h"
#include "instance_lock.h"
#include "kill_switch.h"
#include "leftovers.h"
#include "private_file.h"
#include "privileged_mode.h"
#include "runtime_paths.h"
#include "tunnel_extension.h"

using namespace norv::tunnel;

namespace {

enum ExitCode { ok = 0, failure = 1, usage = 2, alreadyRunning = 3 };

int signalPipe[2] = {-1, -1};

void onSignal(int number)
{
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

void printError(const QString& message)
{
    std::fprintf(stderr, "norv-tunnel: %s\n", qPrintable(message));
}

bool anotherInstanceAnswers(const QString& identifier)
{
    QLocalSocket probe;
    probe.connectToServer(socketPath(identifier));
    return probe.waitForConnected(200);
}

// Takes the instance lock. An extension that holds it while still serving
// wins; one that holds it while winding down is waited for.
int takeInstanceLock(InstanceLock& lock, const QString& identifier)
{
    QDeadlineTimer deadline(5000);
    while (!lock.tryLock()) {
        if (anotherInstanceAnswers(identifier))
            return alreadyRunning;
        if (deadline.hasExpired())
            return failure;
        QThread::msleep(100);
    }
    return ok;
}

// What --check prints: the first thing connecting lacks, or nothing.
int printReadiness(const CoreCommand& core, bool manageNetwork)
{
    // Without its own device the extension needs no TUN device either.
    const auto missing = missingForConnecting(core, manageNetwork ? QStringLiteral("/dev/net/tun") : QString());
    const QJsonObject report{
        {QStringLiteral("problem"), missing ? QJsonValue(QLatin1String(missing->code)) : QJsonValue()},
        {QStringLiteral("message"), missing ? QJsonValue(missing->text()) : QJsonValue()},
    };
    std::printf("%s\n", QJsonDocument(report).toJson(QJsonDocument::Compact).constData());
    return ok;
}

} // namespace

int main(int argc, char* argv[])
{
    ::umask(077);
    ::signal(SIGPIPE, SIG_IGN);
    // Privileged, nothing of the caller's may choose what runs: not even
    // the variables Qt reads while it starts.
    const bool privileged = runsPrivileged();
    if (privileged)
        keepOnlyTrustedEnvironment();
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QString::fromLatin1(kExecutableName));
    QCoreApplication::setApplicationVersion(QStringLiteral(NORV_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Norv VPN tunnel extension"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption identify(
        QStringLiteral("identify"),
        QStringLiteral("Print who this program is and the identifier it serves, and exit."));
    const QCommandLineOption check(
        QStringLiteral("check"), QStringLiteral("Print, as JSON, what connecting lacks (TUN device, core, its data)."));
    const QCommandLineOption identifierOption(QStringLiteral("identifier"), QStringLiteral("Serve this identifier."),
                                              QStringLiteral("id"));
    const QCommandLineOption coreOption(QStringLiteral("core"),
                                        QStringLiteral("The proxy core program (ignored when privileged)."),
                                        QStringLiteral("command"));
    const QCommandLineOption unblock(
        QStringLiteral("unblock"),
        QStringLiteral("End the kill switch's block that a stopped extension left, and exit."));
    const QCommandLineOption blocking(QStringLiteral("blocking"),
                                      QStringLiteral("Print, as JSON, whether the kill switch's block is in place."));
    parser.addOptions({identify, check, unblock, blocking, identifierOption, coreOption});
    parser.process(application);

    QString identifier = parser.value(identifierOption);
    if (identifier.isEmpty())
        identifier = qEnvironmentVariable("NORV_TUNNEL_IDENTIFIER", QString::fromLatin1(kDefaultIdentifier));
    if (!isValidIdentifier(identifier)) {
        printError(QStringLiteral("invalid identifier"));
        return usage;
    }
    if (parser.isSet(identify)) {
        std::printf("%s %s %s\n", kProductIdentity, NORV_VERSION, qPrintable(identifier));
        return ok;
    }
    const CoreCommand core = privileged ? CoreCommand::fromSystemSettings()
                                        : CoreCommand::fromSettings(parser.value(coreOption));
    // A developer run or a test may leave the machine's network alone; a
    // privileged run has no such variable (its environment was cleared).
    const bool manageNetwork = qEnvironmentVariable("NORV_TUNNEL_NETWORK") != QLatin1String("off");
    if (parser.isSet(check))
        return printReadiness(core, manageNetwork);
    // The app asks through us: reading the firewall needs our privilege.
    if (parser.isSet(blocking)) {
        const bool inPlace = manageNetwork && KillSwitch().isInPlace();
        std::printf("{\"blocking\":%s}\n", inPlace ? "true" : "false");
        return ok;
    }
    if (parser.isSet(unblock)) {
        if (manageNetwork)
            KillSwitch().release();
        return ok;
    }

    // Own session: the tunnel outlives the app and its terminal.
    ::setsid();

    try {
        ensurePrivateDirectory(runtimeDirectory());
    } catch (const FileError& error) {
        printError(QString::fromUtf8(error.what()));
        return failure;
    }
    InstanceLock lock(lockPath(identifier));
    if (const int taken = takeInstanceLock(lock, identifier); taken != ok) {
        printError(taken == alreadyRunning ? QStringLiteral("already running for %1").arg(identifier)
                                           : QStringLiteral("cannot take the instance lock"));
        return taken;
    }

    // A killed extension leaves the configuration, with server credentials, behind.
    removeRuntimeFiles(identifier);

    ExtensionSettings settings;
    settings.identifier = identifier;
    settings.core = core;
    settings.manageNetwork = manageNetwork;
    TunnelExtension extension(settings);
    QObject::connect(&extension, &TunnelExtension::finished, &application, &QCoreApplication::quit);
    try {
        extension.listen();
    } catch (const std::exception& error) {
        printError(QString::fromUtf8(error.what()));
        return failure;
    }

    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return failure;
    QSocketNotifier signals(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signals, &QSocketNotifier::activated, &extension, [&extension] {
        char byte = 0;
        [[maybe_unused]] const auto count = ::read(signalPipe[0], &byte, 1);
        extension.shutdown();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT})
        ::sigaction(number, &action, nullptr);
    ::signal(SIGHUP, SIG_IGN);

    return QCoreApplication::exec();
}
