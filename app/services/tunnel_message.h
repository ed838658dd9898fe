#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

namespace norv {

// What a failure of the tunnel layer tells the user.
struct TunnelMessage {
    QString text;                // in the interface's language
    bool asksAction = false;     // the user has to do something: keep it on screen
    std::optional<QDateTime> at; // when the tunnel went down with it, when known
};

// The one place where the tunnel layer's failures become texts for the user:
// a failure the extension or the plug-in described by its kind is said from
// the catalogue, in the interface's language at the moment of the call. Such a
// failure may follow a prefix ("Exception: "), which stays. Any other text is
// given back as it is.
TunnelMessage tunnelMessage(const QString& reported);

} // namespace norv
