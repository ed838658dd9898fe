#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <nlohmann/json.hpp>

#include "features/keys/link_query.h"

namespace norv {

// Turns a share link into one outbound of the core's configuration, reading
// everything again from the link text, and resolves server names ahead of
// time so the core needs no DNS to reach its servers.
class XrayOutbound {
public:
    using Json = nlohmann::ordered_json;

    // Link parameters; a name given twice reads as its last value.
    using Params = LinkQuery;

    // IPv4 addresses of a host, in the resolver's order; throws on failure.
    using Resolver = std::function<QCoro::Task<QStringList>(QString host, std::chrono::milliseconds limit)>;

    static constexpr std::chrono::milliseconds kLookupTimeout{3000};

    // The outbound tagged `tag`, or none for an unsupported scheme or a link
    // that lacks what its protocol needs. Throws norv::Exception for a link
    // that is not a URI or holds a broken percent escape. What the link asks
    // for and the core cannot do is left out and said in `notes` (log texts,
    // without credentials).
    static std::optional<Json> fromLink(const QString& link, const QString& tag, QStringList* notes = nullptr);

    // The "streamSettings" of VLESS, VMess and Trojan outbounds.
    // `fallbackServerName` is the TLS server name when the link names none.
    static Json streamSettings(const Params& params, QStringView fallbackServerName, QStringList* notes = nullptr);

    // Rewrites, in place, the "address" of REALITY and Hysteria2 server
    // entries to the first IPv4 address of their host; an empty REALITY
    // server name takes the host name, which the core would otherwise not
    // know. Every distinct host is
    // looked up once, all at the same time; failures are logged and keep the
    // name. `outbounds` must stay alive and untouched until this completes.
    static QCoro::Task<void> pinAddresses(Json& outbounds, Resolver resolve = {});

    // The system resolver, IPv4 answers only, giving up after `limit`.
    static QCoro::Task<QStringList> lookupIpv4(QString host, std::chrono::milliseconds limit);
};

} // namespace norv
