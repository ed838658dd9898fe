/*
 * Connects the application window and state to a tray icon, to close handling and to desktop
 * notifications. start builds the hook from Options and supplies a D-Bus notifier when none is
 * given. It creates the icon only in a widgets application that has a window, then follow
 * subscribes to state, language and window events. Each change runs refresh, which turns AppState
 * into TrayInputs, derives a TrayView with trayView and applies only what differs; every event
 * passes NotificationRules before it reaches notify. A close of the window is caught by
 * eventFilter and becomes a hide, a question or exit, which stops the VPN within the platform's
 * limit before destroying the window.
 */
#include "desktop_tray.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

#include "desktop_notifier.h"
#include "dispatcher.h"
#include "l10n/l10n.h"
#include "services/tunnel_message.h"
#include "state/app_state.h"
#include "storage/kv_store.h"
#include "theme/notice_center.h"
#include "tray_icon_art.h"
#include "utils/exception.h"
#include "utils/logger.h"
#include "utils/time_limit.h"

using namespace Qt::StringLiterals;

namespace norv {

// Only the platform's exit actions are set here. State and window stay null, so refresh, tell and
// reveal return at once, and only the exit path does work.
DesktopTray::DesktopTray(Platform platform, QObject* parent) : QObject(parent)
{
    m_options.platform = std::move(platform);
}

// m_state can be read from m_options here because m_options is declared before m_state, so it has
// already been moved in.
DesktopTray::DesktopTray(Options options) : m_options(std::move(options)), m_state(m_options.state)
{
    m_window = m_options.window;
}

DesktopTray::~DesktopTray()
{
    if (m_window)
        m_window->removeEventFilter(this);
    delete m_icon;
}

std::unique_ptr<DesktopTray> DesktopTray::start(Options options)
{
    // The order matters. The notifier comes first so that tell has a sink. The icon comes before
    // follow so that follow's first refresh can fill the menu before the icon is shown.
    std::unique_ptr<DesktopTray> tray(new DesktopTray(std::move(options)));
    if (!tray->m_options.notify) {
        // The notifier is parented to the tray and freed with it; the lambda holds its raw
        // pointer, which stays valid for as long as the tray that owns the lambda.
        tray->m_notifier = new DesktopNotifier(tray.get());
        tray->m_options.notify = [notifier = tray->m_notifier](const DesktopEvent& event) { notifier->show(event); };
    }
    // The cast succeeds only in a QApplication, which QMenu and QSystemTrayIcon need; without a
    // window there is nothing to reveal or hide.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) && tray->m_window)
        tray->createIcon();
    tray->follow();
    return tray;
}

void DesktopTray::createIcon()
{
    // Every action starts with empty text; the first applyView fills it. The state and server
    // lines are disabled so that they act as labels.
    m_menu = std::make_unique<QMenu>();
    m_stateAction = m_menu->addAction(QString());
    m_stateAction->setEnabled(false);
    m_serverAction = m_menu->addAction(QString());
    m_serverAction->setEnabled(false);
    m_menu->addSeparator();
    m_toggleAction = m_menu->addAction(QString());
    // detach starts the coroutine without awaiting it, so the menu returns at once.
    connect(m_toggleAction, &QAction::triggered, this, [this] { toolkit::detach(toggleConnection()); });
    m_serversMenu = m_menu->addMenu(QString());
    m_menu->addSeparator();
    m_showAction = m_menu->addAction(QString());
    connect(m_showAction, &QAction::triggered, this, &DesktopTray::reveal);
    m_quitAction = m_menu->addAction(QString());
    connect(m_quitAction, &QAction::triggered, this, &DesktopTray::quit);

    // The icon has no Qt parent; the destructor deletes it. The menu it shows is owned by m_menu.
    m_icon = new QSystemTrayIcon();
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A click, double click or middle click reveals the window; a context activation only
        // opens the menu.
        if (reason != QSystemTrayIcon::Context)
            reveal();
    });
    // Hiding the window to the tray must not end the app; every way out quits explicitly.
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

void DesktopTray::follow()
{
    // m_primed is set only after the first refresh. That refresh therefore tells subscription
    // failures quietly and applies the whole view. The icon is shown only once its picture and
    // texts are set.
    if (m_window)
        m_window->installEventFilter(this);
    if (m_state) {
        connect(m_state, &AppState::changed, this, &DesktopTray::refresh);
        connect(m_state, &AppState::serverSwitched, this, [this](const QString& from, const QString& to) {
            // The key is empty, so every switch shares one slot: the same switch text again stays
            // quiet until a new start settles it.
            tell({DesktopEvent::Kind::serverSwitched, QString(), L10n::instance().s().notifyServerSwitched(),
                  L10n::instance().s().serverSwitchedNotice(from, to)});
        });
        connect(&m_state->service(), &VpnService::error, this, &DesktopTray::onTunnelError);
    }
    connect(&L10n::instance(), &L10n::changed, this, &DesktopTray::refresh);
    refresh();
    m_primed = true;
    if (m_icon)
        m_icon->show();
}

void DesktopTray::refresh()
{
    if (!m_state)
        return;
    const AppLocalizations& texts = L10n::instance().s();
    const ConnectionStatus status = m_state->status();
    // A new start: what ended the last tunnel is history. The error may come
    // before the tunnel reports its end, so only a start clears it.
    if (status != ConnectionStatus::disconnected && m_lastStatus == ConnectionStatus::disconnected) {
        m_error.reset();
        m_rules.settle(DesktopEvent::Kind::tunnelDropped);
        m_rules.settle(DesktopEvent::Kind::serverSwitched);
    }
    m_lastStatus = status;
    const bool blocked = m_state->blocked();
    // The notification goes out only on the change into blocked. While the block lasts nothing is
    // told or settled; once it ends, the slot is settled so a later block counts as new.
    if (blocked && !m_wasBlocked)
        tell({DesktopEvent::Kind::blocked, QString(), texts.notifyBlockedTitle(), texts.notifyBlocked()});
    else if (!blocked)
        m_rules.settle(DesktopEvent::Kind::blocked);
    m_wasBlocked = blocked;
    // Failures found at start are old news.
    for (const Subscription& subscription : m_state->subscriptions()) {
        // Each subscription has its own slot, keyed by its id. Because admit compares the text,
        // refreshing with the same error does not repeat it; a subscription without an error
        // settles its slot.
        if (subscription.lastError)
            tell({DesktopEvent::Kind::subscriptionFailed, subscription.id,
                  texts.notifySubscriptionFailed(subscription.displayTitle()), *subscription.lastError},
                 !m_primed);
        else
            m_rules.settle(DesktopEvent::Kind::subscriptionFailed, subscription.id);
    }

    TrayInputs inputs{.status = status,
                      .blocked = blocked,
                      .error = m_error,
                      .selected = m_state->selected(),
                      .autoSelect = m_state->autoSelect()};
    // An active subscription supplies its id, which brings the Auto entry, and its servers.
    // Otherwise the standalone profiles are listed and there is no Auto entry.
    if (const std::optional<Subscription> active = m_state->activeSubscription()) {
        inputs.subscriptionId = active->id;
        inputs.servers = m_state->profilesOf(active->id);
    } else {
        inputs.servers = m_state->standaloneProfiles();
    }
    const TrayView view = trayView(inputs, texts);
    // Comparing whole views skips the menu work on the many state signals that change nothing
    // shown.
    if (view != m_view || !m_primed)
        applyView(view);
}

void DesktopTray::applyView(const TrayView& view)
{
    // These are compared against the old m_view before it is overwritten. They cover only the
    // fields rebuildServers reads.
    const bool serversChanged = view.servers != m_view.servers || view.autoText != m_view.autoText
                                || view.autoChecked != m_view.autoChecked || view.moreText != m_view.moreText;
    const bool iconChanged = view.icon != m_view.icon || !m_primed;
    // m_view is updated even without an icon, so view() still reflects the state.
    m_view = view;
    if (!m_icon)
        return;
    // The picture is redrawn only when the icon kind changes, since trayIconImage paints six
    // pixmaps.
    if (iconChanged)
        m_icon->setIcon(trayIconImage(view.icon));
    m_icon->setToolTip(view.stateLine + u'\n' + view.serverLine);
    m_stateAction->setText(view.stateLine);
    m_serverAction->setText(view.serverLine);
    m_toggleAction->setText(view.toggleText);
    m_toggleAction->setEnabled(view.toggleEnabled);
    m_serversMenu->setTitle(view.serversTitle);
    m_showAction->setText(view.showText);
    m_quitAction->setText(view.quitText);
    if (serversChanged || !m_primed)
        rebuildServers();
}

void DesktopTray::rebuildServers()
{
    // clear deletes the actions this menu created, and their connections go with them.
    m_serversMenu->clear();
    // With no Auto entry and no servers, the submenu stays, disabled.
    m_serversMenu->setEnabled(!m_view.autoText.isEmpty() || !m_view.servers.isEmpty());
    if (!m_view.autoText.isEmpty()) {
        QAction* autoAction = m_serversMenu->addAction(m_view.autoText);
        autoAction->setCheckable(true);
        autoAction->setChecked(m_view.autoChecked);
        connect(autoAction, &QAction::triggered, this, [this] { toolkit::detach(pickAuto()); });
        m_serversMenu->addSeparator();
    }
    for (const TrayServerItem& server : std::as_const(m_view.servers)) {
        QAction* action = m_serversMenu->addAction(server.text);
        action->setCheckable(true);
        action->setChecked(server.checked);
        // The id is captured by value, so each action keeps its own profile after m_view changes.
        connect(action, &QAction::triggered, this, [this, id = server.id] { toolkit::detach(pickServer(id)); });
    }
    if (!m_view.moreText.isEmpty())
        connect(m_serversMenu->addAction(m_view.moreText), &QAction::triggered, this, &DesktopTray::reveal);
}

void DesktopTray::onTunnelError(const QString& message)
{
    const QString reason = tunnelMessage(message).text;
    // The reason is stored before refresh, so the icon and state line show the error.
    m_error = reason;
    tell({DesktopEvent::Kind::tunnelDropped, QString(), L10n::instance().s().notifyTunnelDropped(), reason});
    refresh();
}

void DesktopTray::tell(const DesktopEvent& event, bool quiet)
{
    // Without a window there is nobody to tell.
    if (!m_window)
        return;
    // admit runs even for quiet events, so they count as told and stay quiet later.
    if (m_rules.admit(event, windowView()) && !quiet && m_options.notify)
        m_options.notify(event);
}

WindowView DesktopTray::windowView() const
{
    if (!m_window)
        return {};
    // A minimised window counts as not visible; active requires visible too.
    const bool visible = m_window->isVisible() && m_window->visibility() != QWindow::Minimized;
    return {visible, visible && m_window->isActive()};
}

bool DesktopTray::trayAvailable() const
{
    // An injected check takes precedence; otherwise an icon must exist and Qt must report a tray.
    if (m_options.trayAvailable)
        return m_options.trayAvailable();
    return m_icon && QSystemTrayIcon::isSystemTrayAvailable();
}

CloseAction DesktopTray::closeAction() const
{
    if (trayAvailable())
        return CloseAction::hideToTray;
    if (m_state && m_state->status() != ConnectionStatus::disconnected)
        return CloseAction::ask;
    return CloseAction::close;
}

bool DesktopTray::eventFilter(QObject* watched, QEvent* event)
{
    // m_closing lets the final close through untouched once the exit has begun.
    if (watched != m_window || event->type() != QEvent::Close || m_closing)
        return QObject::eventFilter(watched, event);
    switch (closeAction()) {
    case CloseAction::hideToTray:
        // Ignoring the event keeps the window; returning true stops its delivery.
        event->ignore();
        hideToTray();
        return true;
    case CloseAction::ask:
        event->ignore();
        Q_EMIT closeQuestionRequested();
        return true;
    case CloseAction::close: break;
    }
    // The window goes and the app with it, also where a tray was set up to keep it.
    m_closing = true;
    // The destroy is deferred to the next event loop pass, so the window is not destroyed while
    // its own close event is still being delivered.
    QTimer::singleShot(0, this, [this] { m_options.platform.destroyWindow(); });
    return QObject::eventFilter(watched, event);
}

void DesktopTray::hideToTray()
{
    m_window->hide();
    // Without any store the hint comes on every hide; with one it comes once.
    KvStore* store = m_options.store ? m_options.store : (KvStore::isInitialised() ? &KvStore::instance() : nullptr);
    const QString key = QString::fromLatin1(kTrayHintShownKey);
    if (store && store->getBool(key))
        return;
    const AppLocalizations& texts = L10n::instance().s();
    tell({DesktopEvent::Kind::keepsRunning, QString(), texts.notifyKeepsRunningTitle(), texts.notifyKeepsRunning()});
    if (!store)
        return;
    // The key is written only after the hint was told; if the write fails, the hint comes again.
    try {
        store->setBool(key, true);
    } catch (const StoreWriteError&) {
        // The store logged it; the hint comes again next time.
    }
}

void DesktopTray::reveal()
{
    if (!m_window)
        return;
    m_window->show();
    // Only the minimised bit is cleared, so a maximised window comes back maximised.
    m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
    m_window->raise();
    m_window->requestActivate();
}

void DesktopTray::closeWindow()
{
    if (m_window)
        m_window->close();
}

void DesktopTray::keepVpnAndClose()
{
    // The tunnel runs on without the app.
    m_closing = true;
    m_options.platform.destroyWindow();
}

void DesktopTray::disconnectAndClose()
{
    // Hiding first makes the window vanish at once while the VPN stop is awaited.
    if (m_window)
        m_window->hide();
    onWindowClose();
}

void DesktopTray::quit()
{
    onWindowClose();
}

void DesktopTray::onWindowClose()
{
    toolkit::detach(exit());
}

QCoro::Task<void> DesktopTray::exit()
{
    // m_exiting makes repeated quits share the first exit.
    if (m_exiting)
        co_return;
    m_exiting = true;
    const Platform& platform = m_options.platform;
    // awaitWithin returns after at most stopLimit. On a timeout or an error the exit is only
    // logged, and the window is destroyed either way.
    const LimitedOutcome stopped = co_await awaitWithin(platform.stopVpn(), platform.stopLimit);
    if (stopped.timedOut) {
        // The cast truncates: the default of 6000 ms logs 6 s, and 6500 ms would also log 6 s.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(platform.stopLimit).count();
        logVpnError(u"stopVpn при выходе"_s, u"no answer within %1 s"_s.arg(seconds));
    } else if (stopped.error) {
        logVpnError(u"stopVpn при выходе"_s, stopped.error);
    }
    m_closing = true;
    platform.destroyWindow();
}

QCoro::Task<void> DesktopTray::toggleConnection()
{
    if (!m_state)
        co_return;
    // self turns null if the tray is destroyed during the await; the code after it then touches no
    // member.
    QPointer<DesktopTray> self(this);
    std::exception_ptr failure;
    // The direction is fixed before awaiting, because the status changes meanwhile.
    const bool connecting = m_state->status() == ConnectionStatus::disconnected;
    try {
        if (connecting)
            co_await m_state->connect();
        else
            co_await m_state->disconnect();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !self)
        co_return;
    const QString reason = tunnelMessage(toolkit::describeException(failure)).text;
    const AppLocalizations& texts = L10n::instance().s();
    // A failed connect shows its reason in the tray as well as in a notice; a failed disconnect
    // shows only the notice.
    if (connecting) {
        m_error = reason;
        refresh();
        NoticeCenter::instance()->show(texts.homeConnectionError(reason));
    } else {
        NoticeCenter::instance()->show(texts.homeDisconnectError(reason));
    }
}

QCoro::Task<void> DesktopTray::pickServer(QString id)
{
    if (!m_state)
        co_return;
    const QList<Profile> profiles = m_state->profiles();
    // The lookup uses the profiles as they are at click time; a profile removed since the menu was
    // built is ignored without a notice.
    const auto found = std::find_if(profiles.cbegin(), profiles.cend(), [&](const Profile& p) { return p.id == id; });
    if (found == profiles.cend())
        co_return;
    try {
        co_await m_state->switchToProfile(*found);
    } catch (...) {
        NoticeCenter::instance()->show(L10n::instance().s().switchRefused(
            tunnelMessage(toolkit::describeException(std::current_exception())).text));
    }
}

QCoro::Task<void> DesktopTray::pickAuto()
{
    // Auto needs both the Auto entry and a subscription that is still active at click time.
    if (!m_state || !m_view.autoText.size())
        co_return;
    const std::optional<Subscription> active = m_state->activeSubscription();
    if (!active)
        co_return;
    try {
        co_await m_state->selectAuto(active->id);
    } catch (...) {
        NoticeCenter::instance()->show(L10n::instance().s().switchRefused(
            tunnelMessage(toolkit::describeException(std::current_exception())).text));
    }
}

} // namespace norv
