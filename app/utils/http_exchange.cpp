#include "http_exchange.h"

#include <QPointer>
#include <QScopeGuard>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QCoro/QCoroNetworkReply>

#include "url_redaction.h"

using namespace Qt::StringLiterals;

namespace norv {

TimeoutError::TimeoutError(std::chrono::milliseconds limit)
    : TransportError(u"No response within %1 s"_s.arg(double(limit.count()) / 1000.0))
{
}

QString transportErrorText(const QString& errorString)
{
    return redactUrls(errorString);
}

QCoro::Task<HttpResponse> sendHttp(QNetworkAccessManager& client, QByteArray verb, QNetworkRequest request,
                                   QByteArray body, std::chrono::milliseconds limit)
{
    // The manager deletes its replies when it goes first; hence the guarded pointer.
    const QPointer<QNetworkReply> reply = client.sendCustomRequest(request, verb, body);
    const auto release = qScopeGuard([reply] {
        if (reply)
            reply->deleteLater();
    });
    const bool finished = co_await qCoro(reply.get()).waitForFinished(limit);
    if (!reply)
        throw TransportError(u"The request was cancelled"_s);
    if (!finished) {
        reply->abort();
        throw TimeoutError(limit);
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Errors below the content range are the network's, not the server's answer.
    if (!status.isValid() || (reply->error() != QNetworkReply::NoError
                              && reply->error() < QNetworkReply::ContentAccessDenied))
        throw TransportError(transportErrorText(reply->errorString()));
    co_return HttpResponse{status.toInt(), reply->readAll()};
}

} // namespace norv
