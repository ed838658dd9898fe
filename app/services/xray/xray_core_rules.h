#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace norv {

// Why the installed core would refuse a server's outbound. The core builds
// the whole configuration in one pass and one outbound it cannot build
// fails all of it, so such a server is left out instead.
enum class XrayRefusal {
    realityKey,       // REALITY without a public key
    realityTransport, // REALITY over a transport other than raw, xhttp, grpc
    realityShortId,   // not hexadecimal bytes, or longer than 8 bytes
    realityVerifyKey, // an ML-DSA-65 key that is not base64url of its size
    transport,        // quic, h3, http, h2
    vlessFlow,
    vlessEncryption,
    shadowsocksMethod, // not AEAD nor 2022
    finalmask,         // a mask type the core does not know
};

struct XrayCheck {
    std::optional<XrayRefusal> refusal;
    // Log text of the refusal: the rule and the offending value where that
    // value is no secret.
    QString refusalText;
    // Log texts of what was changed to suit the core.
    QStringList mended;
};

// The rules the core (26.x) applies while it builds an outbound.
class XrayCoreRules {
public:
    using Json = nlohmann::ordered_json;

    // Checks `outbound`, mending in place what can be mended: an unknown
    // fingerprint becomes "chrome", an unknown XHTTP mode "auto", a REALITY
    // spiderX that is not a path goes.
    static XrayCheck apply(Json& outbound);

    // Whether the server of `link` would be refused; none as well for a link
    // that builds no outbound at all (that is another matter).
    static std::optional<XrayRefusal> refusalFor(const QString& link);

    // The short reason the servers screen shows, in the interface language.
    static QString describe(XrayRefusal refusal);
};

} // namespace norv
