// Dormant in this edition: the root creates it on the channel "none", so it never checks or offers an update.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include "binary_messenger.h"
#include "encodable_value.h"
#include "update_info.h"
#include "utils/exception.h"

namespace norv {

class KvStore;

// How this copy of the application is distributed, and so how it updates.
enum class UpdateChannel { site, play, store, windows, desktopLink, none };

enum class UpdatePhase { idle, checking, downloading, installing, needsPermission, failed };

// A download that failed at the HTTP level; `message` is shown as it is.
class UpdateHttpError : public Exception {
public:
    explicit UpdateHttpError(const QString& message) : Exception(QStringLiteral("HttpException: "), message) {}
};

// A download whose content is not what was announced.
class UpdateFormatError : public Exception {
public:
    explicit UpdateFormatError(const QString& message) : Exception(QStringLiteral("FormatException: "), message) {}
};

// Finds out whether a newer version exists and carries out the update the way
// the distribution channel allows. Platform work goes through the method
// channel "com.norvvpn.app/update".
class UpdateController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application root creates the update controller")
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(norv::UpdateController::Phase phase READ qmlPhase NOTIFY changed)
    Q_PROPERTY(QVariant progress READ qmlProgress NOTIFY changed)
    Q_PROPERTY(QString error READ qmlError NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool checkFailed READ checkFailed NOTIFY changed)
    Q_PROPERTY(bool settingsOpened READ settingsOpened NOTIFY changed)
    Q_PROPERTY(bool hasInfo READ hasInfo NOTIFY changed)
    Q_PROPERTY(norv::AppUpdateInfo info READ qmlInfo NOTIFY changed)
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(norv::UpdateController::Channel channel READ qmlChannel NOTIFY changed)
    Q_PROPERTY(bool playAvailable READ playAvailable NOTIFY changed)
    Q_PROPERTY(QString storeName READ qmlStoreName NOTIFY changed)
    Q_PROPERTY(bool mandatory READ mandatory NOTIFY changed)

public:
    // The phases for QML, in the order of UpdatePhase.
    enum class Phase { Idle, Checking, Downloading, Installing, NeedsPermission, Failed };
    Q_ENUM(Phase)
    // The channels for QML, in the order of UpdateChannel.
    enum class Channel { Site, Play, Store, Windows, DesktopLink, None };
    Q_ENUM(Channel)

    static constexpr auto kChannelName = "com.norvvpn.app/update";
    static constexpr auto kDismissedKey = "update_dismissed";
    static constexpr std::chrono::hours kCheckInterval{12};

    using StopVpn = std::function<QCoro::Task<void>()>;
    // Opens a URL in an external application; false when it could not.
    using UrlOpener = std::function<bool(const QUrl&)>;

    struct Timeouts {
        std::chrono::milliseconds check{15000};
        // Until a download's response arrives, and between two of its chunks.
        std::chrono::milliseconds download{30000};
    };

    // Everything the controller asks of the platform.
    struct Platform {
        StopVpn stopVpn;
        std::function<QString()> temporaryDirectory;
        // Ends the process with exit code 0.
        std::function<void()> exit;
        UrlOpener launch;
        // Starts a program detached, without arguments; false when it did not start.
        std::function<bool(const QString& program)> startDetached;
        std::function<QDateTime()> now;
        toolkit::BinaryMessenger* messenger = &toolkit::BinaryMessenger::appSide();
        // Host of "/api/app/update" and of the web site's "/install" page.
        QString endpointBase;
        QString webSiteBase;
        Timeouts timeouts;

        // The desktop's own: temporary directory, browser, process start,
        // application exit, the app side of the channels, the built-in hosts.
        static Platform desktop(StopVpn stopVpn);
    };

    UpdateController(UpdateChannel channel, Platform platform, QObject* parent = nullptr);
    ~UpdateController() override;

    // The controller of this edition: channel `none`.
    static QCoro::Task<std::unique_ptr<UpdateController>> create(StopVpn stopVpn);

    UpdateChannel channel() const { return m_channel; }
    const QString& version() const { return m_version; }
    const std::optional<AppUpdateInfo>& info() const { return m_info; }
    bool playAvailable() const { return m_playAvailable; }
    const std::optional<QDateTime>& lastCheckAt() const { return m_lastCheckAt; }
    bool checkFailed() const { return m_checkFailed; }
    UpdatePhase phase() const { return m_phase; }
    const std::optional<double>& progress() const { return m_progress; }
    const std::optional<QString>& error() const { return m_error; }
    bool busy() const { return m_busy; }
    bool settingsOpened() const { return m_settingsOpened; }

    // Never fails; a failure sets checkFailed and is logged.
    virtual QCoro::Task<void> check(bool force = false);
    // Never fails; the outcome is in phase() and error().
    virtual QCoro::Task<void> update();
    Q_INVOKABLE void dismiss();
    QCoro::Task<void> resumeAfterPermission();

    // Whether an update exists by the rules of the channel.
    bool available() const;
    // Whether the offer must be taken: the sheet cannot be dismissed.
    bool mandatory() const { return m_channel != UpdateChannel::none && m_info && m_info->mandatory; }
    Q_INVOKABLE bool shouldPrompt() const;
    // The dismissal mark of the current offer.
    QString dismissalMark() const;
    // Display name of the store that installed this copy; never known here.
    virtual std::optional<QString> storeName() const { return std::nullopt; }

    // For QML: start the operations without awaiting them.
    Q_INVOKABLE void startUpdate();
    Q_INVOKABLE void startCheck(bool force = false);
    // For QML: `controller.checkTask(true).then(() => ...)`.
    Q_INVOKABLE QCoro::QmlTask checkTask(bool force);

Q_SIGNALS:
    void changed();

protected:
    // Stand-ins for tests and screenshots set the state directly.
    void notify() { Q_EMIT changed(); }

    UpdateChannel m_channel;
    std::optional<AppUpdateInfo> m_info;
    bool m_playAvailable = false;
    bool m_checkFailed = false;
    UpdatePhase m_phase = UpdatePhase::idle;
    std::optional<double> m_progress;
    std::optional<QString> m_error;
    bool m_busy = false;
    bool m_settingsOpened = true;

private:
    QCoro::Task<void> runUpdate();
    QCoro::Task<void> sitePackage();
    QCoro::Task<void> windowsInstaller();
    // Opens the release page, or the install page when nothing was fetched.
    void openReleasePage();
    QCoro::Task<QString> download(UpdateDownload download);
    QCoro::Task<void> fetch(QUrl url, QString partFile, qint64 expectedSize);
    QCoro::Task<bool> matches(QString file, std::optional<QString> sha256);

    QCoro::Task<toolkit::EncodableValue> invoke(std::string method, toolkit::EncodableValue arguments = {});
    QCoro::Task<bool> invokeBool(std::string method, bool whenNull);

    KvStore* kv() const;
    void setPhase(UpdatePhase phase) { m_phase = phase; }

    Phase qmlPhase() const { return Phase(int(m_phase)); }
    QVariant qmlProgress() const { return m_progress ? QVariant(*m_progress) : QVariant(); }
    QString qmlError() const { return m_error.value_or(QString()); }
    bool hasInfo() const { return m_info.has_value(); }
    AppUpdateInfo qmlInfo() const { return m_info.value_or(AppUpdateInfo()); }
    Channel qmlChannel() const { return Channel(int(m_channel)); }
    QString qmlStoreName() const { return storeName().value_or(QString()); }

    Platform m_platform;
    QString m_version;
    QNetworkAccessManager m_client;
    std::optional<QDateTime> m_lastCheckAt;
    // Turned false on destruction: running operations stop touching the object.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace norv
