#include "host_program.h"

#include <cstdlib>

#include <QApplication>
#include <QScopeGuard>
#include <QWindow>

#include "app_links.h"
#include "corelink_plugin.h"
#include "dispatcher.h"
#include "engine.h"
#include "host_bundle.h"
#include "main.h"
#include "theme/app_fonts.h"
#include "window_setup.h"

namespace norv {

int runHost(int argc, char* argv[], const std::function<void()>& startTestHooks)
{
    // A change is drawn in the wake-up that made it, not 5 ms later in one
    // of its own: every step of an animation (the breathing halo's) then
    // wakes the process once instead of twice.
    if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME"))
        qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    // Read first: the X11 platform takes it out of the environment.
    const QByteArray activationToken = toolkit::AppLinks::launchActivationToken();
    // A widgets application: the tray icon and its menu are widgets.
    QApplication application(argc, argv);
    // Reading the fonts takes a worker thread longer than loading the window's types.
    preloadAppFonts();
    // The loader writes to the application's font database: it must be done
    // before the application goes, also when a second launch leaves at once.
    const auto fontsDone = qScopeGuard([] { appFontsLoaded().waitForFinished(); });

    toolkit::AppLinks links(QCoreApplication::arguments());
    links.setActivationToken(activationToken);
    // A later launch (from the launcher or a link) comes for this window.
    const auto raiseWindows = [](const QByteArray& token) {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->isVisible())
                toolkit::activateWindow(window, token);
        }
    };
    QObject::connect(&links, &toolkit::AppLinks::activationRequested, &application, raiseWindows);

    // What the tunnel plug-in reads about its host.
    corelink::HostBundle::declareNorvVpn();

    toolkit::Engine engine(&links);
    CorelinkPlugin::registerWith(engine.registry().registrarFor(QStringLiteral("CorelinkPlugin")));
    preloadWindowTypes(engine);

    // A second launch hands its link to the running instance and leaves. The
    // background loads above are wasted then, but a first launch gains them;
    // they are still running, so it leaves without the usual tidy-up, which
    // would pull their objects away from under them.
    if (links.forwardToRunningInstance())
        std::_Exit(0);
    if (startTestHooks)
        startTestHooks();
    toolkit::detach(appMain(engine));
    return QApplication::exec();
}

} // namespace norv
