#include "main.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include "app.h"
#include "error_hooks.h"
#include "engine.h"
#include "font_licenses.h"
#include "l10n/l10n.h"
#include "storage/kv_store.h"
#include "theme/app_fonts.h"
#include "utils/tv_detector.h"
#include "window_setup.h"

namespace norv {
namespace {

const QUrl kMainQml(QStringLiteral("qrc:/Norv/Main.qml"));

void initialiseToolkit(toolkit::Engine& engine)
{
    QCoreApplication::setApplicationName(QStringLiteral("norv-vpn"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kAppVersion));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Norv VPN"));
    // The desktop entry is com.norvvpn.NorvVPN.desktop: Wayland matches the window to it.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.norvvpn.NorvVPN"));
    engine.qml().addImportPath(QStringLiteral("qrc:/"));
    // Our controls theme themselves; stock ones get the plain style.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
}

// The window comes from Main.qml; until the application root is loaded it
// shows the product name.
QWindow* createWindow(toolkit::Engine& engine)
{
    engine.qml().load(kMainQml);
    const auto roots = engine.qml().rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QWindow*>(roots.first());
}

void prepareWindowLater(QWindow* window)
{
    // Shown on the next turn of the loop: start-up goes on meanwhile.
    QTimer::singleShot(0, window, [window]() {
        toolkit::prepareWindow(window, {QSize(420, 760), QSize(360, 600), true, QStringLiteral("Norv VPN")});
    });
}

// Mounts the application root and hands it to the window's frame; it
// unmounts when the application quits, before the window goes.
void runAppRoot(toolkit::Engine& engine, QWindow* window)
{
    App::Options options;
    options.appLinks = engine.links();
    // End-to-end tests shorten the 30-minute refresh; nothing else sets it.
    if (const int refreshMs = qEnvironmentVariableIntValue("NORV_REFRESH_INTERVAL_MS"); refreshMs > 0)
        options.refreshInterval = std::chrono::milliseconds(refreshMs);
    auto* root = new App(std::move(options), window);
    window->setProperty("root", QVariant::fromValue(root));
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, root, [root]() { root->unmount(); });
}

} // namespace

QCoro::Task<void> appMain(toolkit::Engine& engine)
{
    initialiseToolkit(engine);
    preloadAppFonts();
    registerFontLicenses();
    co_await KvStore::init();
    // Before any window exists, so that a language chosen earlier is in force on the first frame.
    L10n::instance().load();
    co_await TvDetector::isTV();

    QWindow* window = createWindow(engine);
    if (!window) {
        qCritical("Norv VPN: the main window could not be loaded");
        QCoreApplication::exit(1);
        co_return;
    }
    prepareWindowLater(window);
    installFrameworkErrorHook(engine);
    installUncaughtErrorHook();
    runAppRoot(engine, window);
}

} // namespace norv
