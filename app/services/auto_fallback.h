#pragma once

#include <optional>

#include <QHash>
#include <QList>
#include <QString>

#include "features/profiles/profile.h"

namespace norv {

// How robust a server's transport is, 0 (best) to 3: plain VLESS, VLESS
// over XHTTP, Hysteria2, everything else.
int transportRank(const Profile& profile);

// The server to move to when `current` stops answering: a live server on the
// same host with the most robust transport, else the fastest live server.
// `delays` maps profile ids to milliseconds; a missing or negative delay is
// a dead server. None when nothing else is alive.
std::optional<Profile> pickFallback(const Profile& current, const QList<Profile>& candidates,
                                    const QHash<QString, int>& delays);

} // namespace norv
