#include "url_redaction.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace norv {

QString redactUrls(const QString& text)
{
    // Anything that looks like "scheme://authority..." up to a blank or a quote.
    static const QRegularExpression url(u"[A-Za-z][A-Za-z0-9+.\\-]*://[^\\s\"'<>]*"_s);
    QString result;
    qsizetype last = 0;
    for (auto it = url.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(text).sliced(last, match.capturedStart() - last);
        const QString found = match.captured();
        const qsizetype schemeEnd = found.indexOf(u"://"_s);
        // The authority ends at the first "/", "?" or "#"; its user-info goes too.
        QStringView authority = QStringView(found).sliced(schemeEnd + 3);
        const qsizetype authorityEnd = authority.indexOf(QRegularExpression(u"[/?#]"_s));
        if (authorityEnd >= 0)
            authority.truncate(authorityEnd);
        const qsizetype at = authority.lastIndexOf(u'@');
        if (at >= 0)
            authority = authority.sliced(at + 1);
        // Drop the port; an IPv6 literal keeps its brackets.
        const qsizetype portColon = authority.lastIndexOf(u':');
        if (portColon >= 0 && portColon > authority.lastIndexOf(u']'))
            authority.truncate(portColon);
        const QString host = authority.toString().toLower();
        result += found.left(schemeEnd + 3) + host;
        last = match.capturedEnd();
    }
    result += QStringView(text).sliced(last);
    return result;
}

} // namespace norv
