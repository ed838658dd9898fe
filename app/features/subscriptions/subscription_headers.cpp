/*
 * Turns the response headers of one subscription fetch into SubscriptionMeta. The headers are
 * normalised first, so lookups use lower-cased names and trimmed values. Each field is then taken
 * from its header by small helpers that treat empty values as absent, parse the userinfo counters,
 * decode values marked "base64:", and read loose yes/no flags. Several fields fall back through a
 * chain of headers. An expiry beyond year 9999 throws std::range_error out of fromHeaders.
 */
#include "subscription_headers.h"

#include <stdexcept>

#include <QRegularExpression>

#include "features/keys/share_uri.h"
#include "utils/text/base64_text.h"
#include "utils/text/decimal_text.h"
#include "utils/text/white_space.h"

namespace norv {
namespace {

struct Userinfo {
    std::optional<QDateTime> expire;
    std::optional<qint64> upload;
    std::optional<qint64> download;
    std::optional<qint64> total;
};

std::optional<QString> value(const NormalizedHeaders& headers, const QString& name)
{
    const auto found = headers.constFind(name);
    return found == headers.constEnd() ? std::nullopt : std::optional(*found);
}

// Unlike value, an empty header counts as missing here. The banner and per-app hints use value, so
// for them an empty header still counts as sent.
std::optional<QString> nonEmptyValue(const NormalizedHeaders& headers, const QString& name)
{
    auto found = value(headers, name);
    return found && !found->isEmpty() ? found : std::nullopt;
}

// The last second whose local date still has four year digits; later expiry
// dates could not be written back as ISO-8601.
QDateTime expiryFromEpochSeconds(qint64 seconds)
{
    // Values at or above this bound are never passed to QDateTime; they leave `moment` invalid and
    // throw like any other out-of-range expiry.
    constexpr qint64 kFarBeyondYear9999 = 400'000'000'000LL;
    QDateTime moment;
    if (seconds < kFarBeyondYear9999)
        moment = QDateTime::fromSecsSinceEpoch(seconds);
    if (!moment.isValid() || moment.date().year() > 9999)
        throw std::range_error("subscription expiry out of range: " + std::to_string(seconds));
    return moment;
}

Userinfo parseUserinfo(const std::optional<QString>& header)
{
    Userinfo info;
    if (!header)
        return info;
    // The header is a ';'-separated list of name=number pairs. For example "upload=1; download=2;
    // total=0; expire=0" gives upload 1 and download 2, with total and expire none. Pieces without
    // exactly one '=' or with a non-number are skipped, and a later repeat of a name wins.
    for (QStringView piece : QStringView(*header).split(u';')) {
        const auto parts = piece.split(u'=');
        if (parts.size() != 2)
            continue;
        const QString name = trimWhiteSpace(parts[0]).toLower();
        const auto number = parseDecimalInteger(trimWhiteSpace(parts[1]));
        if (!number)
            continue;
        if (name == u"expire")
            info.expire = *number > 0 ? std::optional(expiryFromEpochSeconds(*number)) : std::nullopt;
        else if (name == u"upload")
            info.upload = number;
        else if (name == u"download")
            info.download = number;
        else if (name == u"total")
            info.total = *number < 1 ? std::nullopt : number;
    }
    return info;
}

std::optional<QString> filenameFromDisposition(const std::optional<QString>& header)
{
    if (!header)
        return std::nullopt;
    static const QRegularExpression extended(QStringLiteral("filename\\*=(?:UTF-8|utf-8)''([^;]+)"));
    static const QRegularExpression plain(QStringLiteral("filename=\"?([^\";]+)\"?"));
    // The RFC 5987 form filename*=UTF-8''... is tried first. If its percent-decoding fails, the
    // plain filename= form is tried instead. The plain pattern needs '=' right after "filename",
    // so it never matches the extended form.
    if (const auto match = extended.match(*header); match.hasMatch()) {
        if (auto decoded = percentDecodeStrict(trimWhiteSpace(match.capturedView(1))))
            return decoded;
    }
    if (const auto match = plain.match(*header); match.hasMatch())
        return trimWhiteSpace(match.capturedView(1));
    return std::nullopt;
}

std::optional<QString> b64Marked(const std::optional<QString>& value)
{
    // The "base64:" prefix lets profile-title-b64 go through the same decodeMaybeBase64 step as a
    // title the server marked itself.
    return value ? std::optional(QStringLiteral("base64:") + *value) : std::nullopt;
}

std::optional<QString> decodeMaybeBase64(const std::optional<QString>& value)
{
    if (!value || !value->startsWith(u"base64:", Qt::CaseInsensitive))
        return value;
    // The prefix is 7 characters and matched in any case. A value that does not decode is kept as
    // it came, prefix included.
    if (auto decoded = decodeBase64IgnoringWhiteSpace(QStringView(*value).sliced(7)))
        return decoded;
    return value;
}

std::optional<qint64> positiveInt(const std::optional<QString>& value)
{
    if (!value)
        return std::nullopt;
    const auto number = parseDecimalInteger(*value);
    // Zero, negative and unparsable values all become none, so updateInterval falls back to 24
    // hours.
    return number && *number > 0 ? number : std::nullopt;
}

bool flag(const std::optional<QString>& value, bool fallback)
{
    if (!value)
        return fallback;
    // Words are matched in any case. Anything outside the six known words, e.g. "on", gives the
    // fallback, just as a missing value does.
    const QString word = value->toLower();
    if (word == u"true" || word == u"1" || word == u"yes")
        return true;
    if (word == u"false" || word == u"0" || word == u"no")
        return false;
    return fallback;
}

QStringList splitPackages(QStringView list)
{
    QStringList packages;
    qsizetype start = 0;
    // The loop runs one past the end so that the last name is flushed. Commas and white space both
    // separate names, and empty runs are skipped: "a, b,,c" gives a, b and c.
    for (qsizetype i = 0; i <= list.size(); ++i) {
        if (i < list.size() && list[i] != u',' && !isWhiteSpace(list[i]))
            continue;
        if (i > start)
            packages.append(list.sliced(start, i - start).toString());
        start = i + 1;
    }
    return packages;
}

} // namespace

NormalizedHeaders normalizeHeaders(const SubscriptionHeaders& headers)
{
    NormalizedHeaders normalized;
    normalized.reserve(headers.size());
    for (const auto& [name, value] : headers)
        normalized.insert(trimWhiteSpace(name).toLower(), trimWhiteSpace(value));
    return normalized;
}

std::optional<SubscriptionBanner> SubscriptionBanner::fromHeaders(const NormalizedHeaders& headers)
{
    const auto text = decodeMaybeBase64(value(headers, QStringLiteral("banner-text")));
    if (!text || text->isEmpty())
        return std::nullopt;
    SubscriptionBanner banner;
    banner.text = *text;
    banner.buttonText = decodeMaybeBase64(value(headers, QStringLiteral("banner-button-text")));
    banner.buttonUrl = value(headers, QStringLiteral("banner-button-url"));
    banner.backgroundColor = value(headers, QStringLiteral("banner-bg-color"));
    banner.buttonColor = value(headers, QStringLiteral("banner-button-color"));
    return banner;
}

std::optional<PerAppProxyHint> PerAppProxyHint::fromHeaders(const NormalizedHeaders& headers)
{
    const auto enable = value(headers, QStringLiteral("per-app-proxy-enable"));
    const auto list = value(headers, QStringLiteral("per-app-proxy-list"));
    // A hint exists as soon as either header is present, even if it is empty.
    if (!enable && !list)
        return std::nullopt;
    PerAppProxyHint hint;
    hint.packages = splitPackages(list.value_or(QString()));
    // With no readable enable flag, the hint counts as enabled exactly when it names at least one
    // package.
    hint.enabled = flag(enable, !hint.packages.isEmpty());
    // Without a mode header the struct default "include" stays; a sent mode is only lower-cased,
    // not checked.
    if (const auto mode = value(headers, QStringLiteral("per-app-proxy-mode")))
        hint.mode = mode->toLower();
    return hint;
}

SubscriptionMeta SubscriptionMeta::fromHeaders(const SubscriptionHeaders& rawHeaders)
{
    const NormalizedHeaders headers = normalizeHeaders(rawHeaders);
    const auto nonEmpty = [&](const char16_t* name) { return nonEmptyValue(headers, QString::fromUtf16(name)); };

    SubscriptionMeta meta;
    // parseUserinfo may throw std::range_error for the expiry; nothing here catches it, so the
    // whole read fails.
    const Userinfo info = parseUserinfo(nonEmpty(u"subscription-userinfo"));
    meta.expiresAt = info.expire;
    meta.uploadBytes = info.upload;
    meta.downloadBytes = info.download;
    meta.totalBytes = info.total;

    // Title sources in order are profile-title, profile-title-b64, subscription-name, then the
    // Content-Disposition filename. The first non-empty one wins and is then base64-decoded if
    // marked, so a plain profile-title starting with "base64:" is decoded too.
    auto title = nonEmpty(u"profile-title");
    if (!title)
        title = b64Marked(nonEmpty(u"profile-title-b64"));
    if (!title)
        title = nonEmpty(u"subscription-name");
    if (!title)
        title = filenameFromDisposition(nonEmpty(u"content-disposition"));
    meta.title = decodeMaybeBase64(title);

    meta.description = decodeMaybeBase64(nonEmpty(u"profile-description"));
    meta.updateIntervalHours = positiveInt(nonEmpty(u"profile-update-interval"));
    meta.supportUrl = nonEmpty(u"support-url");
    meta.supportEmail = nonEmpty(u"support-email");
    meta.webPageUrl = nonEmpty(u"profile-web-page-url");
    if (!meta.webPageUrl)
        meta.webPageUrl = nonEmpty(u"homepage");
    meta.announce = decodeMaybeBase64(nonEmpty(u"announce"));
    meta.announceUrl = nonEmpty(u"announce-url");
    meta.banner = SubscriptionBanner::fromHeaders(headers);
    meta.routing = nonEmpty(u"routing");
    meta.routingEnabled = flag(nonEmpty(u"routing-enable"), true);
    meta.autoroutingUrl = nonEmpty(u"autorouting");
    if (const auto sortOrder = nonEmpty(u"sort-order"))
        meta.sortOrder = sortOrder->toLower();
    meta.hideUrl = flag(nonEmpty(u"hide-url"), false);
    meta.perAppProxy = PerAppProxyHint::fromHeaders(headers);
    return meta;
}

} // namespace norv
