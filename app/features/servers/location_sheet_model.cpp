/*
 * Backs a sheet that lists the locations a key can switch to, measures their latency and switches
 * the key to the one chosen. start loads the switchable locations through the services, then
 * probes those with a ping host, filling the latency map that rows and fastestRow read. choose
 * changes the key's location, refreshes the subscription and asks the view to close. After each
 * suspension, every coroutine checks a shared alive flag, which the destructor clears, and
 * m_shown, which release clears. detachTracked counts running tasks, so release leaves deleteLater
 * to the last one.
 */
#include "location_sheet_model.h"

#include "dispatcher.h"
#include "features/servers/server_display.h"
#include "l10n/l10n.h"
#include "theme/notice_center.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace norv {
namespace {

// Larger than any measured time.
constexpr int kNoBest = 1 << 30;

QString failureText(const std::exception_ptr& error)
{
    return toolkit::describeException(error);
}

// Rethrowing is the way to test the type held by an exception_ptr; a null pointer means there was
// no failure.
bool isUnauthorized(const std::exception_ptr& failure)
{
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const AccountUnauthorized&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

LocationSheetModel::LocationSheetModel(AccountKey key, QString subscriptionId, Services services, QObject* parent)
    : QObject(parent), m_key(std::move(key)), m_subscriptionId(std::move(subscriptionId)),
      m_services(std::move(services))
{
    // Only measure gets a default; locations, changeLocation and refreshSubscription are called as
    // given.
    if (!m_services.measure) {
        m_services.measure = [](QList<LatencyProbe::Target> targets,
                                LatencyProbe::ResultCallback onResult) -> QCoro::Task<void> {
            co_await LatencyProbe::tcpMany(std::move(targets), std::move(onResult));
        };
    }
}

// Coroutines hold copies of m_alive, so after this they see false and stop before touching the
// destroyed object.
LocationSheetModel::~LocationSheetModel()
{
    *m_alive = false;
}

QString LocationSheetModel::displayName(const Location& location)
{
    return location.label.isEmpty() ? location.country : location.label;
}

QString LocationSheetModel::chipCode(const Location& location)
{
    // The key's flag is tried first and the country text only when the flag gives no code; neither
    // gives empty text.
    if (const std::optional<QString> code = codeFromFlag(location.key))
        return *code;
    return codeFromText(location.country).value_or(QString());
}

std::optional<Location> LocationSheetModel::fastest() const
{
    // Negative delays are never chosen, and ties keep the earlier location, since only a strictly
    // smaller delay replaces the best. For example, {A: 40, B: -1, C: 40} gives A.
    int best = kNoBest;
    const Location* candidate = nullptr;
    for (const Location& location : m_locations) {
        const auto found = m_latencies.constFind(location.key);
        if (found != m_latencies.cend() && *found >= 0 && *found < best) {
            best = *found;
            candidate = &location;
        }
    }
    if (!candidate)
        return std::nullopt;
    // The location is copied out, so the caller holds no pointer into m_locations.
    return *candidate;
}

QCoro::Task<void> LocationSheetModel::load()
{
    // The flag is copied before suspending, because the member may be gone when the coroutine
    // resumes while the shared flag is not.
    const auto alive = m_alive;
    std::exception_ptr failure;
    QList<Location> received;
    // No co_return inside the try blocks: g++ 12 then destroys the frame's locals twice.
    try {
        received = co_await m_services.locations();
    } catch (...) {
        failure = std::current_exception();
    }
    // Once the sheet is released, a result or failure is dropped without emitting.
    if (!*alive || !m_shown)
        co_return;
    if (!failure) {
        m_locations.clear();
        for (Location& location : received) {
            if (location.switchable)
                m_locations.append(std::move(location));
        }
        // Loading ends before probing, so the list shows while latencies arrive.
        m_loading = false;
        Q_EMIT changed();
        try {
            // A probe failure is reported like a load failure, and the list is kept.
            co_await probe();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!*alive || !m_shown)
            co_return;
    }
    if (failure) {
        m_loading = false;
        m_error = failureText(failure);
        Q_EMIT changed();
    }
}

QCoro::Task<void> LocationSheetModel::probe()
{
    QList<LatencyProbe::Target> targets;
    for (const Location& location : std::as_const(m_locations)) {
        // Locations without a ping host are never measured, so they get no latency and can never
        // be the fastest.
        if (location.pingHost)
            targets.append({location.key, *location.pingHost, kProbePort});
    }
    // With nothing to measure, m_probing stays false and no row shows probing.
    if (targets.isEmpty())
        co_return;
    const auto alive = m_alive;
    m_probing = true;
    Q_EMIT changed();
    // This runs once per result as it arrives, so rows update one by one; alive is checked first
    // because results may arrive after destruction.
    LatencyProbe::ResultCallback onResult = [this, alive](const QString& key, int delayMs) {
        if (!*alive || !m_shown)
            return;
        // insert replaces any earlier delay for the same key.
        m_latencies.insert(key, delayMs);
        Q_EMIT changed();
    };
    // Named and moved in: g++ 12 destroys temporaries of a co_await
    // expression twice, and the callback holds a shared pointer.
    co_await m_services.measure(std::move(targets), std::move(onResult));
    if (*alive && m_shown) {
        m_probing = false;
        Q_EMIT changed();
    }
}

QCoro::Task<void> LocationSheetModel::choose(Location location)
{
    // Only one switch runs at a time; a tap during a switch is ignored.
    if (m_choosing)
        co_return;
    // Choosing the current location only closes the sheet and calls no service.
    if (location.key == m_key.locationKey) {
        closeSheet();
        co_return;
    }
    const auto alive = m_alive;
    // These are copied into locals because the object may be destroyed while a call is awaited,
    // and they are still needed for the log and the refresh.
    const qint64 keyId = m_key.id;
    const QString subscriptionId = m_subscriptionId;
    auto refresh = m_services.refreshSubscription;
    // m_choosing marks the row in progress and makes fastestRow untappable.
    m_choosing = location.key;
    Q_EMIT changed();
    std::exception_ptr failure;
    try {
        QString locationKey = location.key;
        // refresh runs only after the change succeeds; a throw from either call lands in failure.
        co_await m_services.changeLocation(keyId, std::move(locationKey));
        QString refreshed = subscriptionId;
        co_await refresh(std::move(refreshed));
    } catch (...) {
        failure = std::current_exception();
    }
    const bool unauthorized = isUnauthorized(failure);
    // An unauthorized failure closes the sheet without a log entry or a notice, and m_choosing
    // stays set.
    if (unauthorized) {
        if (*alive && m_shown)
            closeSheet();
        co_return;
    }
    if (failure) {
        // The failure is logged even when the sheet is hidden or destroyed, since the log does not
        // touch the object.
        logVpnError(u"Смена страны ключа %1"_s.arg(keyId), failure);
        if (*alive && m_shown) {
            // Clearing the mark lets the user choose again.
            m_choosing.reset();
            Q_EMIT changed();
            NoticeCenter::instance()->show(failureText(failure));
        }
        co_return;
    }
    if (!*alive || !m_shown)
        co_return;
    closeSheet();
    NoticeCenter::instance()->show(L10n::instance().s().keyCountryChanged(displayName(location)));
}

QVariantList LocationSheetModel::rows() const
{
    QVariantList rows;
    rows.reserve(m_locations.size());
    for (const Location& location : m_locations) {
        const auto latency = m_latencies.constFind(location.key);
        const bool measured = latency != m_latencies.cend();
        // A stored negative delay is passed on as it is; only an absent one gives a null latency.
        // probing marks a row that can be measured and is still waiting while a probe runs.
        rows.append(QVariantMap{
            {u"key"_s, location.key},
            {u"name"_s, displayName(location)},
            {u"code"_s, chipCode(location)},
            {u"current"_s, location.key == m_key.locationKey},
            {u"latency"_s, measured ? QVariant(*latency) : QVariant()},
            {u"probing"_s, m_probing && location.pingHost.has_value() && !measured},
            {u"choosing"_s, m_choosing == location.key},
        });
    }
    return rows;
}

QVariantMap LocationSheetModel::fastestRow() const
{
    // probing shows only while no best is known, and tappable is false while any switch is
    // running.
    const std::optional<Location> best = fastest();
    return {
        {u"name"_s, best ? displayName(*best) : QString()},
        {u"choosing"_s, best && m_choosing == best->key},
        {u"probing"_s, m_probing && !best},
        {u"tappable"_s, best.has_value() && !m_choosing},
    };
}

void LocationSheetModel::start()
{
    // Nothing starts once the sheet is released.
    if (m_shown)
        detachTracked(load());
}

void LocationSheetModel::chooseAt(int index)
{
    // An index outside the list is ignored.
    if (index >= 0 && index < m_locations.size())
        detachTracked(choose(m_locations.at(index)));
}

void LocationSheetModel::chooseFastest()
{
    if (const std::optional<Location> best = fastest())
        detachTracked(choose(*best));
}

void LocationSheetModel::release()
{
    m_shown = false;
    // With no task running, deletion is scheduled now; otherwise the last tracked task schedules
    // it.
    if (m_running == 0)
        deleteLater();
}

void LocationSheetModel::closeSheet()
{
    Q_EMIT closeRequested();
}

void LocationSheetModel::detachTracked(QCoro::Task<void> task)
{
    // The count is raised before detaching, so a task that ends without suspending still finds it
    // above zero.
    ++m_running;
    toolkit::detach(
        [](LocationSheetModel* self, std::shared_ptr<bool> alive, QCoro::Task<void> inner) -> QCoro::Task<void> {
            std::exception_ptr failure;
            try {
                co_await std::move(inner);
            } catch (...) {
                failure = std::current_exception();
            }
            // alive is checked first, so a destroyed object's counter is never touched; the task
            // that brings the count to zero after release deletes the object.
            if (*alive && --self->m_running == 0 && !self->m_shown)
                self->deleteLater();
            // The failure is rethrown only after the bookkeeping, so the count drops whether or
            // not the task threw.
            if (failure)
                std::rethrow_exception(failure);
        }(this, m_alive, std::move(task)));
}

} // namespace norv
