#include "desktop_tray.h"

#include "dispatcher.h"
#include "utils/exception.h"
#include "utils/logger.h"
#include "utils/time_limit.h"

using namespace Qt::StringLiterals;

namespace norv {

QCoro::Task<std::unique_ptr<DesktopTray>> DesktopTray::start()
{
    co_return std::unique_ptr<DesktopTray>();
}

QCoro::Task<void> DesktopTray::reveal()
{
    co_return;
}

void DesktopTray::onWindowClose()
{
    toolkit::detach(exit());
}

QCoro::Task<void> DesktopTray::exit()
{
    if (m_exiting)
        co_return;
    m_exiting = true;
    const LimitedOutcome stopped = co_await awaitWithin(m_platform.stopVpn(), m_platform.stopLimit);
    if (stopped.timedOut) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(m_platform.stopLimit).count();
        logVpnError(u"stopVpn при выходе"_s, u"no answer within %1 s"_s.arg(seconds));
    } else if (stopped.error) {
        logVpnError(u"stopVpn при выходе"_s, stopped.error);
    }
    m_platform.destroyWindow();
}

} // namespace norv
