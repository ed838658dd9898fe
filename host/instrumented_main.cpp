// The instrumented twin of Norv_VPN, for the end-to-end tests and the
// whole-app figures: the same program plus the automation socket and the
// frame report, each idle unless its variable is set. Never installed.
#include "frame_report.h"
#include "host_program.h"
#include "ui_automation.h"

int main(int argc, char* argv[])
{
    return norv::runHost(argc, argv, [] {
        norv::UiAutomation::startIfRequested();
        norv::FrameReport::startIfRequested();
    });
}
