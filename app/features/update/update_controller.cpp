/*
 * Checks an update endpoint for a newer version and then carries out the update the way the
 * distribution channel allows: it downloads and installs a package, runs an installer, hands over
 * to a store through the method channel, or opens a web page. check and update are coroutines
 * guarded by m_phase and m_busy, so a repeated call while one is running returns at once. update
 * goes through runUpdate to sitePackage or windowsInstaller, which share download, fetch and
 * matches. Each coroutine copies the shared m_alive flag before its first await and returns or
 * throws if the controller was destroyed in the meantime, and QML learns of every state change
 * only through notify.
 */
#include "update_controller.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrlQuery>

#include "dispatcher.h"
#include "l10n/l10n.h"
#include "method_channel.h"
#include "storage/kv_store.h"
#include "utils/defaults.h"
#include "utils/exception.h"
#include "utils/http_exchange.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace norv {

namespace {

// The three mobile channels share one platform value, and none yields an empty string, although
// check returns before building a query for none.
QString platformValue(UpdateChannel channel)
{
    switch (channel) {
    case UpdateChannel::site:
    case UpdateChannel::play:
    case UpdateChannel::store: return u"android"_s;
    case UpdateChannel::windows: return u"windows"_s;
    case UpdateChannel::desktopLink: return u"macos"_s;
    case UpdateChannel::none: break;
    }
    return {};
}

// One file name, never a path: nothing may land outside the updates folder.
bool isPlainFileName(const QString& name)
{
    // For example "app.apk" passes, "sub/app.apk" and "..\app.apk" fail on the separator checks,
    // and ".." fails outright.
    return !name.isEmpty() && name != u"."_s && name != u".."_s && !name.contains(u'/') && !name.contains(u'\\');
}

} // namespace

UpdateController::Platform UpdateController::Platform::desktop(StopVpn stopVpn)
{
    Platform platform;
    platform.stopVpn = std::move(stopVpn);
    platform.temporaryDirectory = [] { return QStandardPaths::writableLocation(QStandardPaths::TempLocation); };
    platform.exit = [] { QCoreApplication::exit(0); };
    platform.launch = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    platform.startDetached = [](const QString& program) { return QProcess::startDetached(program, {}); };
    platform.now = [] { return QDateTime::currentDateTime(); };
    platform.messenger = &toolkit::BinaryMessenger::appSide();
    platform.endpointBase = defaults::updateEndpointBase();
    platform.webSiteBase = defaults::webSiteBase();
    return platform;
}

UpdateController::UpdateController(UpdateChannel channel, Platform platform, QObject* parent)
    : QObject(parent), m_channel(channel), m_platform(std::move(platform)), m_version(QStringLiteral(NORV_VERSION))
{
}

// The flag is cleared rather than freed, so coroutines still suspended with their own copy of
// m_alive find it false when they resume and leave the members alone.
UpdateController::~UpdateController()
{
    *m_alive = false;
}

QCoro::Task<std::unique_ptr<UpdateController>> UpdateController::create(StopVpn stopVpn)
{
    co_return std::make_unique<UpdateController>(UpdateChannel::none, Platform::desktop(std::move(stopVpn)));
}

KvStore* UpdateController::kv() const
{
    // Null until the store is initialised; dismiss then saves nothing, and shouldPrompt treats the
    // dismissal as absent.
    return KvStore::isInitialised() ? &KvStore::instance() : nullptr;
}

QCoro::Task<void> UpdateController::check(bool force)
{
    // On the none channel this returns on every call, which keeps the controller inert; a running
    // check or update also turns a new check away.
    if (m_channel == UpdateChannel::none || m_phase == UpdatePhase::checking || m_busy)
        co_return;
    // Unforced checks are throttled: if the last check was at 08:00 and it is now 15:00, 25200
    // seconds is under the 43200 of kCheckInterval, so nothing is fetched.
    if (!force && m_lastCheckAt
        && m_lastCheckAt->secsTo(m_platform.now()) < std::chrono::seconds(kCheckInterval).count())
        co_return;
    // Copied before the first await, because the member itself is gone if the controller is
    // destroyed while this is suspended.
    const auto alive = m_alive;
    setPhase(UpdatePhase::checking);
    notify();
    try {
        QUrl url(m_platform.endpointBase + u"/api/app/update"_s);
        QUrlQuery query;
        query.addQueryItem(u"platform"_s, platformValue(m_channel));
        query.addQueryItem(u"version"_s, m_version);
        url.setQuery(query);
        const HttpResponse response = co_await sendHttp(m_client, "GET", QNetworkRequest(url), {},
                                                        m_platform.timeouts.check);
        if (!*alive)
            co_return;
        // A non-200 status, a parse error or a bad document all end in the catch below, which
        // keeps the previous m_info and only sets checkFailed.
        if (response.status != 200)
            throw Exception(u"HTTP %1"_s.arg(response.status));
        const auto body = nlohmann::ordered_json::parse(response.body.constData(),
                                                        response.body.constData() + response.body.size());
        AppUpdateInfo info = AppUpdateInfo::fromJson(body);
        // Held in a local and committed together with info only after every await has succeeded,
        // so a failing playCheck leaves both the old info and the old flag in place.
        bool playAvailable = m_playAvailable;
        if (m_channel == UpdateChannel::play) {
            const toolkit::EncodableValue answer = co_await invoke("playCheck");
            if (!*alive)
                co_return;
            const auto* map = answer.get<toolkit::EncodableMap>();
            const toolkit::EncodableValue* flag = map ? map->find("available") : nullptr;
            // Anything other than a map whose "available" entry is exactly true counts as no
            // update.
            playAvailable = flag && *flag == toolkit::EncodableValue(true);
        }
        m_info = std::move(info);
        m_playAvailable = playAvailable;
        m_lastCheckAt = m_platform.now();
        m_checkFailed = false;
    } catch (...) {
        if (!*alive)
            co_return;
        m_checkFailed = true;
        logVpnInfo(u"Проверка обновлений не удалась: "_s + toolkit::describeException(std::current_exception()));
    }
    // The phase leaves checking only if nothing changed it meanwhile; an update started during the
    // check keeps its own phase.
    if (m_phase == UpdatePhase::checking)
        setPhase(UpdatePhase::idle);
    notify();
}

// Each channel has its own rule: the store channel offers only mandatory updates, the play channel
// trusts the store's answer instead of the endpoint, and none never has an update.
bool UpdateController::available() const
{
    switch (m_channel) {
    case UpdateChannel::site:
    case UpdateChannel::windows:
    case UpdateChannel::desktopLink: return m_info && m_info->updateAvailable;
    case UpdateChannel::play: return m_playAvailable;
    case UpdateChannel::store: return m_info && m_info->mandatory;
    case UpdateChannel::none: break;
    }
    return false;
}

// Dismissal is remembered per offer: after 2.1 is dismissed, an announcement of 2.2 no longer
// equals the stored mark and is prompted again. Play offers carry no version, so one dismissal
// covers every later play offer.
QString UpdateController::dismissalMark() const
{
    if (m_channel == UpdateChannel::play)
        return u"play"_s;
    return m_info ? m_info->latest : QString();
}

// A mandatory offer is prompted regardless of any dismissal, and store offers are otherwise never
// prompted.
bool UpdateController::shouldPrompt() const
{
    if (m_channel != UpdateChannel::none && m_info && m_info->mandatory)
        return true;
    if (!available() || m_channel == UpdateChannel::store)
        return false;
    const KvStore* store = kv();
    // With no store the result is nullopt, which never equals a mark, so the prompt shows.
    const std::optional<QString> dismissed = store ? store->getString(QString::fromLatin1(kDismissedKey))
                                                   : std::nullopt;
    return dismissed != dismissalMark();
}

void UpdateController::dismiss()
{
    // Without a store the dismissal is not kept, but notify still runs so QML re-reads
    // shouldPrompt.
    if (KvStore* store = kv())
        store->setString(QString::fromLatin1(kDismissedKey), dismissalMark());
    notify();
}

void UpdateController::startUpdate()
{
    toolkit::detach(update());
}

void UpdateController::startCheck(bool force)
{
    toolkit::detach(check(force));
}

QCoro::QmlTask UpdateController::checkTask(bool force)
{
    return check(force);
}

// Acts only in needsPermission: it asks canInstall again and reruns the whole update when installs
// are now allowed; a null or false answer leaves the phase at needsPermission.
QCoro::Task<void> UpdateController::resumeAfterPermission()
{
    if (m_phase != UpdatePhase::needsPermission || m_busy)
        co_return;
    const auto alive = m_alive;
    bool allowed = false;
    try {
        allowed = co_await invokeBool("canInstall", false);
    } catch (...) {
        if (*alive)
            logVpnError(u"Обновление не удалось"_s, std::current_exception());
        co_return;
    }
    if (*alive && allowed)
        co_await update();
}

QCoro::Task<void> UpdateController::update()
{
    if (m_busy)
        co_return;
    const auto alive = m_alive;
    m_busy = true;
    m_error.reset();
    // Only the site and windows channels show downloading from the start; the other channels keep
    // their phase and show only busy.
    if (m_channel == UpdateChannel::site || m_channel == UpdateChannel::windows) {
        setPhase(UpdatePhase::downloading);
        m_progress.reset();
    }
    notify();
    try {
        co_await runUpdate();
    } catch (...) {
        if (!*alive)
            co_return;
        const std::exception_ptr failure = std::current_exception();
        logVpnError(u"Обновление не удалось"_s, failure);
        setPhase(UpdatePhase::failed);
        // The two update errors carry a message meant for the user and are shown as they are; any
        // other failure is shown through describeException.
        try {
            std::rethrow_exception(failure);
        } catch (const UpdateHttpError& e) {
            m_error = e.message();
        } catch (const UpdateFormatError& e) {
            m_error = e.message();
        } catch (...) {
            m_error = toolkit::describeException(failure);
        }
        m_progress.reset();
    }
    // Once the controller is destroyed nothing may be touched, m_busy included.
    if (!*alive)
        co_return;
    m_busy = false;
    notify();
}

QCoro::Task<void> UpdateController::runUpdate()
{
    switch (m_channel) {
    case UpdateChannel::site: co_await sitePackage(); break;
    case UpdateChannel::play: {
        // Results of co_await go into named variables: g++ 12 miscompiles them inside conditions.
        const bool started = co_await invokeBool("playUpdate", false);
        // A false, null or non-bool answer from playUpdate falls back to opening the store page.
        if (!started)
            co_await invoke("openStore");
        break;
    }
    case UpdateChannel::store: co_await invoke("openStore"); break;
    case UpdateChannel::windows: co_await windowsInstaller(); break;
    case UpdateChannel::desktopLink:
        if (m_info)
            m_platform.launch(QUrl(m_info->download ? m_info->download->url : m_info->releaseUrl));
        break;
    case UpdateChannel::none: break;
    }
}

void UpdateController::openReleasePage()
{
    // Resetting to idle clears the downloading phase that update set before calling in here.
    setPhase(UpdatePhase::idle);
    m_platform.launch(QUrl(m_info ? m_info->releaseUrl : m_platform.webSiteBase + u"/install"_s));
}

QCoro::Task<void> UpdateController::sitePackage()
{
    if (!m_info || !m_info->download) {
        openReleasePage();
        co_return;
    }
    const auto alive = m_alive;
    // Copied before the first await, so a check that replaces m_info meanwhile cannot change what
    // gets downloaded.
    const UpdateDownload package = *m_info->download;
    const bool allowed = co_await invokeBool("canInstall", false);
    if (!*alive)
        co_return;
    // Stops in needsPermission and opens the system settings, from where resumeAfterPermission
    // continues; a null answer to openInstallSettings counts as opened.
    if (!allowed) {
        setPhase(UpdatePhase::needsPermission);
        notify();
        const bool opened = co_await invokeBool("openInstallSettings", true);
        if (*alive)
            m_settingsOpened = opened;
        co_return;
    }
    const QString file = co_await download(package);
    if (!*alive)
        co_return;
    setPhase(UpdatePhase::installing);
    notify();
    // Built outside the co_await: g++ 12 fails on brace-built maps inside one.
    toolkit::EncodableMap arguments;
    arguments.set("path", file);
    // The last step: the platform takes over the install, and the phase stays installing.
    co_await invoke("install", std::move(arguments));
}

QCoro::Task<void> UpdateController::windowsInstaller()
{
    if (!m_info || !m_info->download) {
        openReleasePage();
        co_return;
    }
    const auto alive = m_alive;
    const QString file = co_await download(*m_info->download);
    if (!*alive)
        co_return;
    setPhase(UpdatePhase::installing);
    notify();
    // The installer is a program of its own on this system; it needs to be runnable.
    QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::ExeOwner);
    // Quitting without a running installer would leave the user with nothing.
    if (!m_platform.startDetached(file))
        throw Exception(L10n::instance().s().updateInstallerNotStarted());
    // The VPN is stopped only once the installer is running, and the process exits only if the
    // controller survived that await.
    co_await m_platform.stopVpn();
    if (*alive)
        m_platform.exit();
}

// Reuses an existing target whose SHA-256 matches; otherwise it writes a .part file from the main
// URL and then from the fallback, verifies each attempt, and renames the verified part onto the
// target. Since matches is false without a hash, a download announced without sha256 is never
// reused and never accepted.
QCoro::Task<QString> UpdateController::download(UpdateDownload download)
{
    const AppLocalizations& s = L10n::instance().s();
    if (!isPlainFileName(download.name))
        throw UpdateFormatError(s.updateBadFileName());
    // Packages go into an updates subfolder of the temporary directory; mkpath also succeeds when
    // that folder already exists.
    const QString directory = QDir(m_platform.temporaryDirectory()).filePath(u"updates"_s);
    if (!QDir().mkpath(directory))
        throw Exception(u"Can't create the folder %1"_s.arg(directory));
    const QString target = QDir(directory).filePath(download.name);
    const auto alive = m_alive;

    if (QFileInfo::exists(target)) {
        const bool reusable = co_await matches(target, download.sha256);
        if (reusable)
            co_return target;
    }
    if (!*alive)
        throw Exception(u"The update was abandoned"_s);

    // The separate .part name keeps a half-written file from ever being taken as the target by the
    // reuse check.
    const QString part = target + u".part"_s;
    QStringList urls{download.url};
    if (download.fallbackUrl)
        urls.append(*download.fallbackUrl);
    for (qsizetype i = 0; i < urls.size(); ++i) {
        const bool last = i == urls.size() - 1;
        std::exception_ptr failure;
        try {
            co_await fetch(QUrl(urls[i]), part, download.size);
            if (!*alive)
                throw Exception(u"The update was abandoned"_s);
            const bool intact = co_await matches(part, download.sha256);
            if (!intact)
                throw UpdateFormatError(s.updateFileCorrupted());
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure)
            break;
        QFile::remove(part);
        // When a fallback exists, the first URL's failure is only logged and the loop moves on;
        // only the last failure is raised.
        if (!last) {
            logVpnError(u"Обновление: %1 не отдал файл, пробуем запасной"_s.arg(urls[i]), failure);
            continue;
        }
        // Transport errors become a no-connection message; any other failure, such as a bad hash
        // or an HTTP status, leaves the rethrow unchanged.
        try {
            std::rethrow_exception(failure);
        } catch (const TransportError&) {
            throw UpdateHttpError(L10n::instance().s().updateNoConnection());
        }
    }

    // The old target is removed first because QFile::rename does not overwrite an existing file.
    if (QFileInfo::exists(target) && !QFile::remove(target))
        throw Exception(u"Can't replace %1"_s.arg(target));
    if (!QFile::rename(part, target))
        throw Exception(u"Can't rename %1"_s.arg(part));
    m_progress = 1.0;
    co_return target;
}

QCoro::Task<void> UpdateController::fetch(QUrl url, QString partFile, qint64 expectedSize)
{
    setPhase(UpdatePhase::downloading);
    m_progress = 0.0;
    notify();

    QFile file(partFile);
    // Truncation makes a retry from the fallback URL start from an empty file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(u"Can't write %1: %2"_s.arg(partFile, file.errorString()));

    // Without an announced size, the total is taken from the length reported with each chunk; when
    // that is not positive either, progress stays at 0.
    qint64 total = expectedSize >= 1 ? expectedSize : 0;
    qint64 received = 0;
    double reported = 0.0;
    const auto alive = m_alive;
    HttpOptions options{.limits{.silence = m_platform.timeouts.download}};
    // The sink captures locals by reference; they stay valid because this coroutine's frame lives
    // until sendHttp completes.
    options.sink = [&](const QByteArray& chunk, qint64 length) {
        if (expectedSize < 1)
            total = std::max<qint64>(length, 0);
        if (file.write(chunk) != chunk.size())
            throw Exception(u"Can't write %1: %2"_s.arg(partFile, file.errorString()));
        received += chunk.size();
        if (total < 1)
            return;
        const double fraction = double(received) / double(total);
        // Reported in steps of at least one percent: with a total of 1000000 and chunks of 4000
        // bytes, the first notify comes at 12000 bytes, the third chunk. The clamp holds progress
        // at 1.0 if more arrives than announced.
        if (fraction - reported >= 0.01 || fraction >= 1.0) {
            m_progress = std::clamp(fraction, 0.0, 1.0);
            reported = fraction;
            notify();
        }
    };
    const QNetworkRequest request(url);
    std::optional<HttpResponse> response;
    std::exception_ptr failure;
    // The failure is held until after the alive check, so a destroyed controller reports
    // abandonment and not the network error.
    try {
        response = co_await sendHttp(m_client, "GET", request, {}, std::move(options));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        throw Exception(u"The update was abandoned"_s);
    if (failure)
        std::rethrow_exception(failure);
    // The status is checked after the transfer; download deletes the part file when this throws.
    if (response->status != 200)
        throw UpdateHttpError(L10n::instance().s().updateDownloadHttp(response->status));
}

QCoro::Task<bool> UpdateController::matches(QString file, std::optional<QString> sha256)
{
    // An absent or empty hash never matches.
    if (!sha256 || sha256->isEmpty())
        co_return false;
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        co_return false;
    // Hashed in slices with a turn of the event loop between them, so a large
    // installer does not freeze the window.
    constexpr qint64 kSlice = 4 * 1024 * 1024;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    while (!input.atEnd()) {
        const QByteArray slice = input.read(kSlice);
        // A read error stops hashing and reports a mismatch.
        if (slice.isEmpty() && input.error() != QFileDevice::NoError)
            co_return false;
        hash.addData(slice);
        if (!input.atEnd())
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }
    // The comparison ignores case, so an uppercase hash in the announcement still matches the
    // lowercase hex.
    co_return QString::fromLatin1(hash.result().toHex()).compare(*sha256, Qt::CaseInsensitive) == 0;
}

QCoro::Task<toolkit::EncodableValue> UpdateController::invoke(std::string method, toolkit::EncodableValue arguments)
{
    // A channel object is built on each call from the fixed channel name and the platform's
    // messenger.
    const toolkit::MethodChannel channel(QString::fromLatin1(kChannelName), m_platform.messenger);
    co_return co_await channel.invokeMethod(std::move(method), std::move(arguments));
}

QCoro::Task<bool> UpdateController::invokeBool(std::string method, bool whenNull)
{
    const toolkit::EncodableValue answer = co_await invoke(std::move(method));
    // A bool answer is used as it is, null yields whenNull, and any other type yields false.
    if (const bool* value = answer.get<bool>())
        co_return *value;
    co_return answer.isNull() ? whenNull : false;
}

} // namespace norv
