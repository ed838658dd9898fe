/*
 * Turns the application state into the flat list of rows that the servers screen shows, as a Qt
 * list model. refresh takes a ServersSnapshot of the state and account at the current time.
 * rowsFor or compactRowsFor then lays the snapshot out as headers, Auto, country, server and key
 * rows grouped into cards. apply swaps the new rows in, keeping rows with matching keys at both
 * ends. Latency updates skip the rebuild: onLatencies patches only the affected rows through an
 * index from profile id to row, rebuilt lazily after rows move. Per-profile display data is cached
 * in m_looks across rebuilds.
 */
#include "servers_model.h"

#include "features/account/account_controller.h"
#include "features/servers/server_display.h"
#include "features/servers/subscription_details.h"
#include "l10n/l10n.h"
#include "state/app_state.h"
#include "theme/format.h"

using namespace Qt::StringLiterals;

namespace norv {
namespace {

using Row = ServersModel::Row;
using Kind = ServersModel::Kind;

using Look = ServersModel::ProfileLook;

// Everything here depends only on the profile's own fields; the "p:" prefix keeps server keys
// apart from the "g:", "a:", "c:" and "e:" keys of other rows.
Look lookOf(const Profile& profile)
{
    return {profile.name,
            profile.host,
            profile.protocol,
            profile.rawKey,
            XrayCoreRules::refusalFor(profile.rawKey),
            u"p:"_s + profile.id,
            displayNameFor(profile),
            profileProtocolLabel(profile.protocol),
            countryCodeFor(profile).value_or(QString())};
}

// The cached look while the profile's name, host, protocol and link stay the
// same.
Look lookOf(const Profile& profile, ServersModel::Looks* looks)
{
    // Without a cache every call recomputes the look.
    if (!looks)
        return lookOf(profile);
    auto found = looks->find(profile.id);
    // insert returns an iterator to the stored entry, so the new look is cached and returned in
    // one step.
    if (found == looks->end())
        return *looks->insert(profile.id, lookOf(profile));
    // Every derived field depends only on these four and the id: the title, label and code on
    // name, host and protocol, the refusal on rawKey. When all four match, the cached look is
    // current.
    if (found->name != profile.name || found->host != profile.host || found->protocol != profile.protocol
        || found->rawKey != profile.rawKey)
        *found = lookOf(profile);
    return *found;
}

// Automatic choice speaks for a group only when the selected server is one
// of its own.
bool autoHolds(const ServersSnapshot& snapshot, const QString& subscriptionId)
{
    // E.g. Auto is on but a standalone key is selected: selectedSubscriptionId is empty, so no
    // group's Auto row is highlighted.
    return snapshot.autoSelect && !subscriptionId.isEmpty() && snapshot.selectedSubscriptionId == subscriptionId;
}

// The key "a:" plus the subscription id stays the same across rebuilds, which lets apply keep the
// row.
Row autoRow(const QString& subscriptionId, bool holds, const AppLocalizations& s)
{
    Row row;
    row.kind = Kind::AutoRow;
    row.key = u"a:"_s + subscriptionId;
    row.title = s.homeAuto();
    row.subtitle = s.autoSubtitle();
    row.accent = holds;
    row.selected = holds;
    row.subscriptionId = subscriptionId;
    return row;
}

Row serverRow(const Profile& profile, bool selected, const ServersSnapshot& snapshot, Kind kind,
              const AppLocalizations& s, ServersModel::Looks* looks, bool compact = false)
{
    const Look look = lookOf(profile, looks);
    Row row;
    row.kind = kind;
    row.key = look.key;
    row.title = look.title;
    row.accent = selected;
    row.selected = selected;
    row.code = look.code;
    row.probing = snapshot.probing.contains(profile.id);
    row.profileId = profile.id;
    row.subscriptionId = profile.subscriptionId.value_or(QString());
    // Looked up once and used by both layouts below.
    const auto latency = snapshot.latencies.constFind(profile.id);
    // The compact list tells neither the protocol nor why the core would
    // refuse a server, so it shows whatever was measured.
    if (compact) {
        if (latency != snapshot.latencies.cend())
            row.latency = *latency;
        return row;
    }
    row.subtitle = look.protocolLabel;
    // Keys of a subscription live as long as the subscription; only a
    // standalone key shows an expiry of its own.
    const bool ownExpiry = !profile.subscriptionId || profile.subscriptionId->isEmpty();
    if (ownExpiry && profile.expiresAt) {
        const QString date = format::date(*profile.expiresAt);
        // Compared with the snapshot's time, so every row of one rebuild judges expiry at the same
        // instant.
        row.subtitle += u" · "_s + (*profile.expiresAt < snapshot.now ? s.keyExpired(date) : s.keyExpires(date));
        row.warning = format::expiresSoon(profile.expiresAt, snapshot.now);
    }
    // A refusal takes the latency's place; shownLatency applies the same rule when latencies are
    // patched later.
    if (look.refusal)
        row.unusable = XrayCoreRules::describe(*look.refusal);
    else if (latency != snapshot.latencies.cend())
        row.latency = *latency;
    return row;
}

// A server the core would refuse shows why instead of a latency.
std::optional<int> shownLatency(const Row& row, const QHash<QString, int>& latencies)
{
    // Used by updateLatencies, so a later patch never puts a latency on a row that the full build
    // marked unusable.
    const auto latency = latencies.constFind(row.profileId);
    if (latency == latencies.cend() || !row.unusable.isEmpty())
        return std::nullopt;
    return *latency;
}

// Marks the first and last of rows [from, to) as the ends of one card.
void closeCard(QList<Row>& rows, qsizetype from)
{
    // An empty range marks nothing; rows.last() is the card's end because callers close a card
    // right after appending its rows.
    if (from >= rows.size())
        return;
    rows[from].cardTop = true;
    rows.last().cardBottom = true;
}

// The Auto row when the group has a choice to make, then its servers.
void appendServers(QList<Row>& rows, const ServersSnapshot::Group& group, const ServersSnapshot& snapshot,
                   const AppLocalizations& s, ServersModel::Looks* looks, bool compact)
{
    const QString& id = group.subscription.id;
    const bool autoHere = autoHolds(snapshot, id);
    // A lone server leaves nothing to choose, so only groups of two or more get an Auto row.
    if (group.profiles.size() >= 2)
        rows.append(autoRow(id, autoHere, s));
    for (const Profile& profile : group.profiles) {
        // While Auto holds for this group no server row is marked, not even the selected one.
        const bool selected = !autoHere && snapshot.selectedId == profile.id;
        rows.append(serverRow(profile, selected, snapshot, Kind::ServerRow, s, looks, compact));
    }
}

// The standalone keys under their header, as one card.
void appendKeys(QList<Row>& rows, const ServersSnapshot& snapshot, const AppLocalizations& s,
                ServersModel::Looks* looks, bool compact)
{
    Row header;
    header.kind = Kind::KeysHeader;
    header.key = u"keys"_s;
    header.title = s.individualKeys();
    // The gap separates the keys from groups above; with no groups the header starts the list.
    header.gapBefore = !snapshot.groups.isEmpty();
    rows.append(std::move(header));
    const qsizetype cardStart = rows.size();
    for (const Profile& profile : snapshot.standalone) {
        // With automatic choice on, no standalone key is the one in use; the
        // desktop list still marks a pinned key under a leftover flag.
        const bool selected = (compact || !snapshot.autoSelect) && snapshot.selectedId == profile.id;
        rows.append(serverRow(profile, selected, snapshot, Kind::KeyRow, s, looks, compact));
    }
    // The card starts after the header, so the header stays outside its top and bottom marks.
    closeCard(rows, cardStart);
}

} // namespace

ServersSnapshot ServersSnapshot::of(const AppState& state, const AccountController* account, QDateTime now)
{
    ServersSnapshot snapshot;
    const QList<Subscription> subscriptions = state.subscriptions();
    snapshot.groups.reserve(subscriptions.size());
    for (const Subscription& subscription : subscriptions) {
        Group group;
        group.subscription = subscription;
        group.profiles = state.profilesOf(subscription.id);
        // With a null account no group counts as coming from the account and none shows a country.
        if (account && account->isFromAccount(subscription.id)) {
            group.fromAccount = true;
            if (const std::optional<AccountKey> key = account->keyForSubscription(subscription.id);
                key && key->canChangeLocation) {
                group.location = key->location;
                group.country = key->country;
            }
        }
        snapshot.groups.append(std::move(group));
    }
    snapshot.standalone = state.standaloneProfiles();
    if (const std::optional<Profile>& selected = state.selected()) {
        snapshot.selectedId = selected->id;
        snapshot.selectedSubscriptionId = selected->subscriptionId.value_or(QString());
    }
    snapshot.autoSelect = state.autoSelect();
    snapshot.latencies = state.latencyMs();
    // Skips asking about each profile when nothing is being measured.
    if (state.anyProbing()) {
        for (const Group& group : std::as_const(snapshot.groups)) {
            for (const Profile& profile : group.profiles) {
                if (state.isProbing(profile.id))
                    snapshot.probing.insert(profile.id);
            }
        }
        for (const Profile& profile : std::as_const(snapshot.standalone)) {
            if (state.isProbing(profile.id))
                snapshot.probing.insert(profile.id);
        }
    }
    snapshot.now = std::move(now);
    return snapshot;
}

ServersModel::ServersModel(QObject* parent) : QAbstractListModel(parent)
{
    // Rows and the summary carry texts of the interface's language.
    connect(&L10n::instance(), &L10n::changed, this, &ServersModel::refresh);
}

QList<Row> ServersModel::rowsFor(const ServersSnapshot& snapshot, Looks* looks)
{
    const AppLocalizations& s = L10n::instance().s();
    QList<Row> rows;
    // An upper bound: per group a header, a country or placeholder row, an Auto row and the
    // servers; the keys section needs its header and footer.
    qsizetype total = snapshot.standalone.size() + 3;
    for (const auto& group : snapshot.groups)
        total += group.profiles.size() + 3;
    rows.reserve(total);

    bool firstGroup = true;
    for (const ServersSnapshot::Group& group : snapshot.groups) {
        const Subscription& subscription = group.subscription;
        const QString& id = subscription.id;

        Row header;
        header.kind = Kind::GroupHeader;
        header.key = u"g:"_s + id;
        header.title = subscription.displayTitle();
        header.subtitle = subscriptionMetaLine(subscription, group.fromAccount, snapshot.now);
        header.warning = format::expiresSoon(subscription.meta.expiresAt, snapshot.now);
        header.errorLine = subscriptionErrorLine(subscription).value_or(QString());
        header.subscriptionId = id;
        header.gapBefore = !firstGroup;
        rows.append(std::move(header));
        firstGroup = false;

        const qsizetype cardStart = rows.size();
        // A group without supported servers gets one placeholder row in its card instead of Auto
        // and server rows.
        if (group.profiles.isEmpty()) {
            Row empty;
            empty.kind = Kind::EmptyGroupRow;
            empty.key = u"e:"_s + id;
            empty.title = s.noSupportedServers();
            empty.subscriptionId = id;
            rows.append(std::move(empty));
        } else {
            if (group.location) {
                Row country;
                country.kind = Kind::CountryRow;
                country.key = u"c:"_s + id;
                country.title = s.countryLabel();
                country.subtitle = *group.location;
                // The code comes from a flag inside the country text; without one the code stays
                // empty.
                country.code = codeFromText(group.country.value_or(QString())).value_or(QString());
                country.subscriptionId = id;
                rows.append(std::move(country));
            }
            appendServers(rows, group, snapshot, s, looks, false);
        }
        // Closes the card around the country, Auto and server rows, or around the placeholder.
        closeCard(rows, cardStart);
    }

    if (!snapshot.standalone.isEmpty()) {
        appendKeys(rows, snapshot, s, looks, false);
        Row footer;
        footer.kind = Kind::KeysFooter;
        footer.key = u"keys-footer"_s;
        footer.title = s.swipeToDelete();
        rows.append(std::move(footer));
    }
    return rows;
}

QList<Row> ServersModel::compactRowsFor(const ServersSnapshot& snapshot, Looks* looks)
{
    const AppLocalizations& s = L10n::instance().s();
    QList<Row> rows;
    qsizetype total = snapshot.standalone.size() + 1;
    for (const auto& group : snapshot.groups)
        total += group.profiles.size() + 2;
    rows.reserve(total);

    // A lone subscription needs no title of its own; its header stays for
    // the actions button.
    const bool titled = snapshot.groups.size() >= 2;
    bool firstGroup = true;
    for (const ServersSnapshot::Group& group : snapshot.groups) {
        const QString& id = group.subscription.id;
        Row header;
        header.kind = Kind::GroupHeader;
        header.key = u"g:"_s + id;
        header.title = titled ? group.subscription.displayTitle() : QString();
        header.subscriptionId = id;
        header.gapBefore = !firstGroup;
        rows.append(std::move(header));
        firstGroup = false;

        const qsizetype cardStart = rows.size();
        // Unlike rowsFor, an empty group gets no placeholder, so closeCard marks nothing and only
        // the header remains.
        appendServers(rows, group, snapshot, s, looks, true);
        closeCard(rows, cardStart);
    }
    // The compact list has no keys footer.
    if (!snapshot.standalone.isEmpty())
        appendKeys(rows, snapshot, s, looks, true);
    return rows;
}

QString ServersModel::summaryFor(const ServersSnapshot& snapshot)
{
    if (snapshot.groups.isEmpty())
        return {};
    // Falls back to the first group when nothing is selected or when a standalone key is.
    const ServersSnapshot::Group* shown = &snapshot.groups.first();
    if (!snapshot.selectedSubscriptionId.isEmpty()) {
        for (const ServersSnapshot::Group& group : snapshot.groups) {
            if (group.subscription.id == snapshot.selectedSubscriptionId) {
                shown = &group;
                break;
            }
        }
    }
    return summaryText(shown->subscription.displayTitle(), shown->subscription.meta.expiresAt, snapshot.now);
}

QString ServersModel::summaryText(const QString& title, const std::optional<QDateTime>& expiresAt, const QDateTime& now)
{
    QStringList parts;
    if (!title.isEmpty())
        parts << title;
    if (expiresAt && expiresAt->isValid()) {
        // Inside the line the phrase starts small; a month's name keeps its capital.
        QString until = format::until(*expiresAt, now);
        until[0] = until[0].toLower();
        parts << until;
    }
    // With neither a title nor a valid expiry the summary is empty; a single part gets no
    // separator.
    return parts.join(u" · "_s);
}

int ServersModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ServersModel::data(const QModelIndex& index, int role) const
{
    // Rejects indexes of other models and any with a parent, as this is a flat list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    // The kind is passed as a plain int so QML can compare it with numbers.
    case KindRole: return QVariant::fromValue(int(row.kind));
    case KeyRole: return row.key;
    case TitleRole: return row.title;
    case SubtitleRole: return row.subtitle;
    case WarningRole: return row.warning;
    case AccentRole: return row.accent;
    case CodeRole: return row.code;
    case SelectedRole: return row.selected;
    // A missing latency becomes an invalid QVariant, which QML sees as undefined.
    case LatencyRole: return row.latency ? QVariant(*row.latency) : QVariant();
    case UnusableRole: return row.unusable;
    case ProbingRole: return row.probing;
    case ProfileIdRole: return row.profileId;
    case SubscriptionIdRole: return row.subscriptionId;
    case ErrorLineRole: return row.errorLine;
    case GapBeforeRole: return row.gapBefore;
    case CardTopRole: return row.cardTop;
    case CardBottomRole: return row.cardBottom;
    default: return {};
    }
}

QHash<int, QByteArray> ServersModel::roleNames() const
{
    // The row's key is published to QML as "rowKey".
    return {
        {KindRole, "kind"},
        {KeyRole, "rowKey"},
        {TitleRole, "title"},
        {SubtitleRole, "subtitle"},
        {WarningRole, "warning"},
        {AccentRole, "accent"},
        {CodeRole, "code"},
        {SelectedRole, "selected"},
        {LatencyRole, "latency"},
        {UnusableRole, "unusable"},
        {ProbingRole, "probing"},
        {ProfileIdRole, "profileId"},
        {SubscriptionIdRole, "subscriptionId"},
        {ErrorLineRole, "errorLine"},
        {GapBeforeRole, "gapBefore"},
        {CardTopRole, "cardTop"},
        {CardBottomRole, "cardBottom"},
    };
}

void ServersModel::setAppState(AppState* state)
{
    if (m_state == state)
        return;
    // Drops every connection from the old state to this model before switching.
    if (m_state)
        disconnect(m_state, nullptr, this, nullptr);
    m_state = state;
    if (m_state) {
        connect(m_state, &AppState::changed, this, &ServersModel::refresh);
        connect(m_state, &AppState::latenciesChanged, this, &ServersModel::onLatencies);
    }
    Q_EMIT appStateChanged();
    // Rebuilds at once so the rows follow the new state, or empty out when there is none.
    refresh();
}

void ServersModel::setAccount(AccountController* account)
{
    if (m_account == account)
        return;
    if (m_account)
        disconnect(m_account, nullptr, this, nullptr);
    m_account = account;
    if (m_account)
        connect(m_account, &AccountController::changed, this, &ServersModel::refresh);
    Q_EMIT accountChanged();
    refresh();
}

void ServersModel::setCompact(bool compact)
{
    if (m_compact == compact)
        return;
    m_compact = compact;
    Q_EMIT compactChanged();
    refresh();
}

void ServersModel::refresh()
{
    if (!m_state) {
        // The empty snapshot also clears the summary and sets the profile count to zero.
        update({});
        return;
    }
    // The current time is taken once per rebuild and held in the snapshot.
    update(ServersSnapshot::of(*m_state, m_account, QDateTime::currentDateTime()));
}

void ServersModel::update(const ServersSnapshot& snapshot)
{
    // The profile count sets the cache limit and drives countsChanged; e.g. with 10 profiles the
    // cache is cleared once it holds more than 84 looks and is refilled by the rebuild below.
    int profiles = int(snapshot.standalone.size());
    for (const auto& group : snapshot.groups)
        profiles += int(group.profiles.size());
    // Looks of removed profiles go once they outnumber the ones in use.
    if (m_looks.size() > 2 * qsizetype(profiles) + 64)
        m_looks.clear();
    // Rows are rebuilt in full for the active layout and then diffed by apply.
    apply(m_compact ? compactRowsFor(snapshot, &m_looks) : rowsFor(snapshot, &m_looks));
    // Only the compact layout has a summary; the full layout keeps it empty.
    if (const QString summary = m_compact ? summaryFor(snapshot) : QString(); summary != m_summary) {
        m_summary = summary;
        Q_EMIT summaryChanged();
    }
    if (profiles != m_profileCount) {
        m_profileCount = profiles;
        Q_EMIT countsChanged();
    }
}

void ServersModel::onLatencies(const QStringList& profileIds)
{
    if (m_state)
        updateLatencies(profileIds, m_state->latencyMs(), m_state->probingIds());
}

void ServersModel::updateLatencies(const QStringList& profileIds, const QHash<QString, int>& latencies,
                                   const QSet<QString>& probing)
{
    // Rebuilt here only after apply inserted or removed rows. Content-only changes keep row
    // positions, so the index stays valid through them.
    if (m_profileRowsStale) {
        m_profileRows.clear();
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            if (!m_rows[i].profileId.isEmpty())
                m_profileRows.insert(m_rows[i].profileId, i);
        m_profileRowsStale = false;
    }
    QList<qsizetype> changed;
    for (const QString& id : profileIds) {
        const auto at = m_profileRows.constFind(id);
        // Ids with no row in the current layout are skipped.
        if (at == m_profileRows.cend())
            continue;
        Row& row = m_rows[*at];
        const std::optional<int> latency = shownLatency(row, latencies);
        const bool probed = probing.contains(id);
        // Rows whose shown values did not change are not announced.
        if (row.latency == latency && row.probing == probed)
            continue;
        row.latency = latency;
        row.probing = probed;
        changed.append(*at);
    }
    // Sorting lets adjacent rows merge into ranges; e.g. changed rows 7, 3 and 4 give one signal
    // for 3–4 and one for 7–7.
    std::sort(changed.begin(), changed.end());
    for (qsizetype i = 0; i < changed.size();) {
        qsizetype last = i;
        while (last + 1 < changed.size() && changed[last + 1] == changed[last] + 1)
            ++last;
        // Only the latency and probing roles are named, so views need not re-read the other roles.
        Q_EMIT dataChanged(index(int(changed[i])), index(int(changed[last])), {LatencyRole, ProbingRole});
        i = last + 1;
    }
}

void ServersModel::apply(QList<Row> next)
{
    // Rows kept at both ends stay; the differing middle is replaced; kept
    // rows whose content changed are redrawn.
    const qsizetype oldSize = m_rows.size();
    const qsizetype newSize = next.size();
    qsizetype head = 0;
    // head counts the leading rows whose keys match.
    while (head < oldSize && head < newSize && m_rows[head].key == next[head].key)
        ++head;
    qsizetype tail = 0;
    // tail is limited to rows head did not take, so the two never overlap; e.g. old keys A B C D
    // and new A X D give head 1 and tail 1, removing B and C and inserting X.
    while (tail < oldSize - head && tail < newSize - head
           && m_rows[oldSize - 1 - tail].key == next[newSize - 1 - tail].key)
        ++tail;

    // Redraws of kept rows are announced against the old positions first.
    QList<std::pair<qsizetype, qsizetype>> changedRanges;
    // Copies differing content into kept rows in place and merges neighbouring indexes into ranges
    // for dataChanged.
    const auto collect = [&](qsizetype oldFrom, qsizetype newFrom, qsizetype count) {
        for (qsizetype i = 0; i < count; ++i) {
            // Whole rows are compared, so only rows whose content really changed are copied and
            // redrawn.
            if (m_rows[oldFrom + i] == next[newFrom + i])
                continue;
            m_rows[oldFrom + i] = next[newFrom + i];
            if (!changedRanges.isEmpty() && changedRanges.last().second == oldFrom + i - 1)
                changedRanges.last().second = oldFrom + i;
            else
                changedRanges.append({oldFrom + i, oldFrom + i});
        }
    };
    collect(0, 0, head);
    collect(oldSize - tail, newSize - tail, tail);
    // Sent before any removal or insertion, while the old indexes still point at these rows.
    for (const auto& [first, last] : changedRanges)
        Q_EMIT dataChanged(index(int(first)), index(int(last)));

    const qsizetype removed = oldSize - head - tail;
    const qsizetype inserted = newSize - head - tail;
    // Any insertion or removal marks the profile index stale; updateLatencies rebuilds it on its
    // next call.
    if (removed > 0 || inserted > 0)
        m_profileRowsStale = true;
    if (removed > 0) {
        // Removal comes first, then insertion at the same position, each inside the begin and end
        // calls that views rely on.
        beginRemoveRows({}, int(head), int(head + removed - 1));
        m_rows.remove(head, removed);
        endRemoveRows();
    }
    if (inserted > 0) {
        beginInsertRows({}, int(head), int(head + inserted - 1));
        // Default rows are inserted and then overwritten by moving the new middle rows in, since
        // this insert takes a count and one value rather than a range.
        m_rows.insert(head, inserted, Row());
        std::move(next.begin() + head, next.begin() + head + inserted, m_rows.begin() + head);
        endInsertRows();
    }
}

} // namespace norv
