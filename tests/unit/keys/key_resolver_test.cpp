/*
 * Tests KeyResolver::fetchSubscription against a loopback HTTP server. It covers the identity
 * headers sent, how the body is trimmed and decoded, the format word and log line produced, and
 * how each failure becomes an Exception whose message starts with "Connection error: ". Before
 * each test the fixture installs a key-value store in a temporary folder, because the device id
 * lives there, and it clears the log buffer so log checks see one test's entries only. fetch runs
 * the request to completion with runTask. failureOf requires the fetch to throw and checks that
 * nothing from the secret path appears in what() or in the message. The final tests call
 * describeSubscriptionBody and describeImportFailure directly.
 */
#include <gtest/gtest.h>

#include <QStringEncoder>
#include <QTcpServer>
#include <QTemporaryDir>

#include "features/keys/device_id.h"
#include "features/keys/key_resolver.h"
#include "l10n/l10n.h"
#include "loopback_http_server.h"
#include "storage/kv_store.h"
#include "test_support.h"
#include "utils/exception.h"
#include "utils/logger.h"

using namespace norv;
using namespace testsupport;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The path and query of a subscription URL are credentials.
const QString kSecretPath = u"/api/sub/SECRET-TOKEN?key=SECRET-KEY"_s;

class KeyResolverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A fresh store file per test means no device id carries over from another test.
        KvStore::setInstance(KvStore::open(dir.filePath(u"norv_store.json"_s), {}));
        vpnLogBuffer().clear();
    }
    // Dropping the store keeps the global instance from pointing into a temporary folder that is
    // about to be deleted.
    void TearDown() override { KvStore::setInstance(nullptr); }

    static ResolvedKey fetch(const QString& url, KeyResolver::Limits limits = {})
    {
        // Each fetch is given twenty seconds. Limits keeps its defaults of 15 seconds and 32 MiB
        // unless a test passes its own.
        return runTask(KeyResolver(limits).fetchSubscription(url), 20s);
    }

    // The failure's text form; fails the test when the fetch succeeds.
    static QString failureOf(const QString& url, KeyResolver::Limits limits = {})
    {
        try {
            fetch(url, limits);
        } catch (const Exception& error) {
            const QString text = QString::fromUtf8(error.what());
            // what() is the message behind an "Exception: " prefix, and neither may contain
            // SECRET.
            EXPECT_EQ(text, u"Exception: "_s + error.message());
            EXPECT_TRUE(error.message().startsWith(u"Connection error: "_s)) << text.toStdString();
            EXPECT_FALSE(text.contains(u"SECRET"_s)) << text.toStdString();
            return text;
        }
        // A successful fetch is a failure here; returning an empty text also makes the caller's
        // comparison fail.
        ADD_FAILURE() << "the fetch of " << url.toStdString() << " succeeded";
        return {};
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(KeyResolverTest, SendsTheIdentityHeadersInOrder)
{
    LoopbackHttpServer server([](const HttpRequest&) { return httpAnswer(200, "vless://id@h.example:443#a"); });
    fetch(server.url(kSecretPath).toString());

    ASSERT_EQ(server.requests().size(), 1);
    const HttpRequest& request = server.requests().first();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, kSecretPath.toUtf8());
    // The device id is read back from the store under DeviceId::kStoreKey and must be 16
    // characters long.
    const QString hwid = KvStore::instance().getString(QString::fromLatin1(DeviceId::kStoreKey)).value_or(QString());
    EXPECT_EQ(hwid.size(), 16);
    // These are the expected identity headers in the order they are sent: user agent with version
    // and platform, device id, OS name and OS version.
    const HeaderList ours{
        {"User-Agent", "NorvVPN/1.5.1 (linux)"},
        {"x-hwid", hwid.toUtf8()},
        {"x-device-os", "Linux"},
        {"x-ver-os", DeviceId::osVersion().toUtf8()},
    };
    HeaderList sent;
    // Only User-Agent in any case and names starting with lower-case "x-" are kept, so headers Qt
    // adds itself do not take part. Comparing the lists also checks the order.
    for (const auto& header : request.headers)
        if (header.first.compare("user-agent", Qt::CaseInsensitive) == 0 || header.first.startsWith("x-"))
            sent.append(header);
    EXPECT_EQ(sent, ours);
}

TEST_F(KeyResolverTest, ReturnsTheTrimmedBodyWithMetaAndFormat)
{
    LoopbackHttpServer server([](const HttpRequest&) {
        // The body has blank lines and spaces around two links, and the headers give a character
        // set, a title and a routing value.
        return httpAnswer(200, " \r\n vless://id@h.example:443#a\nvless://id@g.example:443#b \n\n",
                          {{"Content-Type", "text/plain; charset=utf-8"},
                           {"Profile-Title", "My VPN"},
                           {"routing", "{\"Name\":\"r\"}"}});
    });
    const ResolvedKey resolved = fetch(server.url(u"/s"_s).toString());
    // Leading and trailing white space is removed, while the line feed between the links is kept.
    EXPECT_EQ(resolved.body, u"vless://id@h.example:443#a\nvless://id@g.example:443#b"_s);
    EXPECT_EQ(resolved.format, u"список ссылок"_s);
    EXPECT_EQ(resolved.meta.title, u"My VPN"_s);
    EXPECT_EQ(resolved.meta.routing, u"{\"Name\":\"r\"}"_s);
    // A successful fetch writes exactly one log line.
    ASSERT_EQ(vpnLogBuffer().size(), 1);
    // The byte count logged is that of the trimmed body: two 26-character links plus the line feed
    // between them make 53, against 60 bytes as sent.
    EXPECT_EQ(vpnLogBuffer().entries().last().message,
              u"ℹ Подписка получена: 53 байт, content-type=text/plain; charset=utf-8, формат=список ссылок, "
              u"заголовок=My VPN, routing=есть"_s);
}

TEST_F(KeyResolverTest, LogsDashesForMissingHeaders)
{
    // The body is short and made only of Base64 characters, so it is classed as base64. No
    // Content-Type, title or routing header is sent.
    LoopbackHttpServer server([](const HttpRequest&) { return httpAnswer(200, "PGh0bWw+"); });
    const ResolvedKey resolved = fetch(server.url(u"/s"_s).toString());
    EXPECT_EQ(resolved.format, u"base64"_s);
    // Missing headers are logged as an en dash, absent routing as the word for "no", and the size
    // as the body's 8 bytes.
    EXPECT_EQ(vpnLogBuffer().entries().last().message,
              u"ℹ Подписка получена: 8 байт, content-type=–, формат=base64, заголовок=–, routing=нет"_s);
}

TEST_F(KeyResolverTest, DecodesTheBodyByItsCharacterSet)
{
    // The word is encoded in a single-byte Cyrillic character set, so reading it as UTF-8 would
    // not give it back.
    const QByteArray cyrillic = QStringEncoder("windows-1251")(u"Привет"_s);
    LoopbackHttpServer server([&](const HttpRequest& request) {
        // The charset parameter is quoted here and must still be recognised.
        if (request.target == "/named")
            return httpAnswer(200, cyrillic, {{"Content-Type", "text/plain; charset=\"windows-1251\""}});
        // No character set: UTF-8, with an invalid byte replaced.
        return httpAnswer(200, "ok \xff " + u"да"_s.toUtf8());
    });
    EXPECT_EQ(fetch(server.url(u"/named"_s).toString()).body, u"Привет"_s);
    // The invalid byte becomes U+FFFD, and the valid UTF-8 around it is kept.
    EXPECT_EQ(fetch(server.url(u"/plain"_s).toString()).body, u"ok \ufffd да"_s);
}

TEST_F(KeyResolverTest, ServerFailuresAreWrapped)
{
    LoopbackHttpServer server([](const HttpRequest& request) {
        if (request.target.startsWith("/missing"))
            return httpAnswer(404, "not here");
        // A 500 fails on its status even though its body holds a valid link.
        if (request.target.startsWith("/error"))
            return httpAnswer(500, "vless://id@h.example:443");
        // A successful body made only of white space counts as an empty config.
        return httpAnswer(200, " \n\t \r\n");
    });
    EXPECT_EQ(failureOf(server.url(u"/missing"_s + kSecretPath).toString()),
              u"Exception: Connection error: Failed to load config: HTTP 404"_s);
    EXPECT_EQ(failureOf(server.url(u"/error"_s + kSecretPath).toString()),
              u"Exception: Connection error: Failed to load config: HTTP 500"_s);
    EXPECT_EQ(failureOf(server.url(u"/blank"_s + kSecretPath).toString()),
              u"Exception: Connection error: Received empty config from server"_s);
    // Failed fetches write no "received" log line.
    EXPECT_TRUE(vpnLogBuffer().isEmpty());
}

TEST_F(KeyResolverTest, TheTimeLimitCoversTheWholeRequest)
{
    LoopbackHttpServer server([](const HttpRequest& request) {
        HttpResponse response;
        // The silent and trickle kinds are both held to one 300 ms total, the trickle sending
        // every 20 ms, so ongoing traffic cannot stretch the request past the limit.
        response.kind = request.target.startsWith("/silent") ? HttpResponse::Kind::silent : HttpResponse::Kind::trickle;
        response.trickleEvery = 20ms;
        return response;
    });
    const KeyResolver::Limits limits{.time = 300ms};
    for (const QString& path : {u"/silent"_s, u"/trickle"_s}) {
        QElapsedTimer clock;
        clock.start();
        // The limit is printed in seconds, so 300 ms shows as 0.3.
        EXPECT_EQ(failureOf(server.url(path + kSecretPath).toString(), limits),
                  u"Exception: Connection error: No complete response within 0.3 seconds"_s);
        // Five seconds leaves room for slow machines while still catching a fetch that waits on
        // the server.
        EXPECT_LT(clock.elapsed(), 5000) << path.toStdString();
    }
    EXPECT_EQ(KeyResolver::Limits{}.time, 15s);
}

TEST_F(KeyResolverTest, RefusesBodiesOverTheCap)
{
    LoopbackHttpServer server([](const HttpRequest& request) {
        if (request.target.startsWith("/announced"))
            return httpAnswer(200, QByteArray(70 * 1024, 'A'));
        HttpResponse response;
        response.kind = HttpResponse::Kind::stream;
        response.streamBytes = 33 * 1024 * 1024;
        return response;
    });
    // A cap given per call is named in bytes (65536); the default cap is named in MiB.
    EXPECT_EQ(failureOf(server.url(u"/announced"_s + kSecretPath).toString(), {.bodyBytes = 64 * 1024}),
              u"Exception: Connection error: The subscription is larger than 65536 bytes"_s);
    // No length given: the default cap stops the download once it is passed.
    EXPECT_EQ(failureOf(server.url(u"/streamed"_s + kSecretPath).toString()),
              u"Exception: Connection error: The subscription is larger than 32 MiB"_s);
    EXPECT_EQ(KeyResolver::Limits{}.bodyBytes, 32 * 1024 * 1024);
}

// Qt refuses headers past its limits and would then wait for the connection
// to close; the fetch says so as soon as the answer is there, in the
// interface's language.
TEST_F(KeyResolverTest, HeadersPastTheLimitsAreSaidAtOnce)
{
    // Two hundred extra fields go well past the field count that the last part of this test shows
    // still reads.
    HeaderList manyFields;
    for (int i = 0; i < 200; ++i)
        manyFields.append({"X-Field-" + QByteArray::number(i), "v"});
    const struct {
        const char* name;
        HeaderList headers;
    } cases[] = {
        {"many fields", manyFields},
        {"one huge field", {{"X-Huge", QByteArray(150 * 1024, 'a')}}},
    };
    const QString english = u"Exception: Connection error: The server's response headers are too large or malformed"_s;
    const QString russian = u"Exception: Connection error: Заголовки ответа сервера слишком велики или повреждены"_s;
    for (const auto& testCase : cases) {
        // Each oversized case is tried with both held and complete server kinds and in both
        // languages. An 8 s limit bounds each try.
        for (const auto kind : {HttpResponse::Kind::held, HttpResponse::Kind::complete}) {
            SCOPED_TRACE(testCase.name);
            LoopbackHttpServer server([&](const HttpRequest&) {
                HttpResponse response = httpAnswer(200, "vless://id@h.example:443#a", testCase.headers);
                response.kind = kind;
                return response;
            });
            for (const auto& [language, expected] :
                 {std::pair{AppLanguage::en, english}, std::pair{AppLanguage::ru, russian}}) {
                // The header message follows the interface language set here, while the
                // "Connection error" prefix stays English.
                L10n::instance().setLanguage(language);
                EXPECT_EQ(failureOf(server.url(kSecretPath).toString(), {.time = 8s}), expected);
            }
        }
    }
    // Right at Qt's limit of fields the response still reads.
    manyFields.resize(98); // with Content-Length and Connection
    // With Content-Length and Connection the response carries 100 fields, and it must read
    // normally.
    LoopbackHttpServer server(
        [&](const HttpRequest&) { return httpAnswer(200, "vless://id@h.example:443#a", manyFields); });
    EXPECT_EQ(fetch(server.url(u"/s"_s).toString()).body, u"vless://id@h.example:443#a"_s);
}

// A body that passes the cap only once unpacked is said to be that, not
// "empty"; a body that cannot be unpacked is a failure.
TEST_F(KeyResolverTest, PackedBodiesAreMeasuredUnpacked)
{
    // Forty MiB of one byte packs to a small stream. mid(4) drops the four-byte length that
    // qCompress puts in front, leaving the bare stream that Content-Encoding deflate carries.
    const QByteArray bomb = qCompress(QByteArray(40 * 1024 * 1024, 'A'), 9).mid(4); // a zlib stream
    LoopbackHttpServer server([bomb](const HttpRequest& request) {
        if (request.target.startsWith("/bomb"))
            return httpAnswer(200, bomb, {{"Content-Encoding", "deflate"}});
        if (request.target.startsWith("/broken"))
            return httpAnswer(200, "not packed at all", {{"Content-Encoding", "deflate"}});
        return httpAnswer(200, qCompress("vless://u@h.example:443#Packed").mid(4), {{"Content-Encoding", "deflate"}});
    });
    // Unpacked, the body passes the 32 MiB default cap, so the failure names unpacking rather than
    // the size sent or an empty body.
    EXPECT_EQ(failureOf(server.url(u"/bomb"_s + kSecretPath).toString()),
              u"Exception: Connection error: The subscription is too large once unpacked"_s);
    const QString broken = failureOf(server.url(u"/broken"_s + kSecretPath).toString());
    // Only the start is compared, since details from the decompressor may follow.
    EXPECT_TRUE(broken.startsWith(u"Exception: Connection error: Decompression failed"_s)) << broken.toStdString();
    // A small packed body unpacks back to the link.
    EXPECT_EQ(fetch(server.url(u"/small"_s + kSecretPath).toString(), {}).body, u"vless://u@h.example:443#Packed"_s);
}

TEST_F(KeyResolverTest, NetworkAndUrlFailuresNeverShowThePath)
{
    // Listening on port 0 takes a free port; closing it at once leaves a local port with nothing
    // listening.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    const QString refused = failureOf(u"http://127.0.0.1:%1"_s.arg(port) + kSecretPath);
    // The system's error text varies, so only the prefix is checked; failureOf still requires
    // SECRET to be absent.
    EXPECT_TRUE(refused.startsWith(u"Exception: Connection error: "_s)) << refused.toStdString();

    // Unparseable text, file and ftp schemes, https with no host, and a port above 65535 all give
    // one fixed message.
    for (const QString& url : {u"not a url"_s, u"file:///etc/SECRET"_s, u"ftp://h.example/SECRET"_s,
                               u"https://"_s + kSecretPath, u"https://h.example:99999/SECRET"_s})
        EXPECT_EQ(failureOf(url), u"Exception: Connection error: Invalid subscription URL"_s) << url.toStdString();

    // A redirect to a scheme that is not followed ends as the redirect's status.
    LoopbackHttpServer redirecting([](const HttpRequest&) {
        // The Location is an ftp URL with secrets in it; the error gives only the 302 status.
        return httpAnswer(302, {}, {{"Location", "ftp://files.example/SECRET-FILE?SECRET=1"}});
    });
    EXPECT_EQ(failureOf(redirecting.url(kSecretPath).toString()),
              u"Exception: Connection error: Failed to load config: HTTP 302"_s);
}

TEST_F(KeyResolverTest, NeedsTheStoreForTheDeviceIdentity)
{
    LoopbackHttpServer server([](const HttpRequest&) { return httpAnswer(200, "vless://id@h.example:443"); });
    // Without a store there is no device id, so the fetch fails before the server sees any
    // request.
    KvStore::setInstance(nullptr);
    EXPECT_EQ(failureOf(server.url(kSecretPath).toString()),
              u"Exception: Connection error: KvStore.init() не вызван"_s);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(DescribeSubscriptionBody, FormatWords)
{
    // Blank text, no-break space included, is empty. A URL anywhere in the body makes it a list of
    // links, even inside JSON. Otherwise a leading {, [ or <, after a byte-order mark and spaces,
    // gives JSON or HTML. A lower-case "key:" start gives YAML, while "Proxies:" does not. Text
    // made only of Base64 characters, line breaks allowed, gives base64.
    const std::pair<QString, QString> cases[] = {
        {u""_s, u"пусто"_s},
        {u" \n\t\u00a0"_s, u"пусто"_s},
        {u"\ufeff\u00a0{\"a\": 1}"_s, u"JSON"_s}, // byte-order mark and no-break space lead
        {u"   {\"outbounds\": []}"_s, u"JSON"_s},
        {u"[1, 2]"_s, u"JSON"_s},
        {u"{\"link\": \"vless://x@h:1\"}"_s, u"список ссылок"_s},
        {u"hello https://example.com"_s, u"список ссылок"_s},
        {u"\n<!DOCTYPE html><html>"_s, u"HTML"_s},
        {u"proxies:\n  - name: a"_s, u"YAML"_s},
        {u"port: 7890"_s, u"YAML"_s},
        {u"dmxlc3M6Ly9h\nQGI6MQ==\r\n"_s, u"base64"_s},
        {u"abc-_+/="_s, u"base64"_s},
        {u"Proxies: x"_s, u"неизвестный формат"_s},
        {u"просто текст"_s, u"неизвестный формат"_s},
        {u"abc!"_s, u"неизвестный формат"_s},
    };
    for (const auto& [body, word] : cases)
        EXPECT_EQ(describeSubscriptionBody(body), word) << body.toStdString();
}

TEST_F(KeyResolverTest, ImportFailureInBothLanguages)
{
    struct Case {
        QString format;
        QString english;
        QString russian;
    };
    // Builds the expected unreadable-format text. In English the format word is translated
    // ("empty", "unknown format"); in Russian it appears as stored.
    const auto unreadableEn = [](const QString& format) {
        return u"The server returned the subscription as "_s + format
               + u" – the app can't read this format. See Settings → Logs for details."_s;
    };
    const auto unreadableRu = [](const QString& format) {
        return u"Сервер вернул подписку как "_s + format
               + u" – такой формат приложение не читает. Подробности в «Настройки → Логи»."_s;
    };
    const QString noServersEn = u"The subscription has no supported servers."_s;
    const QString noServersRu = u"В подписке нет ни одного поддерживаемого сервера."_s;
    // For a list of links or base64 the format was read but held no supported server. Every other
    // format is reported as unreadable.
    const Case cases[] = {
        {u"список ссылок"_s, noServersEn, noServersRu},
        {u"base64"_s, noServersEn, noServersRu},
        {u"пусто"_s, unreadableEn(u"empty"_s), unreadableRu(u"пусто"_s)},
        {u"неизвестный формат"_s, unreadableEn(u"unknown format"_s), unreadableRu(u"неизвестный формат"_s)},
        {u"JSON"_s, unreadableEn(u"JSON"_s), unreadableRu(u"JSON"_s)},
        {u"HTML"_s, unreadableEn(u"HTML"_s), unreadableRu(u"HTML"_s)},
        {u"YAML"_s, unreadableEn(u"YAML"_s), unreadableRu(u"YAML"_s)},
    };
    for (const auto& c : cases) {
        // describeImportFailure is driven by the format; the body text is the same in every row.
        const ResolvedKey resolved{u"body"_s, {}, c.format};
        L10n::instance().setLanguage(AppLanguage::en);
        EXPECT_EQ(describeImportFailure(resolved), c.english);
        L10n::instance().setLanguage(AppLanguage::ru);
        EXPECT_EQ(describeImportFailure(resolved), c.russian);
    }
}
