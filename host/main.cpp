// The host executable: the application object, the engine, the plug-ins,
// then the application's own start-up.
#include <QGuiApplication>
#include <QWindow>

#include "app_links.h"
#include "corelink_plugin.h"
#include "dispatcher.h"
#include "engine.h"
#include "frame_report.h"
#include "host_bundle.h"
#include "main.h"
#include "theme/app_fonts.h"
#include "ui_automation.h"

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    // Reading the fonts takes a worker thread longer than loading the window's types.
    norv::preloadAppFonts();

    toolkit::AppLinks links(QCoreApplication::arguments());
    // A later launch (from the launcher or a link) comes for this window.
    const auto raiseWindows = [] {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (!window->isVisible())
                continue;
            window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
            window->raise();
            window->requestActivate();
        }
    };
    QObject::connect(&links, &toolkit::AppLinks::activationRequested, &application, raiseWindows);

    // What the tunnel plug-in reads about its host.
    corelink::HostBundle::declareNorvVpn();

    toolkit::Engine engine(&links);
    CorelinkPlugin::registerWith(engine.registry().registrarFor(QStringLiteral("CorelinkPlugin")));
    norv::preloadWindowTypes(engine);

    // A second launch hands its link to the running instance and leaves. The
    // background loads above are wasted then, but a first launch gains them.
    if (links.forwardToRunningInstance())
        return 0;
    norv::UiAutomation::startIfRequested();
    norv::FrameReport::startIfRequested();
    toolkit::detach(norv::appMain(engine));
    return QGuiApplication::exec();
}
