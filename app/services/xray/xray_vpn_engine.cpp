/*
 * Drives the Xray core through Corelink: keeps the generated configuration in an owner-only work
 * directory, starts, reloads and stops the tunnel, and turns the core's status events and counters
 * into VpnEngine signals. prepareDirs sets every work path and runs before anything that uses
 * them. The constructor loads the last written configuration and subscribes to the status stream.
 * start and onStatus share m_startInFlight, m_heldError and m_startFailure so that one failure
 * reaches the user once. While the tunnel is up, a repeating timer samples the byte counters and
 * emits rates per second.
 */
#include "services/xray/xray_vpn_engine.h"

#include <cmath>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

#include "dispatcher.h"
#include "l10n/l10n.h"
#include "services/tunnel_message.h"
#include "services/xray/xray_probes.h"
#include "utils/exception.h"
#include "utils/logger.h"
#include "utils/second_timer.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace norv {

namespace {

constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerDir = kOwnerFile | QFileDevice::ExeOwner;

// Bytes per second, halves away from zero.
qint64 perSecond(qint64 bytes, double seconds)
{
    // Called only with seconds > 0; for example, 3 bytes over 2 s is 1.5 and rounds to 2.
    return static_cast<qint64>(std::llround(static_cast<double>(bytes) / seconds));
}

// The configuration holds server credentials: owner-only, replaced whole.
void writePrivate(const QString& path, const QByteArray& content)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so no partial
    // file is left on disk; the permissions are set before any content is written, and a short
    // write also fails.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kOwnerFile) || file.write(content) != content.size()
        || !file.commit())
        throw Exception(u"Не удалось записать %1: %2"_s.arg(path, file.errorString()));
}

} // namespace

XrayVpnEngine::XrayVpnEngine() : XrayVpnEngine(Options{}) {}

XrayVpnEngine::XrayVpnEngine(Options options) : m_options(std::move(options))
{
    // The clock can be injected; without one it is the current wall-clock time.
    if (!m_options.clock)
        m_options.clock = [] { return QDateTime::currentDateTime(); };
    // Failures while reading the old configuration are logged, not thrown, so construction itself
    // does not throw on a bad read.
    attach();
}

XrayVpnEngine::~XrayVpnEngine() = default;

void XrayVpnEngine::prepareDirs()
{
    // m_dirsReady is set only after every step succeeds, so a failed call is retried the next
    // time.
    if (m_dirsReady)
        return;
    const QString support = m_options.supportDir.isEmpty()
                                ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                : m_options.supportDir;
    const QString work = support + u"/xray"_s;
    if (!QDir().mkpath(work) || !QFile::setPermissions(work, kOwnerDir))
        throw Exception(u"Не удалось создать каталог %1"_s.arg(work));
    m_workDir = work;
    m_geo = GeoAssets{QDir(work + u"/assets"_s)};
    m_configPath = work + u"/config.json"_s;
    m_dirsReady = true;
}

void XrayVpnEngine::attach()
{
    try {
        prepareDirs();
        // A configuration already in memory is never overwritten from disk; a failed read leaves
        // it empty, and then urlTest and runningServerTags find no servers.
        if (m_lastConfig.isEmpty() && QFile::exists(m_configPath)) {
            QFile file(m_configPath);
            if (!file.open(QIODevice::ReadOnly))
                throw Exception(file.errorString());
            m_lastConfig = QString::fromUtf8(file.readAll());
        }
    } catch (const std::exception& e) {
        logVpnError(u"XrayVpnEngine: не удалось прочитать прошлый конфиг"_s, e);
    }
    // Subscribes even when reading failed.
    subscribe();
}

void XrayVpnEngine::subscribe()
{
    // The stored connection keeps repeated calls, such as the one from writeConfig, from
    // connecting twice.
    if (m_statusSubscription)
        return;
    auto& stream = Corelink::statusStream();
    m_statusSubscription = connect(&stream, &CorelinkStatusStream::event, this, &XrayVpnEngine::onStatus);
    m_statusErrors = connect(&stream, &CorelinkStatusStream::error, this, &VpnEngine::statusError);
}

QString XrayVpnEngine::completeLogSection(const QString& configJson, const QString& errorLogPath)
{
    // With exceptions turned off, invalid text parses to a discarded value, which is not an
    // object, so the overload below throws Exception instead of a JSON parse error.
    Json doc = Json::parse(configJson.toStdString(), nullptr, false);
    completeLogSection(doc, errorLogPath);
    return QString::fromStdString(doc.dump());
}

void XrayVpnEngine::completeLogSection(Json& config, const QString& errorLogPath)
{
    if (!config.is_object())
        throw Exception(u"Конфигурация Xray не является JSON-объектом"_s);
    // An absent "log" is added last; one that is there keeps its place.
    Json& log = config["log"];
    // A "log" of any other type is replaced whole.
    if (!log.is_object())
        log = Json::object();
    log["error"] = errorLogPath.toStdString();
    log["access"] = "none";
}

QString XrayVpnEngine::writeConfig(Json config)
{
    completeLogSection(config, m_workDir + u"/xray-error.log"_s);
    const std::string text = config.dump();
    // fromRawData does not copy; text outlives the write.
    writePrivate(m_configPath, QByteArray::fromRawData(text.data(), qsizetype(text.size())));
    // Keeps the exact text written to disk, including the log section; probes and server tags are
    // read from it later.
    m_lastConfig = QString::fromStdString(text);
    subscribe();
    logVpnInfo(u"XrayVpnEngine.init: конфиг записан, %1 байт"_s.arg(text.size()));
    return m_lastConfig;
}

QCoro::Task<void> XrayVpnEngine::init(QString configJson)
{
    prepareDirs();
    writeConfig(Json::parse(configJson.toStdString(), nullptr, false));
    co_return;
}

QCoro::Task<QString> XrayVpnEngine::initDocument(Json config)
{
    prepareDirs();
    co_return writeConfig(std::move(config));
}

QCoro::Task<void> XrayVpnEngine::start()
{
    // When permission is refused, no status is emitted and the localized error is thrown.
    const bool granted = co_await Corelink::prepare();
    if (!granted)
        throw Exception(L10n::instance().s().vpnPermissionDenied());
    Q_EMIT status(VpnConnectionStatus::starting);
    // A tunnel that fails to start also stops with the same error: the user
    // hears it once, from the start.
    QPointer<XrayVpnEngine> self(this);
    // An error reported by a status event during the await below is held in m_heldError instead of
    // being emitted at once.
    m_startFailure.reset();
    m_heldError.reset();
    m_startInFlight = true;
    std::exception_ptr failure;
    try {
        co_await startTunnel();
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        m_startInFlight = false;
        if (failure)
            m_startFailure = tunnelMessage(toolkit::describeException(failure)).text;
        // The held error is emitted only when its message differs from the start failure, e.g. "no
        // route" thrown by the start and sent again with the stop event is heard once; after a
        // successful start m_startFailure is empty, so any held error is emitted.
        if (m_heldError && tunnelMessage(*m_heldError).text != m_startFailure)
            Q_EMIT tunnelError(*m_heldError);
        m_heldError.reset();
    }
    // Rethrown even when the engine was destroyed during the await.
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> XrayVpnEngine::reload(QString configJson)
{
    // Reload skips the permission request, the starting status and the held-error handling, so
    // stop errors during a reload are emitted directly.
    co_await init(std::move(configJson));
    co_await startTunnel();
}

QCoro::Task<void> XrayVpnEngine::reloadDocument(Json config)
{
    co_await initDocument(std::move(config));
    co_await startTunnel();
}

QCoro::Task<void> XrayVpnEngine::startTunnel()
{
    prepareDirs();
    // Written or removed before every start, so the core never reads a mobile configuration from
    // an earlier setting.
    const auto mobilePath = writeMobileConfig();
    co_await Corelink::start(appSplitModeName(m_appMode), m_apps, m_geo.dir.path(), m_configPath, mobilePath,
                             m_killSwitch);
}

std::optional<QString> XrayVpnEngine::writeMobileConfig()
{
    const QString path = m_workDir + u"/config_mobile.json"_s;
    // Without a mobile configuration a file left by an earlier start is deleted, and Corelink gets
    // no path.
    if (!m_mobileConfigJson) {
        if (QFile::exists(path) && !QFile::remove(path))
            throw Exception(u"Не удалось удалить %1"_s.arg(path));
        return std::nullopt;
    }
    writePrivate(path, m_mobileConfigJson->toUtf8());
    return path;
}

QCoro::Task<void> XrayVpnEngine::stop()
{
    // Sampling stops before the await, so no sample is taken while the tunnel shuts down.
    stopTraffic();
    co_await Corelink::stop();
}

void XrayVpnEngine::configureApps(AppSplitMode mode, const QStringList& apps)
{
    // Takes effect at the next startTunnel.
    m_appMode = mode;
    m_apps = apps;
}

QCoro::Task<void> XrayVpnEngine::urlTest()
{
    QPointer<XrayVpnEngine> self(this);
    // Named and moved in: g++ 12 destroys temporaries of a co_await
    // expression twice, and a second release of this QPointer corrupts it.
    QString config = m_lastConfig;
    XrayProbes::ResultCallback onResult = [self](const QString& tag, int delayMs) {
        if (self)
            Q_EMIT self->delay(VpnDelays{{tag, delayMs}});
    };
    co_await XrayProbes::measureAll(std::move(config), std::move(onResult));
}

QCoro::Task<std::optional<QString>> XrayVpnEngine::lastError()
{
    co_return co_await Corelink::lastError();
}

QCoro::Task<bool> XrayVpnEngine::checkBlocking()
{
    co_return co_await Corelink::blocking();
}

QSet<QString> XrayVpnEngine::runningServerTags() const
{
    // Parses the stored text on every call.
    return XrayProbes::serverTags(m_lastConfig);
}

void XrayVpnEngine::onStatus(const XrayStatusEvent& event)
{
    // Updated by every event, including stopped.
    m_connectedAt = event.connectedAt;
    // Before the status: whoever hears the tunnel went down knows whether it blocks.
    Q_EMIT blocking(event.blocking);
    switch (event.status) {
    case XrayStatus::stopped:
        stopTraffic();
        Q_EMIT status(VpnConnectionStatus::stopped);
        if (event.error) {
            logVpnError(u"Туннель: %1"_s.arg(tunnelMessage(*event.error).text));
            if (m_startInFlight)
                m_heldError = *event.error;
            else if (tunnelMessage(*event.error).text != m_startFailure)
                Q_EMIT tunnelError(*event.error);
            m_startFailure.reset();
        }
        break;
    case XrayStatus::starting: Q_EMIT status(VpnConnectionStatus::starting); break;
    case XrayStatus::started:
        // A successful start clears an old failure, so a later stop with the same message is
        // reported.
        m_startFailure.reset();
        if (event.lockdown)
            logVpnInfo(u"Lockdown-режим системы: трафик приложения идёт через туннель"_s);
        Q_EMIT status(VpnConnectionStatus::started);
        // Traffic sampling begins only once started; stopping and stopped delete the timer.
        startTraffic();
        break;
    case XrayStatus::stopping:
        Q_EMIT status(VpnConnectionStatus::stopping);
        stopTraffic();
        break;
    }
}

void XrayVpnEngine::startTraffic()
{
    stopTraffic();
    // Clearing the previous sample makes the first tick only record a baseline.
    m_lastStats.reset();
    m_trafficTimer = new QTimer(this);
    setRepeat(*m_trafficTimer, m_options.sampleInterval);
    // Each tick starts a sample coroutine without awaiting it.
    connect(m_trafficTimer, &QTimer::timeout, this, [this] { toolkit::detach(sampleTraffic()); });
    m_trafficTimer->start();
}

void XrayVpnEngine::stopTraffic()
{
    // Deleting null does nothing, so stopTraffic can be called any number of times; deleting the
    // timer also ends its timeout connection.
    delete m_trafficTimer;
    m_trafficTimer = nullptr;
}

QCoro::Task<void> XrayVpnEngine::sampleTraffic()
{
    QPointer<XrayVpnEngine> self(this);
    XrayStats sample;
    try {
        sample = co_await Corelink::stats();
    } catch (...) {
        // The old baseline stays, so the next rate spans the longer interval.
        co_return; // skip this sample
    }
    if (!self)
        co_return;
    const QDateTime now = m_options.clock();
    if (m_lastStats && m_lastStatsAt) {
        const double seconds = static_cast<double>(m_lastStatsAt->msecsTo(now)) / 1000.0;
        // A clock that stood still or went back emits nothing, but the baseline still moves to
        // this sample.
        if (seconds > 0) {
            // A counter that went back (the core restarted) counts as no traffic.
            const qint64 sent = std::max<qint64>(0, sample.txBytes - m_lastStats->txBytes);
            // For example, rx 10000 then 14000 bytes over 2 s gives 2000 bytes per second.
            const qint64 received = std::max<qint64>(0, sample.rxBytes - m_lastStats->rxBytes);
            Q_EMIT traffic(VpnTraffic{perSecond(sent, seconds), perSecond(received, seconds)});
        }
    }
    m_lastStats = sample;
    m_lastStatsAt = now;
}

} // namespace norv
