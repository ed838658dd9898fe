#include "http_exchange.h"

#include <QCoro/QCoroNetworkReply>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include "l10n/l10n.h"
#include "log_categories.h"
#include "url_redaction.h"

using namespace Qt::StringLiterals;

namespace norv {
namespace {

QString secondsText(std::chrono::milliseconds limit)
{
    return QString::number(double(limit.count()) / 1000.0);
}

// A failure's text as Qt reports it, URLs redacted: the request's own in
// every form Qt writes it (decoded, a blank may end what looks like a URL).
QString transportErrorText(const QString& errorString, const QUrl& url)
{
    QString text = errorString;
    for (const QString& form : {url.toString(), QString::fromUtf8(url.toEncoded()), url.toDisplayString()})
        if (!form.isEmpty())
            text.replace(form, url.scheme() + u"://"_s + url.host());
    return redactUrls(text);
}

// Why the exchange was stopped before Qt finished it.
enum class Stop { none, silent, tooLarge, headersRefused, sinkFailed };

} // namespace

TimeoutError::TimeoutError(std::chrono::milliseconds limit)
    : TransportError(u"No response within %1 s"_s.arg(secondsText(limit))), m_limit(limit)
{
}

HeadersRefusedError::HeadersRefusedError() : TransportError(L10n::instance().s().responseHeadersTooLarge()) {}

BodyTooLargeError::BodyTooLargeError(qint64 limit, bool packed)
    : TransportError(u"The body is larger than %1 bytes"_s.arg(limit)), m_limit(limit), m_packed(packed)
{
}

QByteArray HttpResponse::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QCoro::Task<HttpResponse> sendHttp(QNetworkAccessManager& client, QByteArray verb, QNetworkRequest request,
                                   QByteArray body, std::chrono::milliseconds limit)
{
    return sendHttp(client, std::move(verb), std::move(request), std::move(body), HttpOptions{.limits{.total = limit}});
}

QCoro::Task<HttpResponse> sendHttp(QNetworkAccessManager& client, QByteArray verb, QNetworkRequest request,
                                   QByteArray body, HttpOptions options)
{
    const HttpLimits limits = options.limits;
    if (options.proxy && client.proxy() != *options.proxy)
        client.setProxy(*options.proxy);
    // Our cap applies to the unpacked body and says what happened; Qt's own
    // check would leave an empty body behind an error.
    if (limits.bodyBytes >= 0)
        request.setDecompressedSafetyCheckThreshold(-1);
    const QUrl url = request.url();
    const QString where = QString::fromLatin1(verb) + u' ' + redactUrls(url.toString());
    QElapsedTimer clock;
    clock.start();
    const auto failed = [&](const auto& error) {
        qCDebug(lcHttp).noquote() << where << u"failed after"_s << clock.elapsed() << u"ms:"_s << error.message();
        return error;
    };

    // The manager deletes its replies when it goes first; hence the guarded pointer.
    const QPointer<QNetworkReply> reply = client.sendCustomRequest(request, verb, body);
    const auto release = qScopeGuard([reply] {
        if (reply) {
            reply->disconnect();
            reply->deleteLater();
        }
    });

    HttpResponse response;
    Stop stop = Stop::none;
    bool announced = false; // too large by its stated length, before any of it came
    std::exception_ptr sinkFailure;
    qint64 received = 0;
    QTimer silence;
    silence.setSingleShot(true);
    const bool watchSilence = limits.silence.count() >= 0;
    const auto halt = [&](Stop why) {
        if (stop != Stop::none)
            return;
        stop = why;
        silence.stop();
        // Aborting inside the reply's own signals would resume this coroutine
        // there; queue it instead.
        QMetaObject::invokeMethod(reply.get(), &QNetworkReply::abort, Qt::QueuedConnection);
    };
    const auto alive = [&] {
        if (watchSilence && stop == Stop::none)
            silence.start(limits.silence);
    };
    const auto take = [&](const QByteArray& chunk) {
        received += chunk.size();
        if (limits.bodyBytes >= 0 && received > limits.bodyBytes) {
            response.body.clear();
            halt(Stop::tooLarge);
        } else if (!options.sink) {
            response.body += chunk;
        } else if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200) {
            try {
                const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
                options.sink(chunk, length.isValid() ? length.toLongLong() : -1);
            } catch (...) {
                sinkFailure = std::current_exception();
                halt(Stop::sinkFailed);
            }
        }
    };
    QObject::connect(&silence, &QTimer::timeout, reply, [&] { halt(Stop::silent); });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &silence, [&] {
        alive();
        // Qt 6.4 drops every header of a response whose headers pass its
        // limits (100 fields, about 100 KiB in one) or do not parse, keeps the
        // status, and then waits for the connection to close. Servers always
        // send some header, so a status without any is that case: say so now
        // rather than at the time limit.
        if (reply->rawHeaderPairs().isEmpty()) {
            halt(Stop::headersRefused);
            return;
        }
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (limits.bodyBytes >= 0 && length.isValid() && length.toLongLong() > limits.bodyBytes) {
            announced = true;
            halt(Stop::tooLarge);
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &silence, [&] {
        alive();
        if (stop == Stop::none)
            take(reply->readAll());
    });
    alive();

    const bool finished = co_await qCoro(reply.get()).waitForFinished(limits.total);
    if (!reply)
        throw failed(TransportError(u"The request was cancelled"_s));
    QObject::disconnect(reply, nullptr, &silence, nullptr);
    silence.stop();
    if (!finished) {
        reply->abort();
        throw failed(TimeoutError(limits.total));
    }
    if (stop == Stop::none)
        take(reply->readAll());
    switch (stop) {
    case Stop::none: break;
    case Stop::silent: throw failed(TimeoutError(limits.silence));
    case Stop::tooLarge:
        throw failed(
            BodyTooLargeError(limits.bodyBytes, !announced && !reply->rawHeader("content-encoding").isEmpty()));
    case Stop::headersRefused: throw failed(HeadersRefusedError());
    case Stop::sinkFailed:
        qCDebug(lcHttp).noquote() << where << u"stopped by its receiver after"_s << clock.elapsed() << u"ms"_s;
        std::rethrow_exception(sinkFailure);
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // Errors below the content range are the network's, not the server's
    // answer; a success whose body could not be read (bad packing) is a
    // failure too, not an empty body.
    if (!status.isValid() || (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        || (error != QNetworkReply::NoError && status.toInt() / 100 == 2))
        throw failed(TransportError(transportErrorText(reply->errorString(), url)));
    response.status = status.toInt();
    response.headers = reply->rawHeaderPairs();
    qCDebug(lcHttp).noquote() << where << u"answered"_s << response.status << u"with"_s << received << u"bytes in"_s
                              << clock.elapsed() << u"ms"_s;
    co_return response;
}

} // namespace norv
