/*
 * Checks one outbound's JSON against what the core will build, mending small mismatches in place
 * and recording at most one refusal. apply runs the stream checks first: the transport, then
 * REALITY or TLS, the XHTTP mode and the finalmask types. Only when those pass does it check the
 * protocol's own settings, the VLESS users or the Shadowsocks methods. The private Checker writes
 * into the caller's XrayCheck: refuse stores the reason and its log text and returns false so each
 * check stops at the first failure, while mend only appends a log line. refusalFor runs the same
 * checks on a link, and describe turns a refusal into interface text.
 */
#include "xray_core_rules.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "l10n/l10n.h"
#include "xray_outbound.h"

using namespace Qt::StringLiterals;

namespace norv {
namespace {

using Json = XrayCoreRules::Json;

// The lists below are matched exactly against lower-cased text (fingerprints, networks, methods)
// or against the text as given (modes, flows, mask types).
constexpr std::array<std::string_view, 12> kFingerprints{
    "chrome", "firefox", "safari", "ios",        "android",          "edge",
    "360",    "qq",      "random", "randomized", "randomizednoalpn", "unsafe"};
constexpr std::array<std::string_view, 4> kXhttpModes{"auto", "packet-up", "stream-up", "stream-one"};
constexpr std::array<std::string_view, 3> kRealityNetworks{"raw", "xhttp", "grpc"};
constexpr std::array<std::string_view, 4> kRefusedNetworks{"quic", "h3", "http", "h2"};
constexpr std::array<std::string_view, 2> kVlessFlows{"xtls-rprx-vision", "xtls-rprx-vision-udp443"};
constexpr std::array<std::string_view, 6> kAeadMethods{"aes-128-gcm",        "aes-256-gcm",
                                                       "chacha20-poly1305",  "chacha20-ietf-poly1305",
                                                       "xchacha20-poly1305", "xchacha20-ietf-poly1305"};
constexpr std::array<std::string_view, 3> k2022Methods{"2022-blake3-aes-128-gcm", "2022-blake3-aes-256-gcm",
                                                       "2022-blake3-chacha20-poly1305"};
constexpr std::array<std::string_view, 3> kTcpMasks{"header-custom", "fragment", "sudoku"};
constexpr std::array<std::string_view, 16> kUdpMasks{
    "header-custom",    "header-dns",    "header-dtls",    "header-srtp", "header-utp", "header-wechat",
    "header-wireguard", "mkcp-original", "mkcp-aes128gcm", "mkcp-legacy", "noise",      "salamander",
    "sudoku",           "xdns",          "xicmp",          "realm"};
// Sixteen hex characters, so a short id carries at most 8 bytes.
constexpr qsizetype kMaxShortIdLength = 16;
// Its raw base64url form is 2603 characters: 2603 * 3 / 4 = 1952 in integer division, and 2603 % 4
// = 3.
constexpr qsizetype kMldsa65PublicKeyBytes = 1952;

template <size_t n>
bool among(const std::array<std::string_view, n>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Lowers only ASCII capitals, so UTF-8 bytes of other characters pass through unchanged and can
// never match the ASCII name lists.
std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : char(c); });
    return text;
}

// The pointer points into `object` and stays valid only while that object is not restructured; a
// non-object parent or a member that is not an object gives null.
Json* memberObject(Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found != object.end() && found->is_object() ? &*found : nullptr;
}

// A missing member, a non-string value and a null or non-object parent all give an empty string,
// so every check below treats "absent" and "empty" alike.
std::string textOf(const Json* object, const char* key)
{
    if (!object || !object->is_object())
        return {};
    const auto found = object->find(key);
    return found != object->end() && found->is_string() ? found->get<std::string>() : std::string();
}

QString qtext(const std::string& text)
{
    return QString::fromStdString(text);
}

bool knownFingerprint(const std::string& fingerprint)
{
    // "hello" alone is not accepted because the name must be longer than the prefix.
    const std::string name = lower(fingerprint);
    // uTLS's own identifiers: "hellochrome_auto", "helloios_13", …
    return among(kFingerprints, name) || (name.size() > 5 && name.starts_with("hello"));
}

bool isHexBytes(QStringView text)
{
    // An empty text passes: zero length is even and all_of over nothing is true, so an empty
    // shortId is accepted.
    return text.size() % 2 == 0 && std::all_of(text.begin(), text.end(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
           });
}

// Raw base64url (no padding), the way the core decodes the key.
bool isBase64UrlOfSize(QStringView text, qsizetype bytes)
{
    const bool alphabet = std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-'
               || c == u'_';
    });
    // A length with remainder 1 modulo 4 cannot come from whole bytes, so it is rejected before
    // the size is compared.
    return alphabet && text.size() % 4 != 1 && text.size() * 3 / 4 == bytes;
}

class Checker {
public:
    explicit Checker(XrayCheck& result) : m_result(result) {}

    // Returns false so callers can write `return refuse(...)` and stop at the first failure; a
    // later refusal would overwrite the first, which the early returns prevent.
    bool refuse(XrayRefusal refusal, QString text)
    {
        m_result.refusal = refusal;
        m_result.refusalText = std::move(text);
        return false;
    }

    void mend(QString text) { m_result.mended.append(std::move(text)); }

    // `settings` may be null: textOf then gives an empty fingerprint and the function returns
    // before dereferencing it.
    void mendFingerprint(Json* settings)
    {
        const std::string fingerprint = textOf(settings, "fingerprint");
        if (fingerprint.empty() || knownFingerprint(fingerprint))
            return;
        (*settings)["fingerprint"] = "chrome";
        mend(u"отпечаток uTLS «%1» ядру неизвестен, взят chrome"_s.arg(qtext(fingerprint)));
    }

    // `network` is the already normalised name, so plain "tcp" arrives here as "raw". A missing
    // realitySettings object gives null here and is refused as an empty publicKey.
    bool checkReality(Json* reality, const std::string& network)
    {
        if (!among(kRealityNetworks, network))
            return refuse(XrayRefusal::realityTransport,
                          u"REALITY поверх %1 ядро не поддерживает"_s.arg(qtext(network)));
        if (textOf(reality, "publicKey").empty())
            return refuse(XrayRefusal::realityKey, u"у REALITY пустой publicKey"_s);
        // The short id and the keys are the server's secrets: named, not shown.
        const QString shortId = qtext(textOf(reality, "shortId"));
        if (shortId.size() > kMaxShortIdLength || !isHexBytes(shortId))
            return refuse(XrayRefusal::realityShortId, u"shortId REALITY не шестнадцатеричный или длиннее 16 знаков"_s);
        if (const QString verify = qtext(textOf(reality, "mldsa65Verify"));
            !verify.isEmpty() && !isBase64UrlOfSize(verify, kMldsa65PublicKeyBytes))
            return refuse(XrayRefusal::realityVerifyKey, u"mldsa65Verify REALITY — не ключ ML-DSA-65 в base64url"_s);
        // For example "/index" is kept, while "index" is dropped from the settings.
        if (const std::string spiderX = textOf(reality, "spiderX"); !spiderX.empty() && spiderX.front() != '/') {
            reality->erase("spiderX");
            mend(u"spiderX REALITY не начинается с «/», убран"_s);
        }
        mendFingerprint(reality);
        return true;
    }

    // A mask with no "type" reads as the empty name, which is in neither list, so it is refused
    // with an empty name in the text.
    bool checkMasks(Json* finalmask)
    {
        if (!finalmask)
            return true;
        // `known` is one of the two arrays, so this lambda works with both sizes.
        const auto check = [&](const char* list, auto& known) {
            const auto masks = finalmask->find(list);
            if (masks == finalmask->end() || !masks->is_array())
                return true;
            for (const Json& mask : *masks) {
                const std::string type = textOf(&mask, "type");
                if (!among(known, type))
                    return refuse(XrayRefusal::finalmask, u"маскировку «%1» ядро не знает"_s.arg(qtext(type)));
            }
            return true;
        };
        return check("tcp", kTcpMasks) && check("udp", kUdpMasks);
    }

    bool checkStream(Json* stream)
    {
        if (!stream)
            return true;
        // An absent network counts as "tcp", and both become "raw", the name the REALITY list
        // uses.
        const std::string given = lower(textOf(stream, "network"));
        const std::string network = given.empty() || given == "tcp" ? "raw" : given;
        if (among(kRefusedNetworks, network))
            return refuse(XrayRefusal::transport, u"транспорт %1 ядро не поддерживает"_s.arg(qtext(network)));
        const std::string security = lower(textOf(stream, "security"));
        // A lower-cased "REALITY" or "TLS" counts the same as the lower-case forms.
        if (security == "reality" && !checkReality(memberObject(*stream, "realitySettings"), network))
            return false;
        if (security == "tls")
            mendFingerprint(memberObject(*stream, "tlsSettings"));
        if (Json* xhttp = network == "xhttp" ? memberObject(*stream, "xhttpSettings") : nullptr) {
            const std::string mode = textOf(xhttp, "mode");
            // A "mode" that is present but not a string reads as empty and is also replaced with
            // "auto".
            if (xhttp->contains("mode") && !among(kXhttpModes, mode)) {
                (*xhttp)["mode"] = "auto";
                mend(u"режим XHTTP «%1» ядру неизвестен, взят auto"_s.arg(qtext(mode)));
            }
        }
        return checkMasks(memberObject(*stream, "finalmask"));
    }

    // The server entries: "vnext" or "servers".
    static std::vector<Json*> servers(Json* settings)
    {
        // The entries of both lists are collected in order. The pointers point into `settings` and
        // must not outlive changes to it.
        std::vector<Json*> entries;
        for (const char* list : {"vnext", "servers"}) {
            if (!settings || !settings->contains(list) || !(*settings)[list].is_array())
                continue;
            for (Json& entry : (*settings)[list])
                entries.push_back(&entry);
        }
        return entries;
    }

    bool checkVless(Json* settings)
    {
        for (Json* server : servers(settings)) {
            const auto users = server->find("users");
            if (users == server->end() || !users->is_array())
                continue;
            for (const Json& user : *users) {
                // An empty or absent flow is allowed; only a named flow outside the list is
                // refused.
                const std::string flow = textOf(&user, "flow");
                if (!flow.empty() && !among(kVlessFlows, flow))
                    return refuse(XrayRefusal::vlessFlow, u"flow VLESS «%1» ядро не поддерживает"_s.arg(qtext(flow)));
                // The post-quantum form carries a key: not shown.
                const std::string encryption = textOf(&user, "encryption");
                // A missing encryption reads as empty and is refused, because it is neither "none"
                // nor the post-quantum form.
                if (encryption != "none" && !encryption.starts_with("mlkem768x25519plus."))
                    return refuse(XrayRefusal::vlessEncryption, u"шифрование VLESS ядро не поддерживает"_s);
            }
        }
        return true;
    }

    bool checkShadowsocks(Json* settings)
    {
        for (Json* server : servers(settings)) {
            // A missing method reads as empty and is refused like an unknown one.
            const std::string method = lower(textOf(server, "method"));
            if (!among(kAeadMethods, method) && !among(k2022Methods, method))
                return refuse(XrayRefusal::shadowsocksMethod,
                              u"метод Shadowsocks «%1» ядро не поддерживает"_s.arg(qtext(method)));
        }
        return true;
    }

private:
    XrayCheck& m_result;
};

} // namespace

// Once a stream refusal is found, the protocol checks are skipped. The protocol is compared
// exactly, so only lower-case "vless" and "shadowsocks" get their extra checks. The Checker
// results are ignored because the refusal is already stored in `result`.
XrayCheck XrayCoreRules::apply(Json& outbound)
{
    XrayCheck result;
    Checker checker(result);
    const std::string protocol = textOf(&outbound, "protocol");
    if (!checker.checkStream(memberObject(outbound, "streamSettings")))
        return result;
    if (protocol == "vless")
        checker.checkVless(memberObject(outbound, "settings"));
    else if (protocol == "shadowsocks")
        checker.checkShadowsocks(memberObject(outbound, "settings"));
    return result;
}

std::optional<XrayRefusal> XrayCoreRules::refusalFor(const QString& link)
{
    std::optional<Json> outbound;
    try {
        // The tag is empty because only the refusal matters here. A link that fromLink rejects by
        // throwing, for example an unreadable URI or a bad escape, is treated like one that builds
        // nothing.
        outbound = XrayOutbound::fromLink(link, QString());
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return outbound ? apply(*outbound).refusal : std::nullopt;
}

QString XrayCoreRules::describe(XrayRefusal refusal)
{
    const AppLocalizations& s = L10n::instance().s();
    switch (refusal) {
    case XrayRefusal::realityKey: return s.unusableRealityKey();
    case XrayRefusal::realityTransport: return s.unusableRealityTransport();
    case XrayRefusal::realityShortId: return s.unusableRealityShortId();
    case XrayRefusal::realityVerifyKey: return s.unusableRealityVerifyKey();
    case XrayRefusal::transport: return s.unusableTransport();
    case XrayRefusal::vlessFlow: return s.unusableVlessFlow();
    case XrayRefusal::vlessEncryption: return s.unusableVlessEncryption();
    case XrayRefusal::shadowsocksMethod: return s.unusableShadowsocksMethod();
    case XrayRefusal::finalmask: return s.unusableFinalmask();
    }
    // Reached only for a value outside the named cases, giving an empty text.
    return {};
}

} // namespace norv
