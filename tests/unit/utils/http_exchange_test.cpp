/*
 * Drives sendHttp against a loopback server whose answers are chosen by the leading part of the
 * path, covering statuses, time limits, body limits, a streaming sink, a proxy, transport failures
 * and logging. Each test sends through the one QNetworkAccessManager owned by the fixture and
 * waits on the returned task with runTask. Paths carry a SECRET marker, so every error text and
 * log line can be checked for leaks of the path or query.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QTcpServer>

#include "loopback_http_server.h"
#include "test_support.h"
#include "utils/http_exchange.h"

using namespace norv;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using testsupport::httpAnswer;
using testsupport::HttpRequest;
using testsupport::LoopbackHttpServer;
using testsupport::runTask;
using Answer = testsupport::HttpResponse;

namespace {

// Appended to request paths; the SECRET marks in both the path and the query let the checks catch
// a leak of either part.
const QString kSecretPath = u"/sub/SECRET-TOKEN?key=SECRET-KEY"_s;

// Answers by the first part of the path: a body at once, never, a byte at a
// time, or a long stream without a length.
Answer answerFor(const HttpRequest& request)
{
    // Any other path, such as /found, /exact or /announced, gets status 200 and the 5-byte body
    // "hello".
    Answer answer = httpAnswer(200, "hello");
    if (request.target.startsWith("/missing"))
        answer = httpAnswer(404, "not here");
    else if (request.target.startsWith("/silent"))
        answer.kind = Answer::Kind::silent;
    else if (request.target.startsWith("/trickle"))
        answer.kind = Answer::Kind::trickle;
    else if (request.target.startsWith("/stream"))
        answer.kind = Answer::Kind::stream;
    // Set on every answer; the 3 MiB stream matches the 3 * 1024 * 1024 bytes of 'A' that the sink
    // test expects to receive.
    answer.trickleEvery = 20ms;
    answer.streamBytes = 3 * 1024 * 1024;
    return answer;
}

class HttpExchangeTest : public ::testing::Test {
protected:
    norv::HttpResponse get(const QString& path, HttpOptions options)
    {
        // The 20 s passed to runTask caps the wait, so a limit that never fires fails the test
        // instead of hanging it.
        return runTask(sendHttp(client, "GET", QNetworkRequest(server.url(path)), {}, std::move(options)), 20s);
    }

    // The failure of a request, which must fail; its text never holds the path.
    template <typename Error>
    Error failureOf(const QString& path, HttpOptions options)
    {
        // Only the expected error type is caught; any other exception leaves this function and
        // fails the test by itself.
        try {
            get(path, std::move(options));
        } catch (const Error& error) {
            EXPECT_FALSE(error.message().contains(u"SECRET"_s)) << error.what();
            return error;
        }
        ADD_FAILURE() << path.toStdString() << " did not fail as expected";
        // Throwing keeps the caller from reading a made-up error when the request succeeded.
        throw std::runtime_error("no failure");
    }

    LoopbackHttpServer server{answerFor};
    QNetworkAccessManager client;
};

} // namespace

TEST_F(HttpExchangeTest, EveryStatusIsAnAnswer)
{
    const norv::HttpResponse found = get(u"/found"_s + kSecretPath, {});
    EXPECT_EQ(found.status, 200);
    EXPECT_EQ(found.body, "hello");
    // Header lookup ignores case, as "content-LENGTH" shows, and a missing header reads as a null
    // byte array.
    EXPECT_EQ(found.header("content-LENGTH"), "5");
    EXPECT_TRUE(found.header("x-absent").isNull());
    // A 404 comes back as a normal response with its body, not as a thrown error.
    const norv::HttpResponse missing = get(u"/missing"_s, {});
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "not here");
}

// The total limit ends an answer that keeps coming; the silence limit one
// that never comes, and bytes keep restarting it.
TEST_F(HttpExchangeTest, TimeLimits)
{
    // Each case names the limit expected to fire. With only a total, silent and trickling answers
    // both end at 400 ms. A 300 ms silence limit ends the silent answer long before its 10 s
    // total, while a byte every 20 ms keeps restarting it, so on the trickle the 800 ms total
    // fires first.
    const struct {
        const char* path;
        HttpLimits limits;
        std::chrono::milliseconds broken;
    } cases[] = {
        {"/silent", {.total = 400ms}, 400ms},
        {"/trickle", {.total = 400ms}, 400ms},
        {"/silent", {.total = 10s, .silence = 300ms}, 300ms},
        {"/trickle", {.total = 800ms, .silence = 300ms}, 800ms},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.path);
        QElapsedTimer clock;
        clock.start();
        const auto error = failureOf<TimeoutError>(QString::fromLatin1(testCase.path) + kSecretPath,
                                                   {.limits = testCase.limits});
        EXPECT_EQ(error.limit(), testCase.broken);
        // Staying under 5 s shows that the limit ended the request, not the 20 s wait in get.
        EXPECT_LT(clock.elapsed(), 5000);
    }
}

TEST_F(HttpExchangeTest, BodyLimit)
{
    // Refused by its stated length, or once the streamed bytes pass it.
    for (const QString& path : {u"/announced"_s, u"/stream"_s}) {
        // The announced length of 5 and the streamed 3 MiB both exceed the 4-byte limit; in both
        // cases packed() is false.
        const auto error = failureOf<BodyTooLargeError>(path + kSecretPath, {.limits{.bodyBytes = 4}});
        EXPECT_EQ(error.limit(), 4);
        EXPECT_FALSE(error.packed());
    }
    // A body of exactly 5 bytes passes a 5-byte limit, so only bodies longer than the limit are
    // refused.
    EXPECT_EQ(get(u"/exact"_s, {.limits{.bodyBytes = 5}}).body, "hello");
}

TEST_F(HttpExchangeTest, ASinkTakesTheBodyOfA200)
{
    QByteArray taken;
    QList<qint64> lengths;
    HttpOptions options;
    // Each chunk comes with a length, which is -1 here because the stream answer sends no length.
    options.sink = [&](const QByteArray& chunk, qint64 length) {
        taken += chunk;
        lengths.append(length);
    };
    const norv::HttpResponse streamed = get(u"/stream"_s, options);
    EXPECT_EQ(streamed.status, 200);
    // With a sink set, a 200 body goes only to the sink and the response body stays empty.
    EXPECT_TRUE(streamed.body.isEmpty());
    EXPECT_EQ(taken, QByteArray(3 * 1024 * 1024, 'A'));
    EXPECT_EQ(lengths.count(-1), lengths.size()); // no length was sent

    taken.clear();
    // A non-200 answer is not passed to the sink, and its body is left empty as well.
    const norv::HttpResponse missing = get(u"/missing"_s, options);
    EXPECT_EQ(missing.status, 404);
    EXPECT_TRUE(taken.isEmpty());
    EXPECT_TRUE(missing.body.isEmpty());

    // Its failure ends the exchange and reaches the caller as it was.
    int calls = 0;
    options.sink = [&](const QByteArray&, qint64) {
        ++calls;
        throw std::logic_error("disk full");
    };
    // The sink's own exception type comes out of sendHttp unchanged, and the single call shows
    // that no chunk was delivered after the throw.
    EXPECT_THROW(get(u"/stream"_s, options), std::logic_error);
    EXPECT_EQ(calls, 1);
}

// The proxy gets the whole URL; the manager keeps it for later requests.
TEST_F(HttpExchangeTest, GoesThroughTheProxyGiven)
{
    HttpOptions options;
    // The loopback server acts as the proxy, so it receives the absolute URL as the request
    // target.
    options.proxy = QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_s, server.url().port());
    const QNetworkRequest request(QUrl(u"http://far.example/generate_204"_s));
    EXPECT_EQ(runTask(sendHttp(client, "GET", request, {}, options)).status, 200);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().target, "http://far.example/generate_204");
    // The proxy from the options is set on the manager itself, where later requests will find it.
    EXPECT_EQ(client.proxy(), *options.proxy);
}

TEST_F(HttpExchangeTest, FailuresNeverShowThePath)
{
    QTcpServer closed;
    // Port 0 gets a free port, and closing the server leaves a port where a connect is refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QUrl url(u"http://127.0.0.1:%1"_s.arg(closed.serverPort()) + kSecretPath);
    closed.close();
    try {
        // Here a plain 5 s duration is passed where the other calls pass HttpOptions.
        runTask(sendHttp(client, "GET", QNetworkRequest(url), {}, 5s));
        ADD_FAILURE() << "a closed port answered";
    } catch (const TransportError& error) {
        EXPECT_FALSE(error.message().contains(u"SECRET"_s)) << error.what();
        EXPECT_FALSE(error.message().isEmpty());
    }
}

// One line a request, in the "norv.http" category, with the URL cut to its
// scheme and host.
TEST_F(HttpExchangeTest, LogsOneLinePerRequest)
{
    // Static so that a lambda with no captures can fill it, since only such a lambda converts to
    // QtMessageHandler.
    static QStringList lines;
    lines.clear();
    // Turns on debug output for norv.http; the handler then keeps only lines from that category.
    QLoggingCategory::setFilterRules(u"norv.http.debug=true"_s);
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext& context, const QString& message) {
            if (QLatin1StringView(context.category) == "norv.http"_L1)
                lines.append(message);
        });
    get(u"/found"_s + kSecretPath, {});
    get(u"/missing"_s + kSecretPath, {});
    try {
        get(u"/silent"_s + kSecretPath, {.limits{.total = 200ms}});
    } catch (const TimeoutError&) {
    }
    // The previous handler and the filter rules are restored so later tests see normal logging.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules({});

    ASSERT_EQ(lines.size(), 3) << lines.join(u'\n').toStdString();
    // Only scheme and host remain: the server's port, the path and the query are all cut.
    const QString host = u"GET http://127.0.0.1 "_s;
    EXPECT_TRUE(lines[0].startsWith(host + u"answered 200 with 5 bytes in "_s)) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(host + u"answered 404"_s)) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(host + u"failed after "_s)) << lines[2].toStdString();
    // The 200 ms total limit is reported as 0.2 s at the end of the failure line.
    EXPECT_TRUE(lines[2].endsWith(u"No response within 0.2 s"_s)) << lines[2].toStdString();
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains(u"SECRET"_s) || line.contains(u"/sub"_s)) << line.toStdString();
}
