#include "control_client.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QStandardPaths>

#include "app_links.h"
#include "control/app_control.h"
#include "corelink_plugin.h"
#include "features/keys/device_id.h"
#include "host_bundle.h"
#include "instance_lock.h"
#include "l10n/l10n.h"
#include "plugin_registry.h"
#include "runtime_paths.h"
#include "state/app_state.h"
#include "storage/kv_store.h"
#include "utils/exception.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace cli {
namespace {

// Long enough for a connect or a refresh of several subscriptions.
constexpr auto kAnswerLimit = 150s;
// How long to wait for the app to start answering or another norvctl to finish.
constexpr auto kBusyLimit = 150s;
constexpr auto kRetry = 100ms;
constexpr qsizetype kLongRequest = 1024 * 1024;
// How long a tunnel already running has to report itself.
constexpr auto kFirstStatusLimit = 3s;
constexpr auto kRunningTunnelLimit = 5s;

QString storePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u'/'
           + QLatin1StringView(norv::KvStore::kFileName);
}

// The app's single-instance lock, taken by this process for the store.
std::unique_ptr<norv::tunnel::InstanceLock> takeAppLock()
{
    const QString socket = toolkit::AppLinks::defaultSocketPath();
    toolkit::AppLinks::prepareDirectory(socket);
    auto lock = std::make_unique<norv::tunnel::InstanceLock>(toolkit::AppLinks::lockPath(socket));
    return lock->tryLock() ? std::move(lock) : nullptr;
}

int print(const norv::ControlReply& reply, CliIo io)
{
    io.out << reply.out;
    io.err << reply.err;
    return reply.exitCode;
}

QCoro::Task<void> waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const QDeadlineTimer deadline(limit);
    while (!condition() && !deadline.hasExpired())
        co_await QCoro::sleepFor(20ms);
}

// The state the app would have: the store, the tunnel plug-in, and the status
// of a tunnel left running (which the state then adopts, as the app does on a
// restart).
QCoro::Task<norv::ControlReply> runHere(QStringList arguments)
{
    co_await norv::KvStore::init();
    norv::L10n::instance().load();
    corelink::HostBundle::declareNorvVpn();
    static toolkit::PluginRegistry registry;
    CorelinkPlugin::registerWith(registry.registrarFor(u"CorelinkPlugin"_s));

    norv::AppState state;
    QString damage;
    QTextStream damageLines(&damage);
    reportStoreDamage(damageLines);
    damageLines.flush();
    int statuses = 0;
    QObject::connect(&norv::VpnService::instance(), &norv::VpnService::status, &state,
                     [&statuses](norv::VpnConnectionStatus) { ++statuses; });
    state.bindVpnStatus();
    // The plug-in first says "stopped", then what a running tunnel reports.
    const std::function<bool()> firstHeard = [&statuses] { return statuses > 0; };
    const std::function<bool()> tunnelHeard = [&statuses] { return statuses > 1; };
    co_await waitUntil(firstHeard, kFirstStatusLimit);
    const QString tunnelSocket = norv::tunnel::socketPath(corelink::HostBundle::current().tunnelBundleId());
    if (QFileInfo::exists(tunnelSocket))
        co_await waitUntil(tunnelHeard, kRunningTunnelLimit);

    norv::AppControl control(state);
    norv::ControlReply reply = co_await control.run(std::move(arguments));
    reply.err.prepend(damage);
    co_return reply;
}

} // namespace

void loadLanguage()
{
    const QString store = storePath();
    if (!norv::KvStore::isInitialised() && QFileInfo(store).isFile())
        norv::KvStore::setInstance(norv::KvStore::open(store, {}, norv::KvStore::Access::readOnly));
    if (norv::KvStore::isInitialised())
        norv::L10n::instance().load();
    else
        norv::L10n::instance().resolve();
}

void reportStoreDamage(QTextStream& err)
{
    if (!norv::KvStore::isInitialised())
        return;
    const norv::AppLocalizations& s = norv::L10n::instance().s();
    for (const norv::KvStore::Damage& damage : norv::KvStore::instance().damage())
        err << "norvctl: " << (damage.keptAt.isEmpty() ? s.storeDamagedUnread() : s.storeDamagedKept(damage.keptAt))
            << '\n';
}

QCoro::Task<void> openStoreWithDeviceId()
{
    const QString key = QString::fromLatin1(norv::DeviceId::kStoreKey);
    const QDeadlineTimer busy(kBusyLimit);
    for (;;) {
        norv::KvStore::setInstance(norv::KvStore::open(storePath(), {}, norv::KvStore::Access::readOnly));
        if (norv::KvStore::instance().getString(key).value_or(QString()).size() >= 16)
            co_return;
        // None stored yet: made once, by whoever holds the lock. A running
        // app makes it at its start.
        static std::unique_ptr<norv::tunnel::InstanceLock> lock;
        lock = takeAppLock();
        if (lock) {
            norv::KvStore::setInstance(nullptr);
            co_await norv::KvStore::init();
            norv::DeviceId::value();
            co_return;
        }
        if (busy.hasExpired())
            throw norv::Exception(norv::L10n::instance().s().ctlAppBusy());
        co_await QCoro::sleepFor(kRetry);
    }
}

QCoro::Task<int> runControlCommand(QStringList arguments, CliIo io)
{
    loadLanguage();
    if (const std::optional<norv::ControlReply> early = norv::AppControl::answerWithoutState(arguments))
        co_return print(*early, io);
    if (arguments.first() == u"import" && arguments.contains(u"-"_s))
        arguments.replace(arguments.indexOf(u"-"_s), readStandardInput());
    // The read-only look at the store ends here: whoever writes opens it again.
    norv::KvStore::setInstance(nullptr);

    const QString socket = toolkit::AppLinks::defaultSocketPath();
    const QByteArray request = norv::AppControl::requestToWire(arguments);
    toolkit::AppLinks::prepareDirectory(socket);
    norv::tunnel::InstanceLock lock(toolkit::AppLinks::lockPath(socket));
    const QDeadlineTimer busy(kBusyLimit);
    for (;;) {
        std::optional<QByteArray> answer;
        try {
            answer = co_await toolkit::AppLinks::request(socket, request, kAnswerLimit);
        } catch (const std::exception&) {
            if (request.size() > kLongRequest)
                throw; // too long to hand over, not slow
            io.err << norv::L10n::instance().s().ctlAppNoAnswer() << '\n';
            co_return NothingFound;
        }
        if (answer)
            co_return print(norv::ControlReply::fromWire(*answer), io);
        if (lock.tryLock()) {
            const norv::ControlReply reply = co_await runHere(arguments);
            co_return print(reply, io);
        }
        // The app is starting, or another norvctl works on the store.
        if (busy.hasExpired()) {
            io.err << norv::L10n::instance().s().ctlAppBusy() << '\n';
            co_return NothingFound;
        }
        co_await QCoro::sleepFor(kRetry);
    }
}

} // namespace cli
