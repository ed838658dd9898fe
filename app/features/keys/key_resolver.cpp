/*
 * Downloads subscription bodies over HTTP and turns each failure into a readable exception.
 * fetchSubscription checks the URL. get() sends one GET with the user agent and device headers
 * through a fresh network manager, under time and size limits, and decodes the headers and body to
 * text. resolve() accepts only status 200 with a non-empty trimmed body, reads the metadata from
 * the headers and classifies the body's format. Each failure is rethrown once with a fixed prefix
 * and with its URLs redacted. describeImportFailure maps the format word to a localized message.
 */
#include "key_resolver.h"

#include <memory>

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QUrl>

#include "app_version.h"
#include "features/keys/device_id.h"
#include "features/subscriptions/subscription_headers.h"
#include "l10n/l10n.h"
#include "utils/exception.h"
#include "utils/http_exchange.h"
#include "utils/logger.h"
#include "utils/text/base64_text.h"
#include "utils/text/white_space.h"
#include "utils/url_redaction.h"

using namespace Qt::StringLiterals;

namespace norv {
namespace {

// Deleter for unique_ptr that hands the object to the event loop with deleteLater instead of
// deleting it at once.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// The status, decoded headers and body text of one answer, kept apart from the network types.
struct Response {
    int status = 0;
    QList<std::pair<QString, QString>> headers;
    QString body;
    QString contentType;
};

// Header bytes are mostly ASCII; servers that send raw UTF-8 get it read as
// such, anything else is read as Latin-1 like HTTP intends.
QString headerText(const QByteArray& bytes)
{
    return decodeUtf8Strict(bytes).value_or(QString::fromLatin1(bytes));
}

// The body in the character set the response names; UTF-8 (invalid bytes
// replaced) when it names none or one we do not know.
QString bodyText(const QByteArray& bytes, const QByteArray& contentType)
{
    // Parameters are tried in order, with the name matched case-insensitively. Quotes are stripped
    // from the value, so charset="utf-8" gives utf-8. A name QStringDecoder does not know moves on
    // to the next parameter.
    for (const QByteArray& parameter : contentType.split(';')) {
        const QByteArray trimmed = parameter.trimmed();
        if (!trimmed.toLower().startsWith("charset="))
            continue;
        QStringDecoder decoder(trimmed.mid(8).replace('"', "").constData());
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    return QString::fromUtf8(bytes);
}

QString secondsText(std::chrono::milliseconds limit)
{
    // For example, 15000 ms gives "15" and 2500 ms gives "2.5".
    return QString::number(double(limit.count()) / 1000.0);
}

QString sizeText(qint64 bytes)
{
    constexpr qint64 mebibyte = 1024 * 1024;
    // Whole mebibytes read as such: the default 33554432 bytes gives "32 MiB", while 1000 bytes
    // gives "1000 bytes".
    return bytes % mebibyte == 0 ? u"%1 MiB"_s.arg(bytes / mebibyte) : u"%1 bytes"_s.arg(bytes);
}

QCoro::Task<Response> get(QUrl url, KeyResolver::Limits limits)
{
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", KeyResolver::userAgent());
    for (const auto& [name, value] : DeviceId::headers())
        request.setRawHeader(name, value);

    // One manager per fetch: no cookies or other state outlive it.
    const std::unique_ptr<QNetworkAccessManager, DeleteLater> manager(new QNetworkAccessManager);
    // The time limit covers the whole exchange; the byte limit covers the body.
    const HttpOptions options{.limits{.total = limits.time, .bodyBytes = limits.bodyBytes}};
    HttpResponse answer;
    try {
        answer = co_await sendHttp(*manager, "GET", request, {}, options);
    } catch (const TimeoutError&) {
        throw Exception(u"No complete response within %1 seconds"_s.arg(secondsText(limits.time)));
    } catch (const BodyTooLargeError& error) {
        // packed() marks a body that only exceeds the limit after decompression, which gets its
        // own message.
        if (error.packed())
            throw Exception(u"The subscription is too large once unpacked"_s);
        throw Exception(u"The subscription is larger than %1"_s.arg(sizeText(limits.bodyBytes)));
    }

    Response response;
    response.status = answer.status;
    for (const auto& [name, value] : answer.headers)
        response.headers.append({headerText(name), headerText(value)});
    const QByteArray contentType = answer.header("content-type");
    // A missing header stays a null string rather than empty text.
    response.contentType = contentType.isNull() ? QString() : headerText(contentType);
    response.body = bodyText(answer.body, contentType);
    co_return response;
}

ResolvedKey resolve(const Response& response)
{
    // Only exactly 200 is accepted, so 204 or 206 fail as well.
    if (response.status != 200)
        throw Exception(u"Failed to load config: HTTP %1"_s.arg(response.status));
    const QString body = trimWhiteSpace(response.body);
    if (body.isEmpty())
        throw Exception(u"Received empty config from server"_s);
    // The metadata comes from the response headers and the format from the trimmed body.
    ResolvedKey resolved{body, SubscriptionMeta::fromHeaders(response.headers), describeSubscriptionBody(body)};
    // The log shows a dash for a missing content type or title.
    const auto orDash = [](const QString& text) { return text.isEmpty() ? u"–"_s : text; };
    logVpnInfo(u"Подписка получена: %1 байт, content-type=%2, формат=%3, заголовок=%4, routing=%5"_s.arg(
        QString::number(body.size()), orDash(response.contentType), resolved.format,
        orDash(resolved.meta.title.value_or(QString())), resolved.meta.routing ? u"есть"_s : u"нет"_s));
    return resolved;
}

} // namespace

QString describeSubscriptionBody(const QString& body)
{
    // Only leading white space is skipped; trailing white space matters only to the base64 test,
    // which accepts it.
    QStringView rest(body);
    while (!rest.isEmpty() && isWhiteSpace(rest.front()))
        rest = rest.sliced(1);
    if (rest.isEmpty())
        return u"пусто"_s;
    // The checks run in this order, so "://" anywhere wins: a JSON body that holds a link is
    // classed as a link list, not JSON.
    if (rest.contains(u"://"))
        return u"список ссылок"_s;
    if (rest.startsWith(u'{') || rest.startsWith(u'['))
        return u"JSON"_s;
    if (rest.startsWith(u'<'))
        return u"HTML"_s;
    if (rest.startsWith(u"proxies:") || rest.startsWith(u"port:"))
        return u"YAML"_s;
    // Either Base64 alphabet, padding and white space. A body made only of these, such as plain
    // letters and digits, counts as base64.
    const auto isBase64Character = [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+'
               || c == u'/' || c == u'=' || c == u'_' || c == u'-' || isWhiteSpace(c);
    };
    if (std::all_of(rest.begin(), rest.end(), isBase64Character))
        return u"base64"_s;
    return u"неизвестный формат"_s;
}

QString describeImportFailure(const ResolvedKey& resolved)
{
    const AppLocalizations& s = L10n::instance().s();
    const QString& format = resolved.format;
    // Link lists and base64 were readable but gave no supported servers. The other formats are
    // unreadable: the two fixed words are translated, and any other format word is shown as it is.
    if (format == u"список ссылок" || format == u"base64")
        return s.importNoSupportedServers();
    if (format == u"пусто")
        return s.importUnreadableFormat(s.importFormatEmpty());
    if (format == u"неизвестный формат")
        return s.importUnreadableFormat(s.importFormatUnknown());
    return s.importUnreadableFormat(format);
}

QCoro::Task<ResolvedKey> KeyResolver::fetchSubscription(QString url) const
{
    // The limits are copied before the first suspension, so the fetch does not read the resolver
    // afterwards.
    const Limits limits = m_limits;
    QString failure;
    try {
        // StrictMode rejects malformed text, and only http or https URLs with a host pass.
        const QUrl parsed(url, QUrl::StrictMode);
        const QString scheme = parsed.scheme().toLower();
        if (!parsed.isValid() || (scheme != u"http" && scheme != u"https") || parsed.host().isEmpty())
            throw Exception(u"Invalid subscription URL"_s);
        co_return resolve(co_await get(parsed, limits));
    } catch (...) {
        // Wrapped once: the inner failure's text without its own prefix.
        failure = messageOf(std::current_exception());
    }
    // Thrown outside the handler, with any URL in the inner message redacted. For example, a
    // timeout gives "Connection error: No complete response within 15 seconds".
    throw Exception(u"Connection error: "_s + redactUrls(failure));
}

QByteArray KeyResolver::userAgent()
{
    return QByteArray("NorvVPN/") + kAppVersion + " (linux)";
}

} // namespace norv
