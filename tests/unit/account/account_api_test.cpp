/*
 * Checks the account service client against a scripted loopback server. Each test sets the
 * fixture's `reply`, runs one AccountApi call to completion with runTask, and then inspects the
 * parsed result, the thrown error or the request the server recorded. The cases pin down how
 * leniently key and location JSON is read, and which bodies yield empty lists rather than a
 * JsonReadError. They also check that a 401 raises AccountUnauthorized before the body is looked
 * at, that failure messages are localised and carry the HTTP status, and that a server which never
 * answers ends in a TimeoutError.
 */
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "features/account/account_api.h"
#include "l10n/l10n.h"
#include "scripted_http_server.h"
#include "storage/kv_store.h"
#include "test_support.h"
#include "utils/http_exchange.h"
#include "utils/json/json_members.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using norv::AccountApi;
using norv::AccountApiError;
using norv::AccountKey;
using norv::AccountUnauthorized;
using norv::AppLanguage;
using norv::L10n;
using testsupport::runTask;
using testsupport::ScriptedHttpServer;
using Reply = ScriptedHttpServer::Reply;

namespace {

// The account service on loopback: every request gets `reply`.
class AccountApiTest : public ::testing::Test {
protected:
    // Each test gets a fresh key-value store in its own temporary directory and English messages.
    // The handler captures `this`, so setting `reply` later in a test changes what the next
    // request receives.
    void SetUp() override
    {
        norv::KvStore::setInstance(norv::KvStore::open(dir.path() + u"/norv_store.json"_s, {}));
        L10n::instance().setLanguage(AppLanguage::en);
        server.setHandler([this](const ScriptedHttpServer::Request&) { return reply; });
    }
    // Clears the global store instance while the temporary directory still exists, since `dir` is
    // destroyed only after TearDown.
    void TearDown() override { norv::KvStore::setInstance(nullptr); }

    // Serves `body` with status 200 and returns what keys() made of it. Any exception from the
    // call passes straight through to the test.
    QList<AccountKey> keysFrom(const QByteArray& body)
    {
        reply = Reply::json(200, body);
        return runTask(api.keys(u"tok"_s));
    }

    // The message of the AccountApiError that `task` raises.
    template <typename T>
    std::string failure(QCoro::Task<T> task)
    {
        try {
            runTask(std::move(task));
        } catch (const AccountApiError& e) {
            // what() and message() must carry the same text, so code that only sees std::exception
            // reports the same message.
            EXPECT_STREQ(e.what(), e.message().toStdString().c_str());
            return e.message().toStdString();
        }
        // Reached only when the task completed without throwing. Other exception types propagate
        // out of this helper and fail the test on their own.
        ADD_FAILURE() << "no AccountApiError";
        return {};
    }

    QTemporaryDir dir;
    ScriptedHttpServer server;
    // The base ends in /api, so requests arrive at targets such as /api/app/keys. The two-second
    // timeout covers every call made through this client.
    AccountApi api{server.base() + u"/api"_s, 2s};
    Reply reply;
};

} // namespace

TEST_F(AccountApiTest, ReadsKeysLeniently)
{
    // First item: id 12.9 comes back as 12, " Home " is trimmed to "Home", and a null usedMB is
    // accepted. Second item: a blank name becomes no name, and "true", 1 and "yes" are not
    // booleans, so they all read as false. An unparseable expiry reads as none, and a null
    // location reads as empty.
    const QList<AccountKey> keys = keysFrom(R"({"items":[
        {"id":12.9,"subscriptionUrl":"https://sub.test/a","location":"Frankfurt","name":"  Home ","active":true,
         "country":"DE","expiryAt":"2026-06-01T10:00:00Z","isAd":true,"locationKey":"de",
         "canChangeLocation":true,"totalGB":100,"usedMB":null},
        {"id":7,"subscriptionUrl":"https://sub.test/b","name":"   ","active":"true","expiryAt":"soon",
         "isAd":1,"canChangeLocation":"yes","location":null}
    ]})");
    ASSERT_EQ(keys.size(), 2);
    const AccountKey& first = keys[0];
    EXPECT_EQ(first.id, 12);
    EXPECT_EQ(first.subscriptionUrl, u"https://sub.test/a"_s);
    EXPECT_EQ(first.location, u"Frankfurt"_s);
    EXPECT_EQ(first.name, u"Home"_s);
    EXPECT_TRUE(first.active);
    EXPECT_EQ(first.country, u"DE"_s);
    ASSERT_TRUE(first.expiryAt.has_value());
    EXPECT_EQ(first.expiryAt->toUTC(), QDateTime(QDate(2026, 6, 1), QTime(10, 0), Qt::UTC));
    // The expiry is read as a UTC instant but held in local time, so it matches only after
    // toUTC().
    EXPECT_EQ(first.expiryAt->timeSpec(), Qt::LocalTime);
    EXPECT_TRUE(first.isAd);
    EXPECT_EQ(first.locationKey, u"de"_s);
    EXPECT_TRUE(first.canChangeLocation);

    const AccountKey& second = keys[1];
    EXPECT_EQ(second.id, 7);
    EXPECT_FALSE(second.name.has_value());
    EXPECT_FALSE(second.active);
    EXPECT_FALSE(second.expiryAt.has_value());
    EXPECT_FALSE(second.isAd);
    EXPECT_FALSE(second.canChangeLocation);
    EXPECT_EQ(second.location, u""_s);
    EXPECT_EQ(second.country, u""_s);

    // The last recorded request is a GET with a bearer token. Having no body, it sends no
    // content-type header.
    const auto& request = server.requests().back();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/api/app/keys");
    EXPECT_EQ(request.headers.value("authorization"), "Bearer tok");
    EXPECT_FALSE(request.headers.contains("content-type"));
}

TEST_F(AccountApiTest, BodiesWithoutItemsGiveEmptyLists)
{
    // A null or missing items field, a top-level array, text that is not JSON, an empty body and a
    // body that is not valid UTF-8 all yield an empty list rather than an error.
    for (const QByteArray& body :
         {QByteArray(R"({"items":null})"), QByteArray("{}"), QByteArray("[1,2]"), QByteArray("not json"),
          QByteArray(""), QByteArray("{\"items\":[{\"id\":1,\"subscriptionUrl\":\"caf\xe9\"}]}")}) {
        SCOPED_TRACE(body.toStdString());
        EXPECT_TRUE(keysFrom(body).isEmpty());
    }
}

TEST_F(AccountApiTest, OneBadKeyFailsTheWholeList)
{
    // Once the body is an object with items, each entry must be an object with a numeric id and a
    // subscriptionUrl, and typed optional fields must match their type. An items object, a number
    // entry, a string id, a numeric location or a string totalGB each throw, even next to valid
    // entries.
    for (const char* body : {
             R"({"items":{"id":1}})",
             R"({"items":[1]})",
             R"({"items":[{"subscriptionUrl":"u"}]})",
             R"({"items":[{"id":"1","subscriptionUrl":"u"}]})",
             R"({"items":[{"id":1}]})",
             R"({"items":[{"id":1,"subscriptionUrl":"u"},{"id":2,"subscriptionUrl":"v","location":5}]})",
             R"({"items":[{"id":1,"subscriptionUrl":"u","totalGB":"100"}]})",
         }) {
        SCOPED_TRACE(body);
        EXPECT_THROW(keysFrom(body), norv::JsonReadError);
    }
}

TEST_F(AccountApiTest, ReadsLocations)
{
    // Locations follow the same lenient rules: " host " is trimmed, an empty pingHost is no value,
    // a missing label is empty, and the string "true" does not count as switchable.
    reply = Reply::json(200, R"({"items":[
        {"key":"de","label":"Germany","country":"DE","pingHost":" host ","switchable":true},
        {"key":"nl","pingHost":"","switchable":"true"}]})");
    const auto locations = runTask(api.locations(u"tok"_s));
    ASSERT_EQ(locations.size(), 2);
    EXPECT_EQ(locations[0].key, u"de"_s);
    EXPECT_EQ(locations[0].label, u"Germany"_s);
    EXPECT_EQ(locations[0].pingHost, u"host"_s);
    EXPECT_TRUE(locations[0].switchable);
    EXPECT_EQ(locations[1].label, u""_s);
    EXPECT_FALSE(locations[1].pingHost.has_value());
    EXPECT_FALSE(locations[1].switchable);
    EXPECT_EQ(server.requests().back().target, "/api/app/locations");

    // Only the key is required, and an entry without it fails the whole call.
    reply = Reply::json(200, R"({"items":[{"label":"no key"}]})");
    EXPECT_THROW(runTask(api.locations(u"tok"_s)), norv::JsonReadError);
}

TEST_F(AccountApiTest, FailedRequestsSayWhatAndTheStatus)
{
    struct Case {
        AppLanguage language;
        int status;
        const char* keys;
        const char* locations;
        const char* ticket;
    };
    // Every failed call names its operation in the current language and ends with the HTTP status
    // in parentheses. The body is valid for all three calls, so only the status decides.
    for (const Case& c : {
             Case{AppLanguage::en, 500, "Couldn't load keys (500)", "Couldn't load locations (500)",
                  "Couldn't get the account link (500)"},
             Case{AppLanguage::ru, 404, "Ключи не загрузились (404)", "Локации не загрузились (404)",
                  "Ссылка в кабинет не получена (404)"},
         }) {
        // The language changes after the client was built, so messages must be composed when the
        // failure happens.
        L10n::instance().setLanguage(c.language);
        reply = Reply::json(c.status, R"({"items":[],"url":"https://console.test/t"})");
        EXPECT_EQ(failure(api.keys(u"tok"_s)), c.keys);
        EXPECT_EQ(failure(api.locations(u"tok"_s)), c.locations);
        EXPECT_EQ(failure(api.webTicket(u"tok"_s, u"/keys"_s)), c.ticket);
    }
}

TEST_F(AccountApiTest, UnauthorizedComesBeforeTheBody)
{
    // A 401 raises AccountUnauthorized from all four calls, whether the body would fail to parse
    // or is not text at all. The status is therefore checked before any parsing.
    for (const QByteArray& body :
         {QByteArray(R"({"items":[{"id":"bad"}],"url":"x","message":"m"})"), QByteArray("\xff\xfe")}) {
        reply = Reply::json(401, body);
        EXPECT_THROW(runTask(api.keys(u"tok"_s)), AccountUnauthorized);
        EXPECT_THROW(runTask(api.locations(u"tok"_s)), AccountUnauthorized);
        EXPECT_THROW(runTask(api.changeLocation(u"tok"_s, 1, u"de"_s)), AccountUnauthorized);
        EXPECT_THROW(runTask(api.webTicket(u"tok"_s, u"/keys"_s)), AccountUnauthorized);
    }
}

TEST_F(AccountApiTest, ChangesTheLocationAndReportsTheServicesMessage)
{
    // An empty 200 body is enough for changeLocation to succeed.
    reply = Reply::json(200, "");
    runTask(api.changeLocation(u"tok"_s, 42, u"de"_s));
    const auto& request = server.requests().back();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/api/app/keys/42/location");
    EXPECT_EQ(request.headers.value("content-type"), "application/json");
    EXPECT_EQ(request.headers.value("authorization"), "Bearer tok");
    // The key id travels in the path and the location in a JSON body.
    EXPECT_EQ(request.body, R"({"location":"de"})");

    // On failure, the service's message field becomes the text. A string is used as is, even when
    // empty, and an array is joined with newlines, with non-string elements written back as
    // compact JSON. A number, an empty array, null or a non-JSON body falls back to the localised
    // message with the status.
    const std::vector<std::pair<QByteArray, std::string>> cases{
        {R"({"message":["Key is locked","Try later"]})", "Key is locked\nTry later"},
        {R"({"message":""})", ""},
        {R"({"message":"Нет мест"})", "Нет мест"},
        {R"({"message":5})", "Couldn't change the country (403)"},
        {R"({"message":[]})", "Couldn't change the country (403)"},
        {R"({"message":null})", "Couldn't change the country (403)"},
        {"<html>", "Couldn't change the country (403)"},
        {R"({"message":["Locked",{"until":"May"}]})", "Locked\n{\"until\":\"May\"}"},
        // Written back as text, a value this deep would overflow the stack.
        {"{\"message\":[" + QByteArray(200000, '[') + QByteArray(200000, ']') + "]}",
         "Couldn't change the country (403)"},
    };
    for (const auto& [body, message] : cases) {
        SCOPED_TRACE(body.toStdString());
        reply = Reply::json(403, body);
        // The same 403 status is used throughout, so only the body changes the outcome.
        EXPECT_EQ(failure(api.changeLocation(u"tok"_s, 42, u"de"_s)), message);
    }
}

TEST_F(AccountApiTest, WebTicketNeedsATextUrl)
{
    reply = Reply::json(200, R"({"url":"https://console.test/t/abc"})");
    EXPECT_EQ(runTask(api.webTicket(u"tok"_s, u"/keys?renew=42"_s)), u"https://console.test/t/abc"_s);
    EXPECT_EQ(server.requests().back().target, "/api/app/web-ticket");
    // The requested path is sent unchanged in the body, query included.
    EXPECT_EQ(server.requests().back().body, R"({"path":"/keys?renew=42"})");

    // A 200 whose url is not a string still fails, and the message reports status 200.
    reply = Reply::json(200, R"({"url":5})");
    EXPECT_EQ(failure(api.webTicket(u"tok"_s, u"/keys"_s)), "Couldn't get the account link (200)");
}

TEST_F(AccountApiTest, ASilentServiceTimesOut)
{
    // A separate client with a short timeout, so the test does not wait the shared client's two
    // seconds.
    AccountApi impatient(server.base() + u"/api"_s, 200ms);
    // The server accepts the request but never answers, so only the client's timeout can end the
    // call.
    reply.hang = true;
    EXPECT_THROW(runTask(impatient.keys(u"tok"_s)), norv::TimeoutError);
}
