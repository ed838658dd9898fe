/*
 * Provides the test doubles that QML tests use under the NorvTest module, and the code behind
 * them. Testing is a singleton of helpers that reach the log buffer, the notice center, the
 * clipboard, the key-value store and QR images. FakeCorelink answers the core's method channel and
 * FakeTrayHook counts tray hooks. The Scripted types stand in for update, key import,
 * subscription, account and location logic: they record what screens call and answer from values
 * that tests set beforehand. Most recording methods emit changed so that tests can wait on it.
 */
#include "qml_fakes.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

#include "../qr_images.h"
#include "features/account/account_api.h"
#include "method_channel.h"
#include "services/corelink.h"
#include "storage/kv_store.h"
#include "theme/notice_center.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace norvtest {
namespace {

// Each call builds a new plugin-side channel object under the core's channel name, so install()
// and the destructor set and clear the handler on the same channel.
toolkit::MethodChannel corelinkChannel()
{
    return toolkit::MethodChannel(norv::Corelink::kMethodChannel, &toolkit::BinaryMessenger::pluginSide());
}

// Hooks that touch nothing. Stopping the VPN completes at once, launching reports success and
// detached starts report failure, so the controller can run in tests.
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
const QStringList kPhases{u"idle"_s,       u"checking"_s,        u"downloading"_s,
                          u"installing"_s, u"needsPermission"_s, u"failed"_s};

} // namespace

FakeTrayHook::FakeTrayHook(QObject* parent) : QObject(parent)
{
    norv::DesktopTray::Platform platform;
    // Each hook counts its call and emits changed, so QML tests can watch for stops and window
    // teardown.
    platform.stopVpn = [this]() -> QCoro::Task<void> {
        ++m_stops;
        Q_EMIT changed();
        co_return;
    };
    platform.destroyWindow = [this]() {
        ++m_destroyed;
        Q_EMIT changed();
    };
    // The tray is parented to this hook and goes away with it.
    m_tray = new norv::DesktopTray(std::move(platform), this);
}

void registerQmlFakes()
{
    qmlRegisterSingletonType<Testing>("NorvTest", 1, 0, "Testing",
                                      [](QQmlEngine*, QJSEngine*) -> QObject* { return new Testing(); });
    qmlRegisterType<FakeCorelink>("NorvTest", 1, 0, "FakeCorelink");
    qmlRegisterType<FakeTrayHook>("NorvTest", 1, 0, "FakeTrayHook");
    qmlRegisterType<ScriptedUpdateController>("NorvTest", 1, 0, "ScriptedUpdateController");
    qmlRegisterType<ScriptedLocations>("NorvTest", 1, 0, "ScriptedLocations");
    qmlRegisterType<ScriptedKeyImport>("NorvTest", 1, 0, "ScriptedKeyImport");
    qmlRegisterType<ScriptedAccount>("NorvTest", 1, 0, "ScriptedAccount");
    qmlRegisterType<ScriptedSubscription>("NorvTest", 1, 0, "ScriptedSubscription");
}

void Testing::log(const QString& level, const QString& message)
{
    // Only "error" maps to the error level; any other level string is logged as info.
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

void Testing::showStayingNotice(const QString& text)
{
    norv::NoticeCenter::instance()->showUntilDismissed(text);
}

int Testing::cursorShape(QQuickItem* item) const
{
    // Gives -1 when the item is null or is not yet in a window.
    QQuickWindow* window = item ? item->window() : nullptr;
    return window ? window->cursor().shape() : -1;
}

QString Testing::clipboardText() const
{
    return QGuiApplication::clipboard()->text();
}

void Testing::setClipboardText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

namespace {

// Makes one QR image per text and places them side by side in a single image.
QImage qrCodes(const QStringList& texts)
{
    QList<QImage> codes;
    for (const QString& text : texts)
        codes.append(testsupport::qrImage(text));
    return testsupport::sideBySide(codes);
}

} // namespace

void Testing::setClipboardQrCodes(const QStringList& texts)
{
    QGuiApplication::clipboard()->setImage(qrCodes(texts));
}

QUrl Testing::saveQrCodes(const QStringList& texts, const QString& name)
{
    // The folder is static, so it and the saved files last until the program exits rather than
    // until the call returns.
    static QTemporaryDir folder;
    const QString path = folder.filePath(name);
    qrCodes(texts).save(path);
    return QUrl::fromLocalFile(path);
}

QString Testing::stored(const QString& key) const
{
    // A missing key reads as an empty string.
    return norv::KvStore::instance().getString(key).value_or(QString());
}

FakeCorelink::FakeCorelink(QObject* parent) : QObject(parent)
{
    install();
}

FakeCorelink::~FakeCorelink()
{
    // Clearing the handler stops the channel from calling into this object after it is destroyed.
    corelinkChannel().setMethodCallHandler({});
}

void FakeCorelink::setPresent(bool present)
{
    // The same value causes no reinstall and no changed signal.
    if (present == m_present)
        return;
    m_present = present;
    install();
    Q_EMIT changed();
}

void FakeCorelink::install()
{
    // When absent, the channel has no handler at all, as if the core were not running.
    if (!m_present) {
        corelinkChannel().setMethodCallHandler({});
        return;
    }
    // Only coreLog is answered, with the scripted text, and it bumps the call count; any other
    // method is reported as not implemented.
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

// Only keys present in the map change anything. A null progress, error, storeName or info clears
// that value, and notify() runs once at the end.
void ScriptedUpdateController::set(const QVariantMap& state)
{
    // The index of the name in the list is cast to the enum. For example, "play" gives 1, while an
    // unknown name gives -1, which is clamped to 0, the first value. The same holds for phases.
    if (state.contains(u"channel"_s))
        m_channel = norv::UpdateChannel(
            std::max<qsizetype>(0, kChannels.indexOf(state.value(u"channel"_s).toString())));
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
            // Fields missing from the info map fall back to an empty string or false.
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

// The argument is ignored. The phase shows checking, an optional delay passes, and then the
// scripted outcome decides: "failed" clears the info and sets the failure flag; "latest" reports
// the current version with no update; "mandatory" reports 1.6.0 as a mandatory update; any other
// text reports 1.6.0 as an optional update.
QCoro::Task<void> ScriptedUpdateController::check(bool)
{
    ++m_checks;
    m_phase = norv::UpdatePhase::checking;
    notify();
    if (m_checkDelay > 0) {
        // The timer lives in the coroutine frame, so it stays alive across the await.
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

// Only counts the request and notifies; nothing is downloaded or installed.
QCoro::Task<void> ScriptedUpdateController::update()
{
    ++m_updates;
    notify();
    co_return;
}

} // namespace norvtest

namespace norvtest {

// Import goes to import(), a probe only counts, and the screen capture yields one image of the QR
// codes for the texts given to showOnScreen().
ScriptedKeyImport::ScriptedKeyImport(QObject* parent)
    : KeyImport(Services{
                    [this](QString text) { return import(std::move(text)); },
                    [this] {
                        ++m_probes;
                        Q_EMIT changed();
                    },
                    [this]() -> QCoro::Task<QList<QImage>> { co_return QList<QImage>{qrCodes(m_onScreen)}; },
                },
                parent)
{
}

// The text is recorded first. If no outcome has been given, the import waits for answer(). The
// outcome stays until hold(), so later imports resolve at once with the same outcome.
QCoro::Task<norv::ImportResult> ScriptedKeyImport::import(QString text)
{
    m_imported.append(text);
    Q_EMIT changed();
    // The guard shows whether the object survived the wait; if it is gone, the import throws
    // instead of reading its members.
    const QPointer<ScriptedKeyImport> self(this);
    if (!m_outcome)
        co_await qCoro(this, &ScriptedKeyImport::answered);
    if (!self)
        throw std::logic_error("the scripted import is gone");
    const QVariantMap outcome = *m_outcome;
    // An "error" key makes the import throw with that text; otherwise "ok" and "message" form the
    // result.
    if (outcome.contains(u"error"_s))
        throw std::runtime_error(outcome.value(u"error"_s).toString().toStdString());
    co_return norv::ImportResult{outcome.value(u"ok"_s).toBool(), outcome.value(u"message"_s).toString()};
}

void ScriptedKeyImport::answer(const QVariantMap& outcome)
{
    m_outcome = outcome;
    Q_EMIT answered();
}

void ScriptedKeyImport::hold()
{
    // Clearing the outcome makes the next import wait for answer().
    m_outcome.reset();
}

void ScriptedKeyImport::showOnScreen(const QStringList& texts)
{
    m_onScreen = texts;
}

void ScriptedKeyImport::pose(bool busy, const QString& error)
{
    setBusy(busy);
    setError(error);
}

void ScriptedSubscription::setShown(const QVariant& view)
{
    // A view from QML arrives as a JavaScript value; the sheet reads a map.
    m_shown = view.canConvert<QJSValue>() ? view.value<QJSValue>().toVariant() : view;
    redraw();
    Q_EMIT changed();
}

void ScriptedSubscription::startRefresh(const QString& subscriptionId)
{
    m_refreshed.append(subscriptionId);
    Q_EMIT changed();
}

void ScriptedSubscription::startRemove(const QString& subscriptionId)
{
    m_removed.append(subscriptionId);
    Q_EMIT changed();
}

void ScriptedSubscription::openUrl(const QString& url)
{
    m_opened.append(url);
    Q_EMIT changed();
}

// An empty library: it has no subscriptions and no selection, and its imports and removals do
// nothing.
class ScriptedAccount::Library : public norv::AccountAppState {
public:
    QStringList subscriptionIds() const override { return {}; }
    bool hasSelection() const override { return false; }
    QCoro::Task<ImportOutcome> importSubscription(QString, bool) override { co_return {}; }
    QCoro::Task<void> removeSubscription(QString) override { co_return; }
};

ScriptedAccount::ScriptedAccount(QObject* parent) : QObject(parent), m_library(std::make_unique<Library>())
{
    norv::AccountController::Options options;
    options.apiBase = u"http://127.0.0.1:9/api"_s;
    options.consoleBase = u"https://console.test"_s;
    // Links that the controller opens are recorded rather than launched, and are reported as
    // opened.
    options.opener = [this](const QUrl& url) {
        m_opened.append(url.toString());
        Q_EMIT changed();
        return true;
    };
    options.eraseSecret = [](QString) -> QCoro::Task<void> { co_return; };
    options.now = [] { return QDateTime::currentDateTime(); };
    m_controller = std::make_unique<norv::AccountController>(*m_library, options);
    // This keeps the QML engine from deleting a controller that the unique_ptr owns.
    QQmlEngine::setObjectOwnership(m_controller.get(), QQmlEngine::CppOwnership);
}

ScriptedAccount::~ScriptedAccount() = default;

// Locations come from the scripted maps. A missing switchable defaults to true, an empty pingHost
// leaves the host unset, and a latency is kept only when given.
norv::LocationSheetModel* ScriptedLocations::model(int keyId, const QString& locationKey, const QString& subscriptionId)
{
    QList<norv::Location> locations;
    QHash<QString, int> latencies;
    for (const QVariant& entry : std::as_const(m_locations)) {
        const QVariantMap map = entry.toMap();
        norv::Location location;
        location.key = map.value(u"key"_s).toString();
        location.label = map.value(u"label"_s).toString();
        location.country = map.value(u"country"_s).toString();
        if (const QString host = map.value(u"pingHost"_s).toString(); !host.isEmpty())
            location.pingHost = host;
        location.switchable = map.value(u"switchable"_s, true).toBool();
        if (map.contains(u"latency"_s))
            latencies.insert(location.key, map.value(u"latency"_s).toInt());
        locations.append(location);
    }
    norv::AccountKey key;
    key.id = keyId;
    key.locationKey = locationKey;
    key.canChangeLocation = true;

    const QPointer<ScriptedLocations> self(this);
    // The recorder holds a guarded pointer, so calls that arrive after this object is gone are
    // dropped.
    const auto record = [self](const QString& call) {
        if (self) {
            self->m_calls.append(call);
            Q_EMIT self->changed();
        }
    };
    norv::LocationSheetModel::Services services{
        [locations]() -> QCoro::Task<QList<norv::Location>> {
            // A copy: g++ 12 may move a captured member out of the closure.
            QList<norv::Location> answer = locations;
            co_return answer;
        },
        [record, outcome = m_changeOutcome](qint64 id, QString location) -> QCoro::Task<void> {
            record(u"change %1 %2"_s.arg(id).arg(location));
            if (outcome == u"unauthorized"_s)
                throw norv::AccountUnauthorized::instance();
            if (outcome != u"ok"_s)
                throw std::runtime_error(outcome.toStdString());
            co_return;
        },
        [record](QString id) -> QCoro::Task<void> {
            record(u"refresh "_s + id);
            co_return;
        },
        [latencies](QList<norv::LatencyProbe::Target> targets,
                    norv::LatencyProbe::ResultCallback onResult) -> QCoro::Task<void> {
            // Every target is answered at once with its scripted latency, or -1 when none was
            // given.
            for (const auto& target : targets)
                onResult(target.key, latencies.value(target.key, -1));
            co_return;
        },
    };
    auto* model = new norv::LocationSheetModel(key, subscriptionId, std::move(services));
    // The sheet releases it when it closes.
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    return model;
}

} // namespace norvtest
