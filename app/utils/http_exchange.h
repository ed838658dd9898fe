#pragma once

#include <chrono>

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QNetworkRequest>

#include "exception.h"

class QNetworkAccessManager;

namespace norv {

// The exchange broke off before a complete response: refused, name not
// resolved, TLS failure, connection reset.
class TransportError : public Exception {
public:
    using Exception::Exception;
};

// No complete response within the time limit.
class TimeoutError : public TransportError {
public:
    explicit TimeoutError(std::chrono::milliseconds limit);
};

struct HttpResponse {
    int status = 0;
    QByteArray body;
};

// Sends one request and collects the whole response within `limit`. Transport
// failures and the time-out raise; every HTTP status is a response. Error texts
// keep only the scheme and host of the URLs they mention.
QCoro::Task<HttpResponse> sendHttp(QNetworkAccessManager& client, QByteArray verb, QNetworkRequest request,
                                   QByteArray body, std::chrono::milliseconds limit);

// The text of a transport failure that `reply` reports, URLs redacted.
QString transportErrorText(const QString& errorString);

} // namespace norv
