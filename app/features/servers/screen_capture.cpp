/*
 * Produces pictures of the screen for QR scanning, choosing the method from the Qt platform name.
 * Outside Wayland every QScreen is grabbed directly and null grabs are dropped. On Wayland,
 * throughPortal asks the desktop's screenshot portal over the session bus. It subscribes to the
 * Response signal on the request path it predicts, then calls Screenshot, then waits first for the
 * method reply and then for that signal. PortalResponse only relays the D-Bus signal as a Qt
 * signal that QCoro can await. Each failure goes through fail(), which throws the localized
 * capture-failed Exception.
 */
#include "screen_capture.h"
#include "log_categories.h"

#include <QCoro/QCoroSignal>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QScreen>
#include <QUrl>

#include "l10n/l10n.h"
#include "utils/exception.h"

using namespace Qt::StringLiterals;

namespace norv {
namespace {

const QString kPortalService = u"org.freedesktop.portal.Desktop"_s;
const QString kPortalPath = u"/org/freedesktop/portal/desktop"_s;
const QString kScreenshotInterface = u"org.freedesktop.portal.Screenshot"_s;
const QString kRequestInterface = u"org.freedesktop.portal.Request"_s;
// Long enough for the user to read the portal's question and answer it.
constexpr std::chrono::minutes kPortalLimit{2};

[[noreturn]] void fail()
{
    throw Exception(L10n::instance().s().qrScreenFailed());
}

} // namespace

// Receives the portal's answer to one request.
class PortalResponse : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void answered(uint response, const QVariantMap& results);

public Q_SLOTS:
    // QDBusConnection::connect reaches this slot through the string-based SLOT syntax, matching
    // the signal's arguments to (uint, QVariantMap).
    void onResponse(uint response, const QVariantMap& results) { Q_EMIT answered(response, results); }
};

QCoro::Task<QList<QImage>> ScreenCapture::capture()
{
    if (QGuiApplication::platformName().startsWith(u"wayland"_s)) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        co_return co_await throughPortal(std::move(bus), kPortalLimit);
    }
    QList<QImage> pictures;
    for (QScreen* screen : QGuiApplication::screens()) {
        // Window id 0 grabs the whole screen rather than one window.
        const QImage picture = screen->grabWindow(0).toImage();
        if (!picture.isNull())
            pictures.append(picture);
    }
    if (pictures.isEmpty())
        fail();
    co_return pictures;
}

QCoro::Task<QList<QImage>> ScreenCapture::throughPortal(QDBusConnection bus, std::chrono::milliseconds limit)
{
    if (!bus.isConnected())
        fail();
    // The request's object path is known before the call, so its answer
    // cannot arrive before we listen for it.
    const QString token = u"norv%1"_s.arg(QRandomGenerator::system()->generate());
    // The portal derives the path from the caller's unique bus name without its leading ':' and
    // with dots turned into underscores, e.g. ':1.42' becomes '1_42'.
    QString sender = bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    const QString requestPath = u"/org/freedesktop/portal/desktop/request/%1/%2"_s.arg(sender, token);
    // Lives on this coroutine frame; the scope guard declared after it is destroyed first, so the
    // bus connection goes before this object does.
    PortalResponse response;
    if (!bus.connect(kPortalService, requestPath, kRequestInterface, u"Response"_s, &response,
                     SLOT(onResponse(uint, QVariantMap)))) {
        qCWarning(lcCapture) << "cannot follow the screenshot portal:" << bus.lastError().message();
        fail();
    }
    // Disconnected however this ends.
    const auto unsubscribe = qScopeGuard([&] {
        bus.disconnect(kPortalService, requestPath, kRequestInterface, u"Response"_s, &response,
                       SLOT(onResponse(uint, QVariantMap)));
    });

    std::optional<std::tuple<uint, QVariantMap>> answer;
    // The answer is stored rather than only awaited, because Response may come while the method
    // call is still pending, before the later co_await starts listening.
    QObject::connect(&response, &PortalResponse::answered, &response,
                     [&answer](uint code, const QVariantMap& results) { answer.emplace(code, results); });

    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kScreenshotInterface,
                                                       u"Screenshot"_s);
    call << QString() << QVariantMap{{u"handle_token"_s, token}, {u"interactive"_s, false}};
    // The same limit doubles as the D-Bus call timeout, in milliseconds.
    QDBusPendingCallWatcher watcher(bus.asyncCall(call, static_cast<int>(limit.count())));
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    if (watcher.isError()) {
        qCWarning(lcCapture) << "the screenshot portal refused:" << watcher.error().message();
        fail();
    }
    // The reply wait and this wait are timed separately. When this one runs out, answer is still
    // empty and the next check fails the capture.
    if (!answer)
        co_await qCoro(&response, &PortalResponse::answered, limit);
    if (!answer) {
        qCWarning(lcCapture) << "the screenshot portal did not answer in time";
        fail();
    }
    const auto& [code, results] = *answer;
    // 1: the user declined; that needs no message.
    if (code == 1)
        co_return {};
    // The picture comes back as a URI; only a local file can be read here.
    const QUrl uri(results.value(u"uri"_s).toString());
    if (code != 0 || !uri.isLocalFile()) {
        qCWarning(lcCapture) << "the screenshot portal answered" << code;
        fail();
    }
    const QString file = uri.toLocalFile();
    // The file is read first and then removed whether or not the read succeeded.
    const QImage picture = QImageReader(file).read();
    // The picture was made for us alone, and may show a key: it does not
    // stay in the user's pictures.
    QFile::remove(file);
    if (picture.isNull())
        fail();
    co_return QList<QImage>{picture};
}

} // namespace norv

#include "screen_capture.moc"
