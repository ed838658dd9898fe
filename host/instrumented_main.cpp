// The instrumented twin of Norv_VPN, for the end-to-end tests and the
// whole-app figures: the same program plus the automation socket and the
// frame report, each idle unless its variable is set. Never installed.
#include "frame_report.h"
#include "host_program.h"
#include "theme/app_theme.h"
#include "ui_automation.h"

namespace {

// NORV_THEME=dark or light starts in that scheme whatever the desktop says:
// pictures of the app in both themes need no desktop session.
void forceThemeIfRequested()
{
    const QByteArray wanted = qgetenv("NORV_THEME");
    if (wanted != "dark" && wanted != "light")
        return;
    norv::AppTheme* theme = norv::AppTheme::instance();
    const int blend = theme->blendDuration();
    theme->setBlendDuration(0);
    theme->setMode(wanted == "dark" ? norv::AppTheme::Mode::Dark : norv::AppTheme::Mode::Light);
    theme->setBlendDuration(blend);
}

} // namespace

int main(int argc, char* argv[])
{
    return norv::runHost(argc, argv, [] {
        norv::UiAutomation::startIfRequested();
        norv::FrameReport::startIfRequested();
        forceThemeIfRequested();
    });
}
