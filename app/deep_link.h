#pragma once

#include <QString>
#include <QUrl>

namespace norv {

// What the application does with a link that opened it.
struct DeepLinkAction {
    enum class Kind { ignore, signIn, importKey };
    Kind kind = Kind::ignore;
    // The key or subscription URL to import.
    QString keyText;

    friend bool operator==(const DeepLinkAction&, const DeepLinkAction&) = default;
};

// Our own schemes carry a sign-in or a key in their "url" parameter; links of
// the web-connect host under "/to/..." are subscription URLs themselves.
// Anything else (other clients' schemes included) is left alone.
DeepLinkAction deepLinkAction(const QUrl& link, const QString& webConnectHost);

} // namespace norv
