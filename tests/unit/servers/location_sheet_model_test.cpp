/*
 * Tests LocationSheetModel, the sheet of locations for an account key. load fetches locations
 * through an injected service and keeps the switchable ones. It then measures latency to each
 * location's ping host on port 443 and derives the fastest. Choosing a location calls the change
 * service with the key id, refreshes by the id given to the constructor, closes the sheet and
 * posts a notice. An expired sign-in closes silently, while other failures keep the sheet open
 * with a logged and shown error.
 */
#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QTimer>

#include "../profiles/interface_language.h"
#include "features/account/account_api.h"
#include "features/servers/location_sheet_model.h"
#include "l10n/l10n.h"
#include "test_support.h"
#include "theme/notice_center.h"
#include "utils/exception.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;
using norv::LocationSheetModel;

namespace {

// Fields are given in the order key, label, country, ping host, switchable. load drops a location
// built with switchable false.
norv::Location location(const QString& key, const QString& label, const QString& country,
                        std::optional<QString> pingHost, bool switchable = true)
{
    return {key, label, country, std::move(pingHost), switchable};
}

// Id 77 is what the change service receives and what the failure log names.
norv::AccountKey accountKey(const QString& currentLocation)
{
    norv::AccountKey key;
    key.id = 77;
    key.locationKey = currentLocation;
    key.canChangeLocation = true;
    return key;
}

// Services that answer from fixed values and record the calls made.
struct FakeAccount {
    QList<norv::Location> offered;
    std::exception_ptr listFailure;
    // Code looks up each host with -1 as the fallback, so a host missing here is reported as a
    // failure. 0 is a real answer.
    QHash<QString, int> delays; // host -> ms; missing hosts never answer
    std::exception_ptr changeFailure;
    QList<std::pair<qint64, QString>> changes;
    QStringList refreshed;
    int measured = 0;

    // Each service records its call before throwing any failure, so tests can see what was
    // attempted even when it fails.
    LocationSheetModel::Services services()
    {
        return {
            [this]() -> QCoro::Task<QList<norv::Location>> {
                if (listFailure)
                    std::rethrow_exception(listFailure);
                // A copy: g++ 12 moves from a member named in co_return.
                QList<norv::Location> copy = offered;
                co_return copy;
            },
            [this](qint64 id, QString key) -> QCoro::Task<void> {
                changes.append({id, key});
                if (changeFailure)
                    std::rethrow_exception(changeFailure);
                co_return;
            },
            [this](QString id) -> QCoro::Task<void> {
                refreshed.append(id);
                co_return;
            },
            [this](QList<norv::LatencyProbe::Target> targets,
                   norv::LatencyProbe::ResultCallback onResult) -> QCoro::Task<void> {
                ++measured;
                for (const auto& target : targets) {
                    EXPECT_EQ(target.port, 443);
                    // Results arrive synchronously during the measure call, one per target, keyed
                    // by the target's key.
                    onResult(target.key, delays.value(target.host, -1));
                }
                co_return;
            },
        };
    }
};

class LocationSheetModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        norv::NoticeCenter::instance()->attachHost();
        // Also clears the shared log buffer, so the failure test finds its own entry last.
        while (!norv::NoticeCenter::instance()->current().isEmpty())
            norv::NoticeCenter::instance()->dismiss();
        norv::vpnLogBuffer().clear();
    }
    void TearDown() override { norv::NoticeCenter::instance()->detachHost(); }

    // Every model is built with the id "s1", which later shows up in refreshed.
    std::unique_ptr<LocationSheetModel> model(const QString& current = u"de"_s)
    {
        return std::make_unique<LocationSheetModel>(accountKey(current), u"s1"_s, account.services());
    }

    testsupport::InterfaceLanguage language{norv::AppLanguage::en};
    FakeAccount account;
};

TEST_F(LocationSheetModelTest, FastestIsTheEarliestOfTheQuickestAnsweringLocation)
{
    struct Case {
        const char* name;
        QList<int> delays; // per location, in list order; none = no host
        int expected;      // index, -1 for none
    };
    // The fastest location is the one with the smallest non-negative latency, and a tie goes to
    // the earliest listed: {60,40,40} gives index 1. With no hosts nothing is measured, no
    // location is fastest, and fastestRow is not tappable.
    const QList<Case> cases = {
        {"quickest wins", {120, 40, 90}, 1},        {"a tie goes to the one listed first", {60, 40, 40}, 1},
        {"zero counts as an answer", {5, 0, 0}, 1}, {"failures are skipped", {-1, 300, -1}, 1},
        {"all failed", {-1, -1, -1}, -1},           {"nothing measured", {}, -1},
    };
    for (const Case& c : cases) {
        account.offered.clear();
        account.delays.clear();
        for (int i = 0; i < 3; ++i) {
            const QString host = u"h%1.test"_s.arg(i);
            account.offered.append(location(u"k%1"_s.arg(i), u"L%1"_s.arg(i), QString(),
                                            c.delays.isEmpty() ? std::nullopt : std::optional(host)));
            if (i < c.delays.size())
                account.delays.insert(host, c.delays[i]);
        }
        auto sheet = model();
        testsupport::runTask(sheet->load());
        const std::optional<norv::Location> best = sheet->fastest();
        if (c.expected < 0) {
            EXPECT_FALSE(best.has_value()) << c.name;
            EXPECT_FALSE(sheet->fastestRow().value(u"tappable"_s).toBool()) << c.name;
        } else {
            ASSERT_TRUE(best.has_value()) << c.name;
            EXPECT_EQ(best->key, u"k%1"_s.arg(c.expected)) << c.name;
            EXPECT_EQ(sheet->fastestRow().value(u"name"_s), u"L%1"_s.arg(c.expected)) << c.name;
        }
    }
}

TEST_F(LocationSheetModelTest, LoadKeepsSwitchableLocationsAndDrawsTheirRows)
{
    account.offered = {
        location(u"🇩🇪"_s, u"Germany"_s, u"🇩🇪 DE"_s, u"de.test"_s),
        location(u"nl"_s, u"Netherlands"_s, u"🇳🇱 NL"_s, u"nl.test"_s, false),
        location(u"fi"_s, QString(), u"Finland 🇫🇮"_s, std::nullopt),
        location(u"us"_s, u"USA"_s, u"United States"_s, u"us.test"_s),
    };
    account.delays = {{u"de.test"_s, 35}};
    auto sheet = model(u"🇩🇪"_s);
    // loading() is already true after construction, before load runs.
    EXPECT_TRUE(sheet->loading());
    testsupport::runTask(sheet->load());

    EXPECT_FALSE(sheet->loading());
    EXPECT_FALSE(sheet->probing());
    EXPECT_TRUE(sheet->errorText().isEmpty());
    const QVariantList rows = sheet->rows();
    ASSERT_EQ(rows.size(), 3);
    // Netherlands is dropped as not switchable, so three rows remain. A failed measure reads -1,
    // which differs from a location never measured. The flag in the country text gives the code
    // FI, and a location with no flag anywhere gets an empty code.
    const QVariantMap de = rows[0].toMap(), fi = rows[1].toMap(), us = rows[2].toMap();
    EXPECT_EQ(de.value(u"code"_s), u"DE"_s); // a key that is itself a flag
    EXPECT_TRUE(de.value(u"current"_s).toBool());
    EXPECT_EQ(de.value(u"latency"_s), 35);
    EXPECT_EQ(fi.value(u"name"_s), u"Finland 🇫🇮"_s); // no label: the country
    EXPECT_EQ(fi.value(u"code"_s), u"FI"_s);
    EXPECT_FALSE(fi.value(u"latency"_s).isValid()); // no test host, never measured
    EXPECT_EQ(us.value(u"code"_s), QString());
    EXPECT_EQ(us.value(u"latency"_s), -1);
    EXPECT_FALSE(us.value(u"current"_s).toBool());
}

TEST_F(LocationSheetModelTest, NoTestHostsMeansNoMeasurementAndNoFastest)
{
    account.offered = {location(u"a"_s, u"A"_s, QString(), std::nullopt),
                       location(u"b"_s, u"B"_s, QString(), QString())};
    // The second location first gets an empty host and then none, so neither location has a ping
    // host.
    account.offered[1].pingHost.reset();
    auto sheet = model();
    QSignalSpy changes(sheet.get(), &LocationSheetModel::changed);
    testsupport::runTask(sheet->load());
    EXPECT_EQ(account.measured, 0);
    // Without hosts, nothing is probing, neither the sheet nor any row.
    EXPECT_FALSE(sheet->probing());
    const QVariantMap fastest = sheet->fastestRow();
    EXPECT_FALSE(fastest.value(u"tappable"_s).toBool());
    EXPECT_FALSE(fastest.value(u"probing"_s).toBool());
    for (const QVariant& row : sheet->rows())
        EXPECT_FALSE(row.toMap().value(u"probing"_s).toBool());
}

TEST_F(LocationSheetModelTest, AFailedFetchShowsItsText)
{
    // The AccountApiError text is shown unchanged as errorText, and no rows are drawn.
    account.listFailure = std::make_exception_ptr(norv::AccountApiError(u"Couldn't load locations (500)"_s));
    auto sheet = model();
    testsupport::runTask(sheet->load());
    EXPECT_FALSE(sheet->loading());
    EXPECT_EQ(sheet->errorText(), u"Couldn't load locations (500)"_s);
    EXPECT_TRUE(sheet->rows().isEmpty());
}

TEST_F(LocationSheetModelTest, AModelReleasedWithNothingRunningGoesAway)
{
    account.offered = {location(u"a"_s, u"A"_s, QString(), u"a.test"_s)};
    auto* sheet = new LocationSheetModel(accountKey(u"x"_s), u"s1"_s, account.services());
    QPointer<LocationSheetModel> guard(sheet);
    // With nothing running, release queues a deferred delete. Sending the posted DeferredDelete
    // events runs it, and the QPointer turns null.
    sheet->release();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(LocationSheetModelTest, ChoosingTheCurrentCountryClosesWithoutCallingTheService)
{
    account.offered = {location(u"de"_s, u"Germany"_s, QString(), std::nullopt),
                       location(u"nl"_s, u"Netherlands"_s, QString(), std::nullopt)};
    auto sheet = model(u"de"_s);
    testsupport::runTask(sheet->load());
    QSignalSpy closed(sheet.get(), &LocationSheetModel::closeRequested);
    // Row 0 is the current location "de", so choosing it only closes the sheet.
    testsupport::runTask(sheet->choose(sheet->locationList().at(0)));
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(account.changes.isEmpty());
    EXPECT_TRUE(account.refreshed.isEmpty());
}

TEST_F(LocationSheetModelTest, ASuccessfulChangeRefreshesClosesAndSaysSo)
{
    account.offered = {location(u"de"_s, u"Germany"_s, QString(), std::nullopt),
                       location(u"nl"_s, u"Netherlands"_s, QString(), std::nullopt)};
    auto sheet = model(u"de"_s);
    testsupport::runTask(sheet->load());
    QSignalSpy closed(sheet.get(), &LocationSheetModel::closeRequested);
    testsupport::runTask(sheet->choose(sheet->locationList().at(1)));
    // The change gets key id 77 and the chosen key, the refresh gets "s1", and the notice names
    // the chosen label.
    EXPECT_EQ(account.changes, (QList<std::pair<qint64, QString>>{{77, u"nl"_s}}));
    EXPECT_EQ(account.refreshed, QStringList{u"s1"_s});
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(norv::NoticeCenter::instance()->current(), u"Key country: Netherlands"_s);
}

TEST_F(LocationSheetModelTest, FailedChanges)
{
    account.offered = {location(u"de"_s, u"Germany"_s, QString(), std::nullopt),
                       location(u"nl"_s, u"Netherlands"_s, QString(), std::nullopt)};

    // An expired sign-in closes the sheet without a word.
    account.changeFailure = std::make_exception_ptr(norv::AccountUnauthorized::instance());
    auto sheet = model(u"de"_s);
    testsupport::runTask(sheet->load());
    QSignalSpy closed(sheet.get(), &LocationSheetModel::closeRequested);
    testsupport::runTask(sheet->choose(sheet->locationList().at(1)));
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(norv::NoticeCenter::instance()->current().isEmpty());
    // After the unauthorized failure, no refresh follows.
    EXPECT_TRUE(account.refreshed.isEmpty());

    // Any other failure: logged, shown, and the sheet stays for another try.
    account.changeFailure = std::make_exception_ptr(norv::AccountApiError(u"Couldn't change the country (502)"_s));
    auto again = model(u"de"_s);
    testsupport::runTask(again->load());
    ASSERT_EQ(again->locationList().size(), 2) << again->errorText().toStdString();
    QSignalSpy closedAgain(again.get(), &LocationSheetModel::closeRequested);
    testsupport::runTask(again->choose(again->locationList().at(1)));
    EXPECT_EQ(closedAgain.count(), 0);
    // choosing() is emptied after the failure, so another choice can start.
    EXPECT_FALSE(again->choosing().has_value());
    EXPECT_EQ(norv::NoticeCenter::instance()->current(), u"Couldn't change the country (502)"_s);
    ASSERT_FALSE(norv::vpnLogBuffer().isEmpty());
    // The log entry is in Russian and names the key id.
    EXPECT_TRUE(norv::vpnLogBuffer().entries().last().message.contains(u"Смена страны ключа 77"_s));
}

TEST_F(LocationSheetModelTest, OneChangeAtATime)
{
    account.offered = {location(u"de"_s, u"Germany"_s, QString(), std::nullopt),
                       location(u"nl"_s, u"Netherlands"_s, QString(), std::nullopt),
                       location(u"fi"_s, u"Finland"_s, QString(), std::nullopt)};
    // The first change waits on the refresh; a second choice meanwhile is ignored.
    bool release = false;
    auto services = account.services();
    auto slowSheet = std::make_unique<LocationSheetModel>(
        accountKey(u"de"_s), u"s1"_s,
        LocationSheetModel::Services{services.locations, services.changeLocation,
                                     [&release](QString) -> QCoro::Task<void> {
                                         while (!release) {
                                             QTimer tick;
                                             tick.start(5);
                                             co_await tick;
                                         }
                                     },
                                     services.measure});
    testsupport::runTask(slowSheet->load());
    QSignalSpy closed(slowSheet.get(), &LocationSheetModel::closeRequested);
    slowSheet->chooseAt(1);
    // choosingKey names the location being changed, and while a change runs the fastest row is not
    // tappable.
    EXPECT_EQ(slowSheet->choosingKey(), u"nl"_s);
    EXPECT_FALSE(slowSheet->fastestRow().value(u"tappable"_s).toBool());
    // This second choice arrives while the first is still running and is ignored, so only one
    // change is recorded.
    slowSheet->chooseAt(2);
    release = true;
    // waitUntil runs the event loop until the first change closes the sheet.
    ASSERT_TRUE(testsupport::waitUntil([&] { return closed.count() == 1; }));
    EXPECT_EQ(account.changes.size(), 1);
}

} // namespace
