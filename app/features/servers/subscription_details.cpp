/*
 * Builds the texts that the subscription sheet and the servers screen show of a subscription from
 * its metadata. usedBytes sums the traffic counts and feeds both SubscriptionDetails::of and
 * subscriptionMetaLine. SubscriptionDetails::of collects labelled rows for expiry, traffic and
 * last update, in that order, and toVariant flattens them into maps for QML. Every text comes from
 * the current L10n strings, so results follow the interface language at the time of the call.
 */
#include "subscription_details.h"

#include <cmath>

#include "l10n/l10n.h"
#include "theme/format.h"

using namespace Qt::StringLiterals;

namespace norv {

std::optional<qint64> usedBytes(const SubscriptionMeta& meta)
{
    if (!meta.uploadBytes && !meta.downloadBytes)
        return std::nullopt;
    return meta.uploadBytes.value_or(0) + meta.downloadBytes.value_or(0);
}

std::optional<QString> subscriptionErrorLine(const Subscription& subscription)
{
    if (!subscription.lastError)
        return std::nullopt;
    return L10n::instance().s().subscriptionUpdateFailed(*subscription.lastError);
}

SubscriptionDetails SubscriptionDetails::of(const Subscription& subscription, qsizetype serverCount,
                                            const QDateTime& now)
{
    const AppLocalizations& s = L10n::instance().s();
    const SubscriptionMeta& meta = subscription.meta;
    const auto row = [](QString label, QString value, bool warning = false) {
        Row made;
        made.label = std::move(label);
        made.value = std::move(value);
        made.warning = warning;
        return made;
    };
    SubscriptionDetails details;
    details.title = subscription.displayTitle();
    details.subtitle = s.subscriptionServers(serverCount);

    // The expiry row shows in the warning colour when format::expiresSoon judges the date close to
    // `now`.
    if (meta.expiresAt)
        details.rows.append(
            row(s.validUntil(), format::date(*meta.expiresAt), format::expiresSoon(meta.expiresAt, now)));

    const std::optional<qint64> used = usedBytes(meta);
    // A traffic row appears only when format::traffic gives text. Its bar and percentage appear
    // only when trafficShare also gives a share; for example, a share of 0.567 becomes
    // lround(56.7) = 57 and shows as "57%".
    if (const std::optional<QString> text = format::traffic(used, meta.totalBytes)) {
        Row traffic = row(s.trafficLabel(), *text);
        traffic.share = format::trafficShare(used, meta.totalBytes);
        if (traffic.share)
            traffic.percent = QString::number(std::lround(*traffic.share * 100)) + u'%';
        details.rows.append(traffic);
    }

    // A subscription that was never updated gets no update row.
    if (subscription.lastUpdatedAt)
        details.rows.append(row(s.updatedLabel(), format::updatedAt(*subscription.lastUpdatedAt, now)));

    details.errorLine = subscriptionErrorLine(subscription);
    details.siteUrl = meta.webPageUrl ? meta.webPageUrl : meta.supportUrl;
    return details;
}

QVariantMap SubscriptionDetails::toVariant() const
{
    QVariantList shownRows;
    for (const Row& row : rows) {
        // An absent share becomes an invalid QVariant, which QML can tell apart from a share of 0.
        shownRows.append(QVariantMap{{u"label"_s, row.label},
                                     {u"value"_s, row.value},
                                     {u"warning"_s, row.warning},
                                     {u"share"_s, row.share ? QVariant(*row.share) : QVariant()},
                                     {u"percent"_s, row.percent}});
    }
    // A missing error line or site becomes an empty string.
    return {{u"title"_s, title},
            {u"subtitle"_s, subtitle},
            {u"rows"_s, shownRows},
            {u"errorLine"_s, errorLine.value_or(QString())},
            {u"siteUrl"_s, siteUrl.value_or(QString())}};
}

QString subscriptionMetaLine(const Subscription& subscription, bool fromAccount, const QDateTime& now)
{
    const SubscriptionMeta& meta = subscription.meta;
    QStringList parts;
    // Parts keep the order account origin, expiry, traffic; when none applies, the join gives an
    // empty string.
    if (fromAccount)
        parts << L10n::instance().s().fromAccount();
    if (meta.expiresAt)
        parts << format::until(*meta.expiresAt, now);
    if (const std::optional<QString> traffic = format::traffic(usedBytes(meta), meta.totalBytes))
        parts << *traffic;
    return parts.join(u" · "_s);
}

} // namespace norv
