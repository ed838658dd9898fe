/*
 * Builds the home screen's server card and subscription line from the application state and hands
 * them to QML. The free functions turn the selected profile, its subscription and the probe
 * latencies into plain values. HomeSummary gathers those inputs in update(), stores the results
 * and emits changed(). update() reruns on each state change, on latency changes only while
 * auto-select is on, and on language changes, so every text is rebuilt from the current catalogue.
 * The action methods pass the shown subscription on to the account web console.
 */
#include "home_summary.h"

#include "features/account/account_web.h"
#include "features/servers/server_display.h"
#include "l10n/l10n.h"
#include "theme/format.h"

using namespace Qt::StringLiterals;

namespace norv {

namespace {

// Finds the lowest latency among the given profiles, skipping profiles never probed and negative
// (no response) results. For example, a:120, b:-1, c:80 gives 80, and when every result is missing
// or negative there is none.
std::optional<int> bestLatency(const QList<Profile>& profiles, const QHash<QString, int>& latencyMs)
{
    std::optional<int> best;
    for (const Profile& profile : profiles) {
        const auto found = latencyMs.constFind(profile.id);
        if (found == latencyMs.cend() || *found < 0)
            continue;
        if (!best || *found < *best)
            best = *found;
    }
    return best;
}

} // namespace

ServerSummary serverSummaryOf(const std::optional<Profile>& selected, bool autoSelect,
                              const std::optional<Subscription>& subscription,
                              const QList<Profile>& subscriptionProfiles, const QHash<QString, int>& latencyMs)
{
    const AppLocalizations& texts = L10n::instance().s();
    // With no selected profile, the card only invites the user to choose a server, with no country
    // and no ping.
    if (!selected)
        return {ServerSummary::Kind::choose, texts.homeChooseServer(), texts.homeOpenList(), {}, std::nullopt};

    // Auto-select without a subscription falls through to the plain server card of the selected
    // profile.
    if (autoSelect && subscription) {
        return {ServerSummary::Kind::automatic,
                texts.homeAuto(),
                texts.homeBestOf(subscriptionProfiles.size(), subscription->displayTitle()),
                {},
                bestLatency(subscriptionProfiles, latencyMs)};
    }

    // The subtitle is the protocol label, followed by " · " and the subscription title when the
    // profile belongs to one.
    QString subtitle = profileProtocolLabel(selected->protocol);
    if (subscription)
        subtitle += u" · "_s + subscription->displayTitle();
    // The raw probe value is passed through, negatives included, so the card can show that the
    // server did not respond; a profile with no entry gets no ping.
    const auto latency = latencyMs.constFind(selected->id);
    return {ServerSummary::Kind::server, displayNameFor(*selected), subtitle,
            countryCodeFor(*selected).value_or(QString()),
            latency == latencyMs.cend() ? std::nullopt : std::optional(*latency)};
}

QString heroDetailOf(const ServerSummary& summary)
{
    switch (summary.kind) {
    case ServerSummary::Kind::choose: return {};
    case ServerSummary::Kind::automatic: return L10n::instance().s().shellViaAuto();
    case ServerSummary::Kind::server: return summary.title;
    }
    return {};
}

SubscriptionLineContent subscriptionLineOf(const std::optional<Subscription>& subscription,
                                           const std::optional<Profile>& selected, const QDateTime& now)
{
    std::optional<QDateTime> expiry = subscription ? subscription->meta.expiresAt : std::nullopt;
    if (!expiry && selected)
        expiry = selected->expiresAt;

    std::optional<qint64> used;
    std::optional<qint64> total;
    if (subscription) {
        const SubscriptionMeta& meta = subscription->meta;
        if (meta.uploadBytes || meta.downloadBytes)
            used = meta.uploadBytes.value_or(0) + meta.downloadBytes.value_or(0);
        total = meta.totalBytes;
    }

    const AppLocalizations& texts = L10n::instance().s();
    if (format::expiresSoon(expiry, now)) {
        const auto left = format::timeLeft(*expiry, now);
        return {SubscriptionLineContent::Kind::banner,
                left ? texts.homeSubscriptionEnds(*left) : texts.homeSubscriptionEnded()};
    }

    QStringList parts;
    if (expiry)
        parts << format::until(*expiry, now);
    if (const auto traffic = format::traffic(used, total))
        parts << *traffic;
    if (parts.isEmpty())
        return {};
    return {SubscriptionLineContent::Kind::line, parts.join(u" · "_s)};
}

HomeSummary::HomeSummary(QObject* parent) : QObject(parent)
{
    // A language change rebuilds every text. The first update() fills in the choose card before
    // any state is bound.
    connect(&L10n::instance(), &L10n::changed, this, &HomeSummary::update);
    update();
}

void HomeSummary::setAppState(AppState* state)
{
    // Binding the same state again keeps the connections and skips a redundant notification.
    if (state == m_state)
        return;
    // The old connections are dropped first, so a previous state can no longer trigger update().
    disconnect(m_stateSubscription);
    disconnect(m_latencySubscription);
    m_state = state;
    if (state) {
        m_stateSubscription = connect(state, &AppState::changed, this, &HomeSummary::update);
        // The selected server's own latency comes with changed(); the
        // automatic choice shows the best of its subscription.
        m_latencySubscription = connect(state, &AppState::latenciesChanged, this, [this] {
            if (m_state && m_state->autoSelect())
                update();
        });
    }
    Q_EMIT appStateChanged();
    update();
}

void HomeSummary::update()
{
    std::optional<Profile> selected;
    bool autoSelect = false;
    QList<Profile> ofSubscription;
    QHash<QString, int> latencies;
    // Reset before reading, so an unbound state leaves no stale subscription for renew().
    m_subscription.reset();
    if (m_state) {
        selected = m_state->selected();
        autoSelect = m_state->autoSelect();
        m_subscription = m_state->subscriptionOf(selected);
        // Only the automatic choice speaks of the whole subscription.
        if (m_subscription && autoSelect)
            ofSubscription = m_state->profilesOf(m_subscription->id);
        latencies = m_state->latencyMs();
    }
    m_server = serverSummaryOf(selected, autoSelect, m_subscription, ofSubscription, latencies);
    // The line is measured against the current time, so expiry texts only move on when update()
    // runs.
    m_line = subscriptionLineOf(m_subscription, selected);
    Q_EMIT changed();
}

void HomeSummary::renew()
{
    // Without a shown subscription, the console gets a null id.
    AccountWeb::instance().renewSubscription(this, m_subscription ? QVariant(m_subscription->id) : QVariant());
}

void HomeSummary::buyKey()
{
    AccountWeb::instance().buyKey(this);
}

void HomeSummary::openAccount()
{
    AccountWeb::instance().openAccount(this);
}

} // namespace norv
