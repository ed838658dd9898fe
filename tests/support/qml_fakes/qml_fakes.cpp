#include "qml_fakes.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include "method_channel.h"
#include "services/corelink.h"
#include "storage/kv_store.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace norvtest {
namespace {

toolkit::MethodChannel corelinkChannel()
{
    return toolkit::MethodChannel(norv::Corelink::kMethodChannel, &toolkit::BinaryMessenger::pluginSide());
}

norv::UpdateController::Platform quietPlatform()
{
    norv::UpdateController::Platform platform;
    platform.stopVpn = []() -> QCoro::Task<void> { co_return; };
    platform.temporaryDirectory = [] { return QString(); };
    platform.exit = [] {};
    platform.launch = [](const QUrl&) { return true; };
    platform.startDetached = [](const QString&) { return false; };
    platform.now = [] { return QDateTime::currentDateTime(); };
    return platform;
}

const QStringList kChannels{u"site"_s, u"play"_s, u"store"_s, u"windows"_s, u"desktopLink"_s, u"none"_s};
const QStringList kPhases{u"idle"_s, u"checking"_s, u"downloading"_s, u"installing"_s, u"needsPermission"_s, u"failed"_s};

} // namespace

void registerQmlFakes()
{
    qmlRegisterSingletonType<Testing>("NorvTest", 1, 0, "Testing",
                                      [](QQmlEngine*, QJSEngine*) -> QObject* { return new Testing(); });
    qmlRegisterType<FakeCorelink>("NorvTest", 1, 0, "FakeCorelink");
    qmlRegisterType<ScriptedUpdateController>("NorvTest", 1, 0, "ScriptedUpdateController");
}

void Testing::log(const QString& level, const QString& message)
{
    norv::vpnLogBuffer().append(
        norv::VpnLogEntry(level == u"error"_s ? norv::VpnLogLevel::error : norv::VpnLogLevel::info, message));
}

void Testing::clearLog()
{
    norv::vpnLogBuffer().clear();
}

int Testing::logSize() const
{
    return int(norv::vpnLogBuffer().size());
}

QString Testing::clipboardText() const
{
    return QGuiApplication::clipboard()->text();
}

QString Testing::stored(const QString& key) const
{
    return norv::KvStore::instance().getString(key).value_or(QString());
}

FakeCorelink::FakeCorelink(QObject* parent) : QObject(parent)
{
    install();
}

FakeCorelink::~FakeCorelink()
{
    corelinkChannel().setMethodCallHandler({});
}

void FakeCorelink::setPresent(bool present)
{
    if (present == m_present)
        return;
    m_present = present;
    install();
    Q_EMIT changed();
}

void FakeCorelink::install()
{
    if (!m_present) {
        corelinkChannel().setMethodCallHandler({});
        return;
    }
    corelinkChannel().setMethodCallHandler([this](const toolkit::MethodCall& call, toolkit::MethodResult result) {
        if (call.method != "coreLog") {
            result.notImplemented();
            return;
        }
        ++m_calls;
        Q_EMIT changed();
        result.success(toolkit::EncodableValue(m_coreLog));
    });
}

ScriptedUpdateController::ScriptedUpdateController(QObject* parent)
    : UpdateController(norv::UpdateChannel::site, quietPlatform(), parent)
{
}

void ScriptedUpdateController::set(const QVariantMap& state)
{
    if (state.contains(u"channel"_s))
        m_channel = norv::UpdateChannel(std::max<qsizetype>(0, kChannels.indexOf(state.value(u"channel"_s).toString())));
    if (state.contains(u"phase"_s))
        m_phase = norv::UpdatePhase(std::max<qsizetype>(0, kPhases.indexOf(state.value(u"phase"_s).toString())));
    if (state.contains(u"progress"_s)) {
        const QVariant progress = state.value(u"progress"_s);
        m_progress = progress.isNull() ? std::nullopt : std::optional<double>(progress.toDouble());
    }
    if (state.contains(u"busy"_s))
        m_busy = state.value(u"busy"_s).toBool();
    if (state.contains(u"error"_s)) {
        const QVariant error = state.value(u"error"_s);
        m_error = error.isNull() ? std::nullopt : std::optional<QString>(error.toString());
    }
    if (state.contains(u"settingsOpened"_s))
        m_settingsOpened = state.value(u"settingsOpened"_s).toBool();
    if (state.contains(u"playAvailable"_s))
        m_playAvailable = state.value(u"playAvailable"_s).toBool();
    if (state.contains(u"storeName"_s)) {
        const QVariant name = state.value(u"storeName"_s);
        m_storeName = name.isNull() ? std::nullopt : std::optional<QString>(name.toString());
    }
    if (state.contains(u"info"_s)) {
        const QVariant info = state.value(u"info"_s);
        if (info.isNull()) {
            m_info.reset();
        } else {
            const QVariantMap map = info.toMap();
            norv::AppUpdateInfo value;
            value.latest = map.value(u"latest"_s).toString();
            value.notes = map.value(u"notes"_s).toString();
            value.mandatory = map.value(u"mandatory"_s).toBool();
            value.updateAvailable = map.value(u"updateAvailable"_s).toBool();
            m_info = value;
        }
    }
    notify();
}

QCoro::Task<void> ScriptedUpdateController::check(bool)
{
    ++m_checks;
    m_phase = norv::UpdatePhase::checking;
    notify();
    if (m_checkDelay > 0) {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(m_checkDelay);
        co_await timer;
    }
    m_phase = norv::UpdatePhase::idle;
    m_checkFailed = m_checkOutcome == u"failed"_s;
    if (m_checkFailed) {
        m_info.reset();
    } else {
        norv::AppUpdateInfo info;
        info.latest = m_checkOutcome == u"latest"_s ? version() : u"1.6.0"_s;
        info.updateAvailable = m_checkOutcome != u"latest"_s;
        info.mandatory = m_checkOutcome == u"mandatory"_s;
        m_info = info;
    }
    notify();
}

QCoro::Task<void> ScriptedUpdateController::update()
{
    ++m_updates;
    notify();
    co_return;
}

} // namespace norvtest
