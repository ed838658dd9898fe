/*
 * Converts QDateTime values to and from ISO-8601 text with milliseconds. It writes only local or
 * UTC times and turns parsed offset times into UTC.
 */
#include "iso_date_time.h"

namespace norv {

QString toIsoDateTime(const QDateTime& value)
{
    QDateTime moment = value;
    // An offset or time-zone value becomes local time, so only a UTC value gets the trailing Z.
    if (moment.timeSpec() != Qt::UTC && moment.timeSpec() != Qt::LocalTime)
        moment = moment.toLocalTime();
    QString text = moment.toString(u"yyyy-MM-ddTHH:mm:ss.zzz");
    if (moment.timeSpec() == Qt::UTC)
        text.append(u'Z');
    return text;
}

std::optional<QDateTime> parseIsoDateTime(QStringView text)
{
    QDateTime value = QDateTime::fromString(text.toString(), Qt::ISODateWithMs);
    if (!value.isValid())
        return std::nullopt;
    if (value.timeSpec() == Qt::OffsetFromUTC)
        value = value.toUTC();
    return value;
}

} // namespace norv
