#include "deep_link.h"

#include <QStringList>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace norv {
namespace {

bool isOwnScheme(const QString& scheme)
{
    return scheme == u"norv"_s || scheme == u"tandravpn"_s;
}

// "/to/abc" has the segments "to" and "abc"; a trailing slash adds an empty one.
QStringList pathSegments(const QUrl& link)
{
    QString path = link.path(QUrl::FullyEncoded);
    if (path.startsWith(u'/'))
        path.remove(0, 1);
    return path.isEmpty() ? QStringList() : path.split(u'/');
}

} // namespace

DeepLinkAction deepLinkAction(const QUrl& link, const QString& webConnectHost)
{
    QString keyText;
    if (isOwnScheme(link.scheme())) {
        if (link.host() == u"signin"_s)
            return {DeepLinkAction::Kind::signIn, {}};
        // Keeps "+" as it stands: keys in Base64 carry it unescaped.
        keyText = QUrlQuery(link).queryItemValue(u"url"_s, QUrl::FullyDecoded);
    } else if (link.host().compare(webConnectHost, Qt::CaseInsensitive) == 0) {
        const QStringList segments = pathSegments(link);
        if (segments.size() >= 2 && segments.first() == u"to"_s)
            keyText = link.toString(QUrl::FullyEncoded);
    }
    if (keyText.isEmpty())
        return {};
    return {DeepLinkAction::Kind::importKey, keyText};
}

} // namespace norv
