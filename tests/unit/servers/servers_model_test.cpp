/*
 * Tests ServersModel, which flattens a ServersSnapshot into rows for the servers screen. The
 * snapshot holds subscription groups, standalone keys, the selection, latencies and the set of
 * servers being probed. rowsFor and compactRowsFor are pure functions that build the full layout
 * and the desktop-panel layout. A ServersModel instance keeps the current rows, and on update or
 * updateLatencies it emits only the insert, remove and dataChanged signals needed to reach the new
 * rows, with no reset. Row keys carry kind and id: "g:" header, "c:" country, "a:" Auto, "p:"
 * profile, "e:" empty, plus "keys" and "keys-footer".
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "../profiles/interface_language.h"
#include "features/servers/servers_model.h"

using namespace Qt::StringLiterals;
using norv::ServersModel;
using norv::ServersSnapshot;
using Kind = ServersModel::Kind;

namespace {

// A fixed clock makes the expiry texts, and the choice between "expired" and "expires",
// independent of the real time.
const QDateTime kNow(QDate(2026, 3, 10), QTime(12, 0));

// The host comes from the id, so "a" gives "a.test". Standalone keys leave subscriptionId unset.
norv::Profile profile(const QString& id, const QString& name, const QString& subscriptionId = {})
{
    norv::Profile p;
    p.id = id;
    p.name = name;
    p.host = id + u".test"_s;
    p.port = 443;
    if (!subscriptionId.isEmpty())
        p.subscriptionId = subscriptionId;
    return p;
}

ServersSnapshot::Group group(const QString& id, QList<norv::Profile> profiles)
{
    ServersSnapshot::Group g;
    g.subscription.id = id;
    g.subscription.url = u"https://sub.test/"_s + id;
    // This title is what group headers and summaries show, for example "Sub s1".
    g.subscription.meta.title = u"Sub "_s + id;
    g.profiles = std::move(profiles);
    return g;
}

QStringList keys(const QList<ServersModel::Row>& rows)
{
    QStringList out;
    for (const auto& row : rows)
        out << row.key;
    return out;
}

class ServersModelTest : public ::testing::Test {
protected:
    testsupport::InterfaceLanguage language{norv::AppLanguage::en};

    // Group s1 has two servers, s2 has one and s3 has none, plus two standalone keys. With no
    // location set, the full layout has 12 rows: g:s1 a:s1 p:a p:b, g:s2 p:c, g:s3 e:s3, keys p:k1
    // p:k2 keys-footer.
    ServersSnapshot snapshot()
    {
        ServersSnapshot s;
        s.now = kNow;
        s.groups = {group(u"s1"_s, {profile(u"a"_s, u"🇩🇪 Berlin"_s, u"s1"_s), profile(u"b"_s, u"Paris"_s, u"s1"_s)}),
                    group(u"s2"_s, {profile(u"c"_s, u"Solo"_s, u"s2"_s)}), group(u"s3"_s, {})};
        s.standalone = {profile(u"k1"_s, u"Key one"_s), profile(u"k2"_s, u"Key two"_s)};
        return s;
    }
};

TEST_F(ServersModelTest, RowsInScreenOrder)
{
    ServersSnapshot s = snapshot();
    s.groups[0].fromAccount = true;
    s.groups[0].location = u"Germany"_s;
    s.groups[0].country = u"🇩🇪 DE"_s;
    // Setting a location adds the country row c:s1, giving indices 0 g:s1, 1 c:s1, 2 a:s1, 3 p:a,
    // 4 p:b, 5 g:s2, 6 p:c, 7 g:s3, 8 e:s3, 9 keys, 10 p:k1, 11 p:k2, 12 keys-footer.
    const auto rows = ServersModel::rowsFor(s);
    EXPECT_EQ(keys(rows), (QStringList{u"g:s1"_s, u"c:s1"_s, u"a:s1"_s, u"p:a"_s, u"p:b"_s, u"g:s2"_s,
                                       u"p:c"_s,             // one server: no Auto row
                                       u"g:s3"_s, u"e:s3"_s, // none: the single empty row
                                       u"keys"_s, u"p:k1"_s, u"p:k2"_s, u"keys-footer"_s}));
    EXPECT_FALSE(rows[0].gapBefore);
    // Rows 5 and 9 start later sections and get a gap; the first header does not.
    EXPECT_TRUE(rows[5].gapBefore);
    EXPECT_TRUE(rows[9].gapBefore);
    EXPECT_EQ(rows[0].subtitle, u"From account"_s);
    EXPECT_EQ(rows[1].code, u"DE"_s);
    EXPECT_EQ(rows[1].subtitle, u"Germany"_s);
    EXPECT_EQ(rows[3].code, u"DE"_s);
    EXPECT_EQ(rows[3].title, u"Berlin"_s);
    EXPECT_EQ(rows[8].title, u"No supported servers in this subscription"_s);
    // Card ends
    EXPECT_TRUE(rows[1].cardTop);
    // s1's card runs from the country row down to p:b. s2's only server is both top and bottom of
    // its card. The keys card covers p:k1 to p:k2 and leaves out the header and the footer.
    EXPECT_TRUE(rows[4].cardBottom);
    EXPECT_FALSE(rows[3].cardTop || rows[3].cardBottom);
    EXPECT_TRUE(rows[6].cardTop && rows[6].cardBottom);
    EXPECT_TRUE(rows[10].cardTop);
    EXPECT_TRUE(rows[11].cardBottom);
}

TEST_F(ServersModelTest, SectionsAndGaps)
{
    ServersSnapshot s = snapshot();
    s.standalone.clear();
    EXPECT_FALSE(keys(ServersModel::rowsFor(s)).contains(u"keys"_s));
    s = snapshot();
    s.groups.clear();
    const auto rows = ServersModel::rowsFor(s);
    ASSERT_EQ(rows.first().key, u"keys"_s);
    // With no groups, the keys header comes first and gets no gap.
    EXPECT_FALSE(rows.first().gapBefore); // right after the header
}

TEST_F(ServersModelTest, CheckMarks)
{
    struct Case {
        const char* name;
        QString selected;
        QString selectedSubscription;
        bool autoSelect;
        // marked is the expectation for the full layout and compactMarked for the compact one; the
        // two differ only for a standalone key while auto is on.
        QStringList marked;
        QStringList compactMarked;
    };
    const QList<Case> cases = {
        {"a pinned server", u"b"_s, u"s1"_s, false, {u"p:b"_s}, {u"p:b"_s}},
        {"auto for a subscription marks only its Auto row", u"a"_s, u"s1"_s, true, {u"a:s1"_s}, {u"a:s1"_s}},
        {"a pinned standalone key", u"k2"_s, QString(), false, {u"p:k2"_s}, {u"p:k2"_s}},
        // The desktop list keeps marking a key pinned under a leftover flag.
        {"auto on: no standalone key is marked", u"k2"_s, QString(), true, {}, {u"p:k2"_s}},
        {"auto for another subscription leaves these rows alone", u"c"_s, u"s2"_s, true, {}, {}},
        {"nothing selected", QString(), QString(), true, {}, {}},
    };
    const auto marks = [](const QList<ServersModel::Row>& rows) {
        QStringList marked;
        for (const auto& row : rows) {
            if (row.selected)
                marked << row.key;
            // Every row must be accented exactly when it is selected.
            EXPECT_EQ(row.accent, row.selected) << row.key.toStdString();
        }
        return marked;
    };
    for (const Case& c : cases) {
        ServersSnapshot s = snapshot();
        s.selectedId = c.selected;
        s.selectedSubscriptionId = c.selectedSubscription;
        s.autoSelect = c.autoSelect;
        // s2 has one server, so auto there has no Auto row to mark.
        EXPECT_EQ(marks(ServersModel::rowsFor(s)), c.marked) << c.name;
        EXPECT_EQ(marks(ServersModel::compactRowsFor(s)), c.compactMarked) << c.name;
    }
}

TEST_F(ServersModelTest, ExpiryOnlyForStandaloneKeys)
{
    ServersSnapshot s = snapshot();
    // Expiry on a subscription server is ignored. The two standalone keys expire before and after
    // kNow, so only the first is shown as expired and warned.
    s.groups[0].profiles[0].expiresAt = kNow.addDays(-2);
    s.standalone[0].expiresAt = QDateTime(QDate(2026, 3, 1), QTime(0, 0));
    s.standalone[1].expiresAt = QDateTime(QDate(2026, 6, 1), QTime(0, 0));
    s.latencies = {{u"k1"_s, 42}, {u"k2"_s, -1}};
    s.probing = {u"a"_s};
    // Without a country row, index 2 is p:a, 3 is p:b, 9 is p:k1 and 10 is p:k2.
    const auto rows = ServersModel::rowsFor(s);
    EXPECT_EQ(rows[2].subtitle, u"VLESS"_s);
    EXPECT_FALSE(rows[2].warning);
    EXPECT_TRUE(rows[2].probing);
    EXPECT_EQ(rows[9].subtitle, u"VLESS · expired Mar 1, 2026"_s);
    EXPECT_TRUE(rows[9].warning);
    EXPECT_EQ(rows[9].latency, 42);
    EXPECT_EQ(rows[10].subtitle, u"VLESS · expires Jun 1, 2026"_s);
    EXPECT_FALSE(rows[10].warning);
    // A latency of -1 is kept as a value, distinct from the absent latency of p:b below.
    EXPECT_EQ(rows[10].latency, -1);
    EXPECT_FALSE(rows[3].latency.has_value());
}

TEST_F(ServersModelTest, UpdatesTouchOnlyTheRowsThatChanged)
{
    ServersModel model;
    model.update(snapshot());
    // The 12 rows of the base snapshot; update reaches them without a reset.
    ASSERT_EQ(model.rowCount(), 12);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    // A latency arrives: one row redrawn.
    ServersSnapshot s = snapshot();
    s.latencies = {{u"c"_s, 80}};
    model.update(s);
    ASSERT_EQ(changed.count(), 1);
    // p:c sits at row 5, so its new latency redraws exactly the range 5 to 5.
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 5);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 5);
    EXPECT_EQ(inserted.count() + removed.count(), 0);

    // The first standalone key goes: one row removed, its neighbour becomes the card's top.
    changed.clear();
    s.standalone.removeFirst();
    model.update(s);
    ASSERT_EQ(removed.count(), 1);
    // rowsRemoved carries the parent, then the first and last rows. Removing p:k1 at row 9 gives 9
    // to 9, and p:k2 moves up to row 9 as the new top of the card.
    EXPECT_EQ(removed[0][1].toInt(), 9);
    EXPECT_EQ(removed[0][2].toInt(), 9);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(keys(model.rows()), keys(ServersModel::rowsFor(s)));
    EXPECT_TRUE(model.rows()[9].cardTop);

    // A new subscription in the middle: only its rows are inserted.
    removed.clear();
    s.groups.insert(1, group(u"s9"_s, {profile(u"x"_s, u"X"_s, u"s9"_s)}));
    model.update(s);
    ASSERT_EQ(inserted.count(), 1);
    // At that point rows 0 to 3 are g:s1, a:s1, p:a and p:b. s9 inserted after them adds g:s9 at 4
    // and p:x at 5, with no Auto row for its single server.
    EXPECT_EQ(inserted[0][1].toInt(), 4);
    EXPECT_EQ(inserted[0][2].toInt(), 5);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(model.rows(), ServersModel::rowsFor(s));
    // Counts profile rows a, b, x, c and k2.
    EXPECT_EQ(model.profileCount(), 5);
    EXPECT_EQ(reset.count(), 0);
}

// Latencies alone redraw their own rows, and leave the rows a full update
// would give, before and after the rows move.
TEST_F(ServersModelTest, LatencyUpdatesRedrawTheirRowsAsAFullUpdateWould)
{
    // Runs once per layout, because row indices differ between the full and compact modes.
    for (const bool compact : {false, true}) {
        const auto rowsFor = [compact](const ServersSnapshot& s) {
            return compact ? ServersModel::compactRowsFor(s) : ServersModel::rowsFor(s);
        };
        ServersModel model;
        model.setCompact(compact);
        ServersSnapshot s = snapshot();
        s.latencies = {{u"a"_s, 30}};
        model.update(s);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        s.latencies = {{u"a"_s, 30}, {u"b"_s, 80}, {u"k2"_s, -1}};
        s.probing = {u"c"_s};
        // The changed ids include "gone", which has no row, and "a", whose latency is unchanged.
        // Only b, k2 and c (now probing) must be redrawn.
        model.updateLatencies({u"b"_s, u"c"_s, u"k2"_s, u"a"_s, u"gone"_s}, s.latencies, s.probing);

        EXPECT_EQ(model.rows(), rowsFor(s)) << compact;
        QStringList redrawn;
        for (const QList<QVariant>& range : changed)
            for (int row = range[0].toModelIndex().row(); row <= range[1].toModelIndex().row(); ++row)
                redrawn << model.rows()[row].profileId;
        redrawn.sort();
        EXPECT_EQ(redrawn, (QStringList{u"b"_s, u"c"_s, u"k2"_s})) << compact << ": a kept its value";

        // Rows come and go; the next latency still lands on its own row.
        s.groups[0].profiles.removeFirst();
        s.standalone.prepend(profile(u"k0"_s, u"Key zero"_s));
        model.update(s);
        s.latencies.insert(u"c"_s, 55);
        s.probing.clear();
        model.updateLatencies({u"c"_s}, s.latencies, s.probing);
        EXPECT_EQ(model.rows(), rowsFor(s)) << compact;
    }
}

TEST_F(ServersModelTest, ARefreshedProfileShowsItsNewNameHostAndProtocol)
{
    // The model keeps each profile's texts between updates; a subscription
    // refresh that changes a server under the same id must still show.
    ServersModel model;
    model.update(snapshot());
    ServersSnapshot s = snapshot();
    // Same id with a new flag, host and protocol; row 2 (p:a) must pick up all three instead of
    // reusing texts from the earlier update.
    norv::Profile& berlin = s.groups[0].profiles[0];
    berlin.name = u"🇫🇷 Lyon"_s;
    berlin.host = u"fr1.edge.test"_s;
    berlin.protocol = norv::ProfileProtocol::trojan;
    model.update(s);
    EXPECT_EQ(model.rows(), ServersModel::rowsFor(s));
    const auto& row = model.rows()[2];
    EXPECT_EQ(row.title, u"Lyon"_s);
    EXPECT_EQ(row.code, u"FR"_s);
    EXPECT_EQ(row.subtitle, norv::profileProtocolLabel(norv::ProfileProtocol::trojan));
}

TEST_F(ServersModelTest, CompactRowsOfTheDesktopPanel)
{
    ServersSnapshot s = snapshot();
    s.groups[0].fromAccount = true;
    s.groups[0].location = u"Germany"_s;
    s.latencies = {{u"a"_s, 120}, {u"k2"_s, -1}};
    s.probing = {u"b"_s};
    // Compact indices are 0 g:s1, 1 a:s1, 2 p:a, 3 p:b, 4 g:s2, 5 p:c, 6 g:s3, 7 keys, 8 p:k1, 9
    // p:k2. The country row is dropped even though a location is set.
    const auto rows = ServersModel::compactRowsFor(s);
    // No country, empty or footer rows; an empty subscription keeps its header.
    EXPECT_EQ(keys(rows), (QStringList{u"g:s1"_s, u"a:s1"_s, u"p:a"_s, u"p:b"_s, u"g:s2"_s, u"p:c"_s, u"g:s3"_s,
                                       u"keys"_s, u"p:k1"_s, u"p:k2"_s}));
    EXPECT_EQ(rows[0].title, u"Sub s1"_s);
    EXPECT_EQ(rows[0].subscriptionId, u"s1"_s);
    EXPECT_FALSE(rows[0].gapBefore);
    // Gaps come before each header after the first, including the keys header at row 7.
    EXPECT_TRUE(rows[4].gapBefore && rows[6].gapBefore && rows[7].gapBefore);
    EXPECT_EQ(rows[7].title, u"Individual keys"_s);
    EXPECT_EQ(rows[2].title, u"Berlin"_s);
    EXPECT_EQ(rows[2].code, u"DE"_s);
    EXPECT_EQ(rows[2].latency, 120);
    EXPECT_TRUE(rows[3].probing);
    EXPECT_FALSE(rows[3].latency.has_value());
    EXPECT_EQ(rows[9].latency, -1);
    // Compact cards have no footer, so the keys card ends at p:k2.
    EXPECT_TRUE(rows[1].cardTop && rows[3].cardBottom);
    EXPECT_TRUE(rows[5].cardTop && rows[5].cardBottom);
    EXPECT_TRUE(rows[8].cardTop && rows[9].cardBottom);
}

TEST_F(ServersModelTest, CompactTitlesAndChips)
{
    // A lone subscription needs no title; its header stays for the actions.
    ServersSnapshot s = snapshot();
    s.groups.resize(1);
    s.groups[0].profiles = {profile(u"t"_s, u"🇯🇵 Tokyo"_s, u"s1"_s), profile(u"p"_s, u"Plain"_s, u"s1"_s)};
    // Row 2 has a numeric host, so its code comes from the Japanese flag; row 3 has neither a host
    // country nor a flag, so its code is empty.
    s.groups[0].profiles[0].host = u"1.2.3.4"_s;
    s.groups[0].profiles[1].host = u"example.com"_s;
    const auto rows = ServersModel::compactRowsFor(s);
    ASSERT_EQ(rows[0].kind, Kind::GroupHeader);
    EXPECT_EQ(rows[0].title, QString());
    // The country of the host's flag, else of the first flag in the name.
    EXPECT_EQ(rows[2].code, u"JP"_s);
    EXPECT_EQ(rows[3].code, QString());
    // With several groups the headers carry titles again, so s2's header at row 4 shows "Sub s2".
    EXPECT_EQ(ServersModel::compactRowsFor(snapshot())[4].title, u"Sub s2"_s);
}

TEST_F(ServersModelTest, SummaryConcernsTheSelectedServersSubscriptionElseTheFirst)
{
    ServersSnapshot s = snapshot();
    s.groups[1].subscription.meta.expiresAt = kNow.addDays(30);
    // With no selection the first group's title is shown. Selecting s2 adds its expiry, thirty
    // days after kNow, as an "until" date.
    EXPECT_EQ(ServersModel::summaryFor(s), u"Sub s1"_s);
    s.selectedSubscriptionId = u"s2"_s;
    EXPECT_EQ(ServersModel::summaryFor(s), u"Sub s2 · until Apr 9, 2026"_s);
    // A stale id (subscription just removed) falls back as well.
    s.selectedSubscriptionId = u"gone"_s;
    EXPECT_EQ(ServersModel::summaryFor(s), u"Sub s1"_s);
    s.groups.clear();
    EXPECT_EQ(ServersModel::summaryFor(s), QString());
}

TEST_F(ServersModelTest, SummaryTextInBothLanguages)
{
    const QDateTime now(QDate(2025, 3, 7), QTime(12, 0), Qt::UTC);
    // A future expiry gives "until", a past one gives "expired" and no expiry gives the bare
    // title. Russian writes the date as day.month.year.
    EXPECT_EQ(ServersModel::summaryText(u"Home"_s, now.addDays(1), now), u"Home · until Mar 8, 2025"_s);
    EXPECT_EQ(ServersModel::summaryText(u"Home"_s, now.addDays(-1), now), u"Home · expired"_s);
    EXPECT_EQ(ServersModel::summaryText(u"Home"_s, std::nullopt, now), u"Home"_s);
    testsupport::InterfaceLanguage russian(norv::AppLanguage::ru);
    EXPECT_EQ(ServersModel::summaryText(u"Дом"_s, now.addDays(1), now), u"Дом · до 08.03.2025"_s);
}

TEST_F(ServersModelTest, SwitchingToCompactKeepsTheRowsBothModesShare)
{
    ServersModel model;
    model.update(snapshot());
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy summary(&model, &ServersModel::summaryChanged);
    // Switching mode empties the rows until the next update, which builds the compact rows without
    // a reset and emits summaryChanged once.
    model.setCompact(true);
    // Without a state the model shows nothing; with one it follows the snapshot.
    EXPECT_EQ(model.rowCount(), 0);
    model.update(snapshot());
    EXPECT_EQ(model.rows(), ServersModel::compactRowsFor(snapshot()));
    EXPECT_EQ(model.summary(), u"Sub s1"_s);
    EXPECT_EQ(summary.count(), 1);
    EXPECT_EQ(reset.count(), 0);
}

} // namespace
