#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QNetworkProxy>
#include <QNetworkRequest>

#include "exception.h"

class QNetworkAccessManager;

namespace norv {

// The exchange broke off before a complete response: refused, name not
// resolved, TLS failure, connection reset, a body that could not be read.
class TransportError : public Exception {
public:
    using Exception::Exception;
};

// No complete response within the time limit, or the server went quiet for
// longer than it may.
class TimeoutError : public TransportError {
public:
    explicit TimeoutError(std::chrono::milliseconds limit);
    std::chrono::milliseconds limit() const { return m_limit; }

private:
    std::chrono::milliseconds m_limit;
};

// The server's headers were more than Qt reads (too many, too large) or did
// not parse.
class HeadersRefusedError : public TransportError {
public:
    HeadersRefusedError();
};

// The body passed its size limit, counted unpacked.
class BodyTooLargeError : public TransportError {
public:
    BodyTooLargeError(qint64 limit, bool packed);
    qint64 limit() const { return m_limit; }
    // Sent packed and announced within the limit: it grew past it unpacking.
    bool packed() const { return m_packed; }

private:
    qint64 m_limit;
    bool m_packed;
};

struct HttpLimits {
    // The whole exchange, from sending to the last byte; none when negative.
    std::chrono::milliseconds total{-1};
    // The longest the server may stay quiet before and between its bytes;
    // none when negative.
    std::chrono::milliseconds silence{-1};
    // The body's size once unpacked; none when negative.
    qint64 bodyBytes = -1;
};

struct HttpOptions {
    HttpLimits limits;
    // Takes the body of a 200 answer piece by piece instead of the response
    // (a download straight to a file), with the length the answer announced
    // (-1 without one); other answers' bodies are dropped. A throw stops the
    // exchange and reaches the caller.
    std::function<void(const QByteArray& chunk, qint64 length)> sink{};
    // Qt keeps the proxy per manager: the manager takes it for this request
    // and those after it.
    std::optional<QNetworkProxy> proxy{};
};

struct HttpResponse {
    int status = 0;
    QList<std::pair<QByteArray, QByteArray>> headers; // as sent
    QByteArray body;                                  // empty where a sink took it

    // The first value of the header `name`, any case; null when absent.
    QByteArray header(const QByteArray& name) const;
};

// Sends one request and collects the whole response within the limits.
// Transport failures and broken limits raise; every HTTP status is a
// response. Error texts keep only the scheme and host of the URLs they
// mention; the "norv.http" category gets one line per request, naming the
// URL by its scheme and host.
QCoro::Task<HttpResponse> sendHttp(QNetworkAccessManager& client, QByteArray verb, QNetworkRequest request,
                                   QByteArray body, HttpOptions options);
QCoro::Task<HttpResponse> sendHttp(QNetworkAccessManager& client, QByteArray verb, QNetworkRequest request,
                                   QByteArray body, std::chrono::milliseconds limit);

} // namespace norv
