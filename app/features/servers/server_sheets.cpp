/*
 * Opens the server-related QML sheets and offers them, along with a few helper calls, to QML
 * through the ServerSheets singleton. Each show function loads a component from the servers
 * resource folder, adds the opening item as the "context" property and awaits
 * AppSheets::showAppSheet, so its task completes when the sheet closes. The application state and
 * the account controller come from the scopes above the context item. guarded turns a
 * std::logic_error thrown while a sheet is starting into a warning and a task that does nothing.
 * The location sheet gets a LocationSheetModel, which is released after the sheet is gone.
 */
#include "server_sheets.h"

#include <QDesktopServices>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QUrl>

#include "dispatcher.h"
#include "features/account/account_scope.h"
#include "features/account/account_web.h"
#include "features/servers/location_sheet_model.h"
#include "features/servers/subscription_details.h"
#include "log_categories.h"
#include "state/app_state.h"
#include "state/app_state_scope.h"
#include "theme/app_sheets.h"

using namespace Qt::StringLiterals;

namespace norv {
namespace {

QCoro::Task<void> showSheet(QQuickItem* context, const QString& file, QVariantMap properties)
{
    // Creating a component needs the item's QML engine; a null context or an item that QML did not
    // create stops here with only a warning.
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    if (!engine) {
        qCWarning(lcServerSheets) << "a sheet needs an item shown by QML";
        co_return;
    }
    QQmlComponent component(engine, QUrl(u"qrc:/Norv/features/servers/"_s + file));
    if (!component.isReady()) {
        qCWarning(lcServerSheets) << component.errorString();
        co_return;
    }
    // Inserted after the caller's properties, so it replaces any "context" they passed.
    properties.insert(u"context"_s, QVariant::fromValue(context));
    co_await AppSheets::showAppSheet(context, &component, std::move(properties));
}

// The state above `context`, or none (with a warning) when QML placed the
// caller outside every scope.
AppState* stateOf(const QQuickItem* context)
{
    // Returns null instead of stopping the sheet, so the add-server sheet still opens and gets a
    // null appState.
    const auto* scope = ControllerScope::nearest<AppStateScope>(context);
    if (!scope || !scope->controller())
        qCWarning(lcServerSheets) << "no application state above" << context;
    return scope ? scope->controller() : nullptr;
}

QCoro::Task<void> nothing()
{
    co_return;
}

// Opening from QML outside the scopes a sheet needs opens nothing.
template <typename Open>
QCoro::QmlTask guarded(Open open)
{
    // Catches only what is thrown before open() returns its task; an exception raised inside a
    // coroutine body is kept in the returned task instead.
    try {
        return open();
    } catch (const std::logic_error& error) {
        qCWarning(lcServerSheets) << error.what();
        return nothing();
    }
}

} // namespace

QCoro::Task<void> showAddServerSheet(QQuickItem* context)
{
    // Not wrapped in guarded: stateOf warns and passes null instead of throwing.
    return showSheet(context, u"AddServerSheet.qml"_s, {{u"appState"_s, QVariant::fromValue(stateOf(context))}});
}

QCoro::Task<void> showSubscriptionSheet(QQuickItem* context, QString subscriptionId)
{
    // This function is not a coroutine, so a throwing lookup here reaches the guarded wrapper of
    // the caller directly.
    AppState& state = AppStateScope::of(context);
    return showSheet(context, u"SubscriptionSheet.qml"_s,
                     {{u"subscriptionId"_s, subscriptionId}, {u"appState"_s, QVariant::fromValue(&state)}});
}

QCoro::Task<void> showLocationSheet(QQuickItem* context, AccountKey key, QString subscriptionId)
{
    AccountController& account = AccountScope::of(context);
    AppState& state = AppStateScope::of(context);
    // The QPointer guards let the services notice a controller or state deleted while the model
    // still works. Fetching and changing location then throw; the subscription refresh is skipped.
    QPointer<AccountController> accountGuard(&account);
    QPointer<AppState> stateGuard(&state);
    // The empty last member leaves measure unset, which the model's header says falls back to
    // LatencyProbe::tcpMany.
    LocationSheetModel::Services services{
        [accountGuard]() -> QCoro::Task<QList<Location>> {
            if (!accountGuard)
                throw std::logic_error("the account controller is gone");
            co_return co_await accountGuard->locations();
        },
        [accountGuard](qint64 keyId, QString locationKey) -> QCoro::Task<void> {
            if (!accountGuard)
                throw std::logic_error("the account controller is gone");
            co_await accountGuard->changeLocation(keyId, std::move(locationKey));
        },
        [stateGuard](QString id) -> QCoro::Task<void> {
            if (stateGuard)
                co_await stateGuard->refreshSubscription(std::move(id));
        },
        {},
    };
    // Created without a parent; release() below hands its lifetime to the model, which deletes
    // itself once its work stops.
    auto* model = new LocationSheetModel(std::move(key), std::move(subscriptionId), std::move(services));
    QVariantMap properties;
    properties.insert(u"model"_s, QVariant::fromValue(model));
    co_await showSheet(context, u"LocationSheet.qml"_s, std::move(properties));
    // Also reached when showSheet returned early without showing anything, so the model is
    // released in that case too.
    model->release();
}

ServerSheets* ServerSheets::create(QQmlEngine*, QJSEngine*)
{
    // One instance shared by every engine, kept in C++ ownership so that no QML engine's garbage
    // collector deletes it.
    static auto* const sheets = new ServerSheets();
    QQmlEngine::setObjectOwnership(sheets, QQmlEngine::CppOwnership);
    return sheets;
}

QCoro::QmlTask ServerSheets::showAddServerSheet(QQuickItem* context)
{
    return norv::showAddServerSheet(context);
}

QCoro::QmlTask ServerSheets::showSubscriptionSheet(QQuickItem* context, const QString& subscriptionId)
{
    return guarded([&] { return norv::showSubscriptionSheet(context, subscriptionId); });
}

QCoro::QmlTask ServerSheets::showLocationSheet(QQuickItem* context, const QString& subscriptionId)
{
    return guarded([&] {
        const std::optional<AccountKey> key = AccountScope::of(context).keyForSubscription(subscriptionId);
        return key ? norv::showLocationSheet(context, *key, subscriptionId) : nothing();
    });
}

void ServerSheets::buyKey(QQuickItem* context)
{
    try {
        // The purchase task is handed to toolkit::detach rather than awaited; only a logic_error
        // thrown before the task is returned is caught.
        toolkit::detach(norv::buyKey(context));
    } catch (const std::logic_error& error) {
        qCWarning(lcServerSheets) << error.what();
    }
}

void ServerSheets::openSite(const QString& link)
{
    // Strict parsing rejects malformed input, and a link must have a scheme; relative text without
    // one is never opened.
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty())
        QDesktopServices::openUrl(url);
}

QVariant ServerSheets::describeSubscription(AppState* state, const QString& subscriptionId)
{
    if (!state)
        return {};
    // Linear search over the current subscriptions; a null state or unknown id yields an invalid
    // QVariant.
    for (const Subscription& subscription : state->subscriptions()) {
        if (subscription.id != subscriptionId)
            continue;
        QVariantMap shown = SubscriptionDetails::of(subscription, state->profilesOf(subscriptionId).size()).toVariant();
        shown.insert(u"serverCount"_s, state->profilesOf(subscriptionId).size());
        shown.insert(u"refreshing"_s, state->isRefreshing(subscriptionId));
        return shown;
    }
    return {};
}

} // namespace norv
