/*
 * Builds and tears down the application root: the constructor fills in default factories, takes
 * the window from the parent when none is given, then mounts. Mounting creates the state, the
 * tray, the account link and controller, and the control server, starts detached coroutines for
 * account loading, deep links, subscription refresh and update creation, and starts a repeating
 * refresh timer. Each coroutine copies the shared alive flag before it awaits, and unmount sets
 * that flag false, so steps that resume later return without touching the root. Links go through
 * handleUri to sign-in or key import. A return to the foreground runs a refresh, an account sync
 * and an update check.
 */
#include "app.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include "app_links.h"
#include "deep_link.h"
#include "dispatcher.h"
#include "features/shell/desktop_tray.h"
#include "l10n/l10n.h"
#include "state/app_state_account_link.h"
#include "storage/kv_store.h"
#include "theme/notice_center.h"
#include "utils/defaults.h"

using namespace Qt::StringLiterals;

namespace norv {
namespace {

// Yields once to the event loop: a zero-interval single-shot timer fires only after the events
// already queued, so the caller resumes on a later turn.
QCoro::Task<void> nextTurnOfTheLoop()
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
}

} // namespace

App::App(Options options, QObject* parent) : QObject(parent), m_options(std::move(options))
{
    // Each empty factory falls back to the real one, so a caller can replace any single piece and
    // keep the rest.
    if (!m_options.makeAppState)
        m_options.makeAppState = []() { return std::make_unique<AppState>(); };
    if (!m_options.makeAccount)
        m_options.makeAccount = [](AccountAppState& state) { return std::make_unique<AccountController>(state); };
    if (!m_options.makeUpdates)
        m_options.makeUpdates = [](UpdateController::StopVpn stopVpn) { return UpdateController::create(stopVpn); };
    // qobject_cast yields null when there is no parent or the parent is not a QWindow, and the
    // window then stays null.
    if (!m_options.window)
        m_options.window = qobject_cast<QWindow*>(parent);
    if (m_options.webConnectHost.isEmpty())
        m_options.webConnectHost = defaults::webConnectHost();
    mount();
}

App::~App()
{
    unmount();
}

void App::mount()
{
    // Set first, so that unmount, which the destructor also calls, knows there is something to
    // undo.
    m_mounted = true;
    m_appState = m_options.makeAppState();
    // Whatever the store or the lists could not read is kept aside; the user
    // hears of it until they dismiss it.
    if (KvStore::isInitialised() && !KvStore::instance().damage().isEmpty())
        NoticeCenter::instance()->showUntilDismissed(L10n::instance().s().storeDamaged());
    m_appState->bindVpnStatus();
    startTray();
    // The account controller is given the link, not the state, so the link is made first here and
    // is reset after the controller in unmount.
    m_accountLink = std::make_unique<AppStateAccountLink>(*m_appState);
    m_account = m_options.makeAccount(*m_accountLink);
    // Detached: the constructor does not wait for loading, and accountReady marks its end.
    toolkit::detach(loadAccount());
    toolkit::detach(initDeepLinks());
    serveControl();
    followLifecycle();
    // One refresh at mount, then one on each timer tick, every 30 minutes by default.
    toolkit::detach(m_appState->refreshDueSubscriptions());
    m_refreshTimer.setInterval(m_options.refreshInterval);
    QObject::connect(&m_refreshTimer, &QTimer::timeout, this,
                     [this]() { toolkit::detach(m_appState->refreshDueSubscriptions()); });
    m_refreshTimer.start();
    toolkit::detach(createUpdates());
}

void App::startTray()
{
    QWindow* window = m_options.window;
    DesktopTray::Platform platform;
    VpnService* service = &m_appState->service();
    // Captures the service, not this, so the tray can stop the VPN without reaching the root.
    platform.stopVpn = [service]() { return service->stopVpn(); };
    // The QPointer turns null if the window is destroyed, so the window is hidden only while it
    // exists, and the application quits either way.
    platform.destroyWindow = [window = QPointer<QWindow>(window)]() {
        if (window)
            window->hide();
        QCoreApplication::quit();
    };
    m_tray = DesktopTray::start({.state = m_appState.get(), .window = window, .platform = std::move(platform)});
    // A later launch comes for the window, also when it waits hidden in the tray.
    if (m_options.appLinks)
        QObject::connect(m_options.appLinks, &toolkit::AppLinks::activationRequested, m_tray.get(),
                         &DesktopTray::reveal);
}

void App::unmount()
{
    // A second call returns at once, so the destructor is harmless after an explicit unmount.
    if (!m_mounted)
        return;
    // The alive flag is cleared before anything is released, so coroutines that resume during the
    // teardown already see it false.
    m_mounted = false;
    *m_alive = false;
    m_tray.reset();
    QObject::disconnect(m_lifecycleSubscription);
    qApp->removeEventFilter(this);
    m_refreshTimer.stop();
    QObject::disconnect(m_linkSubscription);
    if (m_options.appLinks)
        m_options.appLinks->setRequestHandler({});
    // The controller goes before the link it was built on.
    m_account.reset();
    m_accountLink.reset();
    if (m_updates)
        m_updates.reset();
    // The state is disposed but not freed, and m_control is not reset, so requests still under way
    // keep a live object.
    m_appState->dispose();
}

QCoro::Task<void> App::loadAccount()
{
    // The copy shares ownership of the bool, so reading it after the await stays valid even if the
    // App is gone by then.
    const auto alive = m_alive;
    co_await m_account->load();
    if (!*alive)
        co_return;
    m_accountLoaded = true;
    Q_EMIT accountReady();
}

QCoro::Task<void> App::createUpdates()
{
    const auto alive = m_alive;
    AppState* state = m_appState.get();
    // The stop hook checks the flag itself, because the update controller may call it after
    // unmount, and then it does nothing.
    UpdateController::StopVpn stopVpn = [alive, state]() -> QCoro::Task<void> {
        if (*alive)
            co_await state->disconnect();
    };
    auto controller = co_await m_options.makeUpdates(stopVpn);
    // A controller that arrives after unmount is not stored; it is destroyed when this coroutine
    // ends.
    if (!*alive)
        co_return;
    m_updates = std::move(controller);
    Q_EMIT updatesChanged();
    co_await checkUpdates();
}

QCoro::Task<void> App::initDeepLinks()
{
    toolkit::AppLinks* links = m_options.appLinks;
    if (!links)
        co_return;
    const auto alive = m_alive;
    m_linkSubscription = QObject::connect(links, &toolkit::AppLinks::linkReceived, this,
                                          [this](const QUrl& link) { toolkit::detach(handleUri(link)); });
    if (const auto initial = links->initialLink()) {
        try {
            co_await handleUri(*initial);
        } catch (...) {
            // A bad first link must not keep later ones away.
        }
    }
    Q_UNUSED(alive);
}

void App::serveControl()
{
    toolkit::AppLinks* links = m_options.appLinks;
    if (!links)
        return;
    // norvctl hands its commands here while the app runs: one writer of the store.
    m_control = std::make_unique<AppControl>(*m_appState);
    AppControl* control = m_control.get();
    // The handler keeps a raw pointer, which stays valid because m_control is released only with
    // the App.
    links->setRequestHandler([control](QByteArray request) { return control->answer(std::move(request)); });
}

QCoro::Task<void> App::handleUri(QUrl link)
{
    // Every link brings the window forward first, even one that turns out to be ignored.
    if (m_tray)
        m_tray->reveal();
    const DeepLinkAction action = deepLinkAction(link, m_options.webConnectHost);
    switch (action.kind) {
    case DeepLinkAction::Kind::signIn: co_await signInFromLink(); break;
    case DeepLinkAction::Kind::importKey: co_await importKey(action.keyText); break;
    case DeepLinkAction::Kind::ignore: break;
    }
}

QCoro::Task<void> App::importKey(QString keyText)
{
    const auto alive = m_alive;
    const ImportResult result = co_await m_appState->importKey(keyText);
    if (*alive)
        NoticeCenter::instance()->show(result.message);
}

QCoro::Task<void> App::signInFromLink()
{
    const auto alive = m_alive;
    // Sign-in waits until the account has loaded; if loading already finished, it goes straight
    // on.
    if (!m_accountLoaded) {
        auto ready = qCoro(this, &App::accountReady);
        co_await std::move(ready);
    }
    co_await nextTurnOfTheLoop();
    if (*alive)
        NoticeCenter::instance()->show(L10n::instance().s().signInUnavailable());
}

QCoro::Task<void> App::checkUpdates()
{
    if (!m_updates)
        co_return;
    const auto alive = m_alive;
    co_await m_updates->check();
    // No prompt after unmount, while a sheet is already open, or when the controller says not to
    // prompt.
    if (!*alive || m_updateSheetOpen || !m_updates->shouldPrompt())
        co_return;
    // After one prompt, another comes only for a mandatory update on a channel other than none: a
    // second optional update returns here.
    if (m_updatePrompted) {
        const bool mandatory = m_updates->info() && m_updates->info()->mandatory;
        if (m_updates->channel() == UpdateChannel::none || !mandatory)
            co_return;
    }
    // Nothing is marked as prompted when the frame cannot host the sheet, so a later check can
    // still prompt.
    if (!m_sheetHostReady)
        co_return;
    m_updatePrompted = true;
    m_updateSheetOpen = true;
    // The wait on updateSheetFinished starts before the request goes out, so a frame that closes
    // the sheet inside its handler is still heard.
    auto finished = qCoro(this, &App::updateSheetFinished);
    Q_EMIT updateSheetRequested();
    co_await std::move(finished);
    if (*alive)
        m_updateSheetOpen = false;
}

void App::updateSheetClosed()
{
    Q_EMIT updateSheetFinished();
}

void App::onResumed()
{
    // Does nothing after unmount, when the account and update controllers are gone.
    if (!m_mounted)
        return;
    toolkit::detach(m_appState->refreshDueSubscriptions());
    toolkit::detach(m_account->sync());
    toolkit::detach(checkUpdates());
    if (m_updates)
        toolkit::detach(m_updates->resumeAfterPermission());
}

void App::onSystemLocaleChanged()
{
    // The frame follows L10n's own change signal.
    L10n::instance().resolve();
}

void App::followLifecycle()
{
    // Records whether the application starts active, so that only a later return to the foreground
    // counts as a resume.
    m_wasActive = qApp && QGuiApplication::applicationState() == Qt::ApplicationActive;
    m_lifecycleSubscription = QObject::connect(
        qApp, &QGuiApplication::applicationStateChanged, this,
        [this](Qt::ApplicationState state) { onApplicationStateChanged(state); });
    qApp->installEventFilter(this);
}

void App::onApplicationStateChanged(Qt::ApplicationState state)
{
    // Only a return to the foreground counts, not the window's first activation.
    if (state != Qt::ApplicationActive) {
        // A leave counts only if the app was active before: active, then inactive, then active
        // again runs onResumed once, while starting inactive and becoming active runs nothing. Two
        // inactive states in a row keep the flag set.
        m_leftForeground = m_wasActive;
        return;
    }
    m_wasActive = true;
    if (m_leftForeground) {
        m_leftForeground = false;
        onResumed();
    }
}

bool App::eventFilter(QObject* watched, QEvent* event)
{
    // The base result is always returned, so the filter never swallows the event.
    if (watched == qApp && event->type() == QEvent::LocaleChange)
        onSystemLocaleChanged();
    return QObject::eventFilter(watched, event);
}

} // namespace norv
