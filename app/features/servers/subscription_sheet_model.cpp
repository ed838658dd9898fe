/*
 * Keeps the subscription sheet's view as a QVariant from ServerSheets::describeSubscription. It
 * reads the view again whenever the language, the state or the subscription id changes, and emits
 * viewChanged only when the result differs. Actions go through virtual hooks that start coroutine
 * tasks and detach them, so callers never wait.
 */
#include "subscription_sheet_model.h"

#include "dispatcher.h"
#include "features/servers/server_sheets.h"
#include "l10n/l10n.h"

using namespace Qt::StringLiterals;

namespace norv {
namespace {

// The sheet says nothing of a failed removal: the state reports its own.
QCoro::Task<void> quietly(QCoro::Task<void> task)
{
    // Catches every exception of the awaited removal, so the detached task never ends with an
    // unhandled error.
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

} // namespace

SubscriptionSheetModel::SubscriptionSheetModel(QObject* parent) : QObject(parent)
{
    connect(&L10n::instance(), &L10n::changed, this, &SubscriptionSheetModel::redraw);
}

void SubscriptionSheetModel::setAppState(AppState* state)
{
    if (m_state == state)
        return;
    // Drops all connections from the old state to this object first, so that state's changes no
    // longer redraw the sheet.
    if (m_state)
        disconnect(m_state, nullptr, this, nullptr);
    m_state = state;
    if (m_state)
        connect(m_state, &AppState::changed, this, &SubscriptionSheetModel::redraw);
    Q_EMIT appStateChanged();
    redraw();
}

void SubscriptionSheetModel::setSubscriptionId(const QString& id)
{
    if (m_subscriptionId == id)
        return;
    m_subscriptionId = id;
    Q_EMIT subscriptionIdChanged();
    redraw();
}

void SubscriptionSheetModel::refresh()
{
    startRefresh(m_subscriptionId);
}

void SubscriptionSheetModel::remove()
{
    startRemove(m_subscriptionId);
}

void SubscriptionSheetModel::openSite()
{
    // The URL comes from the last drawn view, not from the state; with a null view the map is
    // empty and nothing opens.
    const QString url = m_view.toMap().value(u"siteUrl"_s).toString();
    if (!url.isEmpty())
        openUrl(url);
}

QVariant SubscriptionSheetModel::describe() const
{
    return ServerSheets::describeSubscription(m_state, m_subscriptionId);
}

void SubscriptionSheetModel::startRefresh(const QString& subscriptionId)
{
    if (m_state)
        toolkit::detach(m_state->refreshSubscription(subscriptionId));
}

void SubscriptionSheetModel::startRemove(const QString& subscriptionId)
{
    if (m_state)
        toolkit::detach(quietly(m_state->removeSubscription(subscriptionId)));
}

void SubscriptionSheetModel::openUrl(const QString& url)
{
    ServerSheets::openSite(url);
}

void SubscriptionSheetModel::redraw()
{
    QVariant view = describe();
    // The comparison keeps unrelated state changes from emitting viewChanged.
    if (view == m_view)
        return;
    m_view = std::move(view);
    Q_EMIT viewChanged();
}

} // namespace norv
