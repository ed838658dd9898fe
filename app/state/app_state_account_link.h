// Dormant in this edition: only the account sync calls it, and that needs a token nothing supplies.
#pragma once

#include "features/account/account_controller.h"
#include "state/app_state.h"

namespace norv {

// What the account link sees of the application state.
class AppStateAccountLink : public AccountAppState {
public:
    explicit AppStateAccountLink(AppState& state) : m_state(state) {}

    QStringList subscriptionIds() const override
    {
        QStringList ids;
        for (const Subscription& subscription : m_state.subscriptions())
            ids.append(subscription.id);
        return ids;
    }
    bool hasSelection() const override { return m_state.selected().has_value(); }
    QCoro::Task<ImportOutcome> importSubscription(QString url, bool makeActive) override
    {
        const ImportResult result = co_await m_state.importSubscription(url, makeActive);
        co_return ImportOutcome{result.success, result.message};
    }
    QCoro::Task<void> removeSubscription(QString id) override { return m_state.removeSubscription(id); }

private:
    AppState& m_state;
};

} // namespace norv
