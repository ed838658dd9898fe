// tunnel_tool: drives the VPN-manager layer from a second process, as a
// restarted app would.
//   tunnel_tool save <description> <provider id>   saves a new configuration, prints its id
//   tunnel_tool list                               prints the saved configurations with their status
//   tunnel_tool request <socket path> <method> [<members JSON>]
//                                                  sends one request (with the object's members added,
//                                                  such as "options" or "data") to an extension, prints
//                                                  its reply or "refused"/"unreachable"
//   tunnel_tool start <core config file>           starts the first saved configuration, prints the
//                                                  extension's id once connected, then runs until killed
#include <cstdio>

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include "control_frame.h"
#include "dispatcher.h"
#include "tunnel_error.h"
#include "tunnel_manager.h"
#include "tunnel_session.h"

using namespace corelink;
using Json = nlohmann::ordered_json;

namespace {

void print(const Json& value)
{
    std::printf("%s\n", value.dump().c_str());
    std::fflush(stdout);
}

QCoro::Task<int> save(QString description, QString provider)
{
    auto manager = TunnelManager::create();
    manager->setLocalizedDescription(description);
    manager->setEnabled(true);
    manager->setProtocolConfiguration(TunnelProtocol{provider, QStringLiteral("Norv VPN"), std::nullopt});
    co_await manager->saveToPreferences();
    print(manager->configurationId().toStdString());
    co_return 0;
}

QCoro::Task<int> list()
{
    Json entries = Json::array();
    for (const auto& manager : co_await TunnelManager::loadAllFromPreferences()) {
        const auto date = manager->connection()->connectedDate();
        entries.push_back({
            {"id", manager->configurationId().toStdString()},
            {"description", manager->localizedDescription().toStdString()},
            {"provider", manager->protocolConfiguration()->providerBundleIdentifier.toStdString()},
            {"enabled", manager->isEnabled()},
            {"status", static_cast<int>(manager->connection()->status())},
            {"connectedDate", date ? Json(date->toMSecsSinceEpoch()) : Json(nullptr)},
        });
    }
    print(entries);
    co_return 0;
}

QCoro::Task<int> start(QString configFile)
{
    QFile file(configFile);
    if (!file.open(QIODevice::ReadOnly))
        co_return 1;
    const Json options = {{"configJson", file.readAll().toStdString()}};
    const auto managers = co_await TunnelManager::loadAllFromPreferences();
    if (managers.empty())
        co_return 1;
    TunnelSession* session = managers[0]->connection();
    co_await session->startTunnel(options);
    for (int i = 0; i < 400 && session->status() != VpnStatus::connected; ++i)
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
    if (session->status() != VpnStatus::connected)
        co_return 1;
    print(session->extensionPid());
    // Stays attached, like an app that is still open, until it is killed.
    for (;;)
        co_await QCoro::sleepFor(std::chrono::seconds(60));
}

int request(const QString& path, const QString& method, const QString& members)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(2000)) {
        print("unreachable");
        return 1;
    }
    Json message = {{"id", 1}, {"method", method.toStdString()}};
    if (!members.isEmpty())
        message.update(Json::parse(members.toStdString()));
    socket.write(norv::tunnel::encodeFrame(message));
    norv::tunnel::FrameReader reader;
    // A start answers once the core runs or failed; events come between.
    while (socket.waitForReadyRead(30000)) {
        reader.append(socket.readAll());
        while (const auto reply = reader.next()) {
            if (reply->value("id", 0) == 1) {
                print(*reply);
                return 0;
            }
        }
    }
    print("refused");
    return 1;
}

QCoro::Task<void> run(QStringList arguments)
{
    int code = 2;
    try {
        if (arguments.value(0) == QLatin1String("save") && arguments.size() == 3)
            code = co_await save(arguments[1], arguments[2]);
        else if (arguments.value(0) == QLatin1String("list"))
            code = co_await list();
        else if (arguments.value(0) == QLatin1String("start") && arguments.size() == 2)
            code = co_await start(arguments[1]);
        else if (arguments.value(0) == QLatin1String("request") && (arguments.size() == 3 || arguments.size() == 4))
            code = request(arguments[1], arguments[2], arguments.value(3));
    } catch (const TunnelError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        code = 1;
    }
    QCoreApplication::exit(code);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QTimer::singleShot(0, &application, [] { toolkit::detach(run(QCoreApplication::arguments().mid(1))); });
    return QCoreApplication::exec();
}
