#include "main.h"

#include <future>
#include <memory>
#include <utility>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

#include "app.h"
#include "app_version.h"
#include "engine.h"
#include "error_hooks.h"
#include "features/keys/device_id.h"
#include "features/profiles/profile_repository.h"
#include "features/shell/window_memory.h"
#include "font_licenses.h"
#include "l10n/l10n.h"
#include "storage/kv_store.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "theme/first_screen_fonts.h"
#include "theme/window_icon.h"
#include "utils/logger.h"
#include "utils/tv_detector.h"
#include "window_setup.h"

namespace norv {
namespace {

const QUrl kMainQml(QStringLiteral("qrc:/Norv/Main.qml"));
const QString kAppId = QStringLiteral("com.norvvpn.NorvVPN");
const QSize kWindowSize(420, 760);
const QSize kMinimumWindowSize(360, 600);

bool& resourceNameIsOurs()
{
    static bool ours = false;
    return ours;
}
// The window opens 420 pixels wide, so its first frame shows the mobile shell.
const QUrl kFirstShellQml(QStringLiteral("qrc:/Norv/features/shell/MobileShell.qml"));

void initialiseToolkit(toolkit::Engine& engine)
{
    QCoreApplication::setApplicationName(QStringLiteral("norv-vpn"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kAppVersion));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Norv VPN"));
    // The desktop entry is com.norvvpn.NorvVPN.desktop: Wayland matches the window to it.
    QGuiApplication::setDesktopFileName(kAppId);
    // On X11 the instance part of WM_CLASS is taken from RESOURCE_NAME when
    // the first window is made: docks match it to the entry's StartupWMClass.
    // The name is taken back once the window exists (see createWindow), so
    // that programs we start do not pass for us.
    if (!qEnvironmentVariableIsSet("RESOURCE_NAME")) {
        qputenv("RESOURCE_NAME", kAppId.toUtf8());
        resourceNameIsOurs() = true;
    }
    engine.qml().addImportPath(QStringLiteral("qrc:/"));
    // Our controls theme themselves; stock ones get the plain style.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
}

// Starts loading a document's types on the engine's loader thread; they stay
// cached while the component lives. The engine owns it until start-up takes it.
QPointer<QQmlComponent> startLoading(QQmlEngine& engine, const QUrl& url)
{
    return new QQmlComponent(&engine, url, QQmlComponent::Asynchronous, &engine);
}

// The types of the window and of its first screen, loading since
// preloadWindowTypes().
struct WindowTypes {
    QPointer<QQmlComponent> window;
    QPointer<QQmlComponent> shell;
};

WindowTypes& preloaded()
{
    static WindowTypes types;
    return types;
}

// The window comes from Main.qml; until the application root is loaded it
// shows the product name.
QWindow* createWindow(toolkit::Engine& engine)
{
    engine.qml().load(kMainQml);
    const auto roots = engine.qml().rootObjects();
    QWindow* window = roots.isEmpty() ? nullptr : qobject_cast<QWindow*>(roots.first());
    if (window) {
        // Every window of the app, dialogs included, shows the app's icon.
        QGuiApplication::setWindowIcon(windowIcon());
        window->create();
    }
    if (std::exchange(resourceNameIsOurs(), false))
        qunsetenv("RESOURCE_NAME");
    return window;
}

// What the first frame drew with is made ahead on the next start.
void rememberFirstFrameFonts(QWindow* window)
{
    if (auto* quickWindow = qobject_cast<QQuickWindow*>(window)) {
        QObject::connect(
            quickWindow, &QQuickWindow::frameSwapped, quickWindow,
            [quickWindow] { FirstScreenFonts::remember(*quickWindow, FirstScreenFonts::defaultFile()); },
            Qt::ConnectionType(Qt::AutoConnection | Qt::SingleShotConnection));
    }
}

void prepareWindowLater(QWindow* window)
{
    // Shown on the next turn of the loop: start-up goes on meanwhile.
    QTimer::singleShot(0, window, [window]() {
        KvStore& store = KvStore::instance();
        QList<QRect> screens;
        for (const QScreen* screen : QGuiApplication::screens())
            screens.append(screen->availableGeometry());
        // Where it was last time; the first start opens it centred.
        const WindowPlacement placement = WindowMemory::initial(WindowMemory::stored(store), screens, kWindowSize,
                                                                kMinimumWindowSize);
        toolkit::prepareWindow(window, {placement.size, kMinimumWindowSize, true, QStringLiteral("Norv VPN"),
                                        placement.position, placement.maximized});
        new WindowMemory(window, store);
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

void preloadWindowTypes(toolkit::Engine& engine)
{
    if (preloaded().window)
        return;
    initialiseToolkit(engine);
    preloaded() = {startLoading(engine.qml(), kMainQml), startLoading(engine.qml(), kFirstShellQml)};
}

QCoro::Task<void> appMain(toolkit::Engine& engine)
{
    installLogRedaction();
    // The types of the window and of its first screen load in the background
    // while the rest of start-up goes on.
    preloadWindowTypes(engine);
    const std::unique_ptr<QQmlComponent> windowTypes(std::exchange(preloaded().window, nullptr));
    const std::unique_ptr<QQmlComponent> shellTypes(std::exchange(preloaded().shell, nullptr));
    std::future<QList<QFont>> firstFrameFonts = std::async(std::launch::async, FirstScreenFonts::remembered,
                                                           FirstScreenFonts::defaultFile());
    registerFontLicenses();
    co_await KvStore::init();
    // Made now, under the single-instance lock, so that norvctl running
    // beside the app finds it and never writes the store itself.
    DeviceId::value();
    // Before any window exists, so that a language chosen earlier is in force on the first frame.
    L10n::instance().load();
    // So is a colour scheme chosen in Settings.
    AppTheme::instance()->restoreMode();
    // The server list reads on another thread while the window loads.
    ProfileRepository::preload(KvStore::instance());
    co_await TvDetector::isTV();
    // Made while the window's types load, not by the first frame.
    co_await appFontsLoaded();
    registerAppFonts();
    FirstScreenFonts::warm(firstFrameFonts.get());
    if (windowTypes->isLoading())
        co_await qCoro(windowTypes.get(), &QQmlComponent::statusChanged);

    QWindow* window = createWindow(engine);
    if (!window) {
        qCritical("Norv VPN: the main window could not be loaded");
        QCoreApplication::exit(1);
        co_return;
    }
    prepareWindowLater(window);
    rememberFirstFrameFonts(window);
    installFrameworkErrorHook(engine);
    installUncaughtErrorHook();
    runAppRoot(engine, window);
}

} // namespace norv
