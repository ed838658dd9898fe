/*
 * Validates one outbound JSON object against fixed sets of allowed values and throws
 * std::runtime_error at the first rule it breaks, worded with the core's own messages.
 * checkOutboundLikeTheCore is the only function outside the anonymous namespace. It always runs
 * the stream checks (transport, REALITY or TLS, XHTTP mode, masks), then the settings checks for
 * "vless" or "shadowsocks" only, and finally rewraps any refusal with a prefix that names the
 * outbound's tag. Every lookup goes through textAt and member. These yield an empty string or a
 * shared null value for absent keys, wrong types or non-object parents, so a missing field lands
 * in the same check as a wrong one instead of throwing from the JSON library.
 */
#include "core_rules.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using Json = nlohmann::ordered_json;

namespace {

// One row per rule: what the core refuses, and the words it refuses it with.
const std::set<std::string> kRealityNetworks = {"raw", "tcp", "xhttp", "splithttp", "grpc"};
// These transports are refused outright, checked on the lowercased network before any security
// settings are looked at.
const std::set<std::string> kRefusedNetworks = {"quic", "h3", "http", "h2"};
// The empty entry lets an absent or non-string mode pass, since textAt returns an empty string for
// both.
const std::set<std::string> kXhttpModes = {"", "auto", "packet-up", "stream-up", "stream-one"};
// An empty flow, from an absent key, is allowed.
const std::set<std::string> kVlessFlows = {"", "xtls-rprx-vision", "xtls-rprx-vision-udp443"};
const std::set<std::string> kFingerprints = {"chrome", "firefox", "safari", "ios",        "android",          "edge",
                                             "360",    "qq",      "random", "randomized", "randomizednoalpn", "unsafe"};
const std::set<std::string> kShadowsocksMethods = {"aes-128-gcm",
                                                   "aes-256-gcm",
                                                   "chacha20-poly1305",
                                                   "chacha20-ietf-poly1305",
                                                   "xchacha20-poly1305",
                                                   "xchacha20-ietf-poly1305",
                                                   "2022-blake3-aes-128-gcm",
                                                   "2022-blake3-aes-256-gcm",
                                                   "2022-blake3-chacha20-poly1305"};
const std::set<std::string> kTcpMasks = {"header-custom", "fragment", "sudoku"};
const std::set<std::string> kUdpMasks = {
    "header-custom",    "header-dns",    "header-dtls",    "header-srtp", "header-utp", "header-wechat",
    "header-wireguard", "mkcp-original", "mkcp-aes128gcm", "mkcp-legacy", "noise",      "salamander",
    "sudoku",           "xdns",          "xicmp",          "realm"};
// The decoded byte length that a non-empty mldsa65Verify must have.
constexpr size_t kMldsa65PublicKeyBytes = 1952;

// Each char is cast to unsigned char before tolower, because passing a negative char value is
// undefined behaviour.
std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Returns an empty string when the parent is not an object, the key is absent, or the value is not
// a string. For example, {"fingerprint": 5} reads as "", which checkFingerprint accepts.
std::string textAt(const Json& object, const char* key)
{
    if (!object.is_object())
        return {};
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Returns a reference to a function-static null for any miss, so the reference stays valid after
// the call and callers can test is_array or is_null on it.
const Json& member(const Json& object, const char* key)
{
    static const Json none;
    if (!object.is_object())
        return none;
    const auto found = object.find(key);
    return found != object.end() ? *found : none;
}

[[noreturn]] void refuse(const std::string& reason)
{
    throw std::runtime_error(reason);
}

// Requires an even count of hex digits. An empty string passes, so an absent shortId is accepted.
bool isHex(const std::string& text)
{
    return text.size() % 2 == 0
           && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// Raw (unpadded) base64url, as the core decodes it; the decoded length.
std::optional<size_t> base64UrlLength(const std::string& text)
{
    const bool alphabet = std::all_of(text.begin(), text.end(),
                                      [](unsigned char c) { return std::isalnum(c) != 0 || c == '-' || c == '_'; });
    if (!alphabet || text.size() % 4 == 1)
        return std::nullopt;
    return text.size() * 3 / 4;
}

// Case-insensitive. Empty or listed names pass, as does any name longer than five characters that
// starts with "hello". For example, "HelloChrome_120" passes but "hello" alone is refused.
void checkFingerprint(const std::string& fingerprint)
{
    const std::string name = lower(fingerprint);
    if (name.empty() || kFingerprints.count(name) || (name.size() > 5 && name.rfind("hello", 0) == 0))
        return;
    refuse("infra/conf: unknown fingerprint: " + fingerprint);
}

void checkReality(const Json& reality, const std::string& network)
{
    // network arrives lowercased and defaulted to "raw" by checkStream, so a missing network
    // passes here while "ws" is refused.
    if (!kRealityNetworks.count(network))
        refuse("infra/conf: REALITY only supports RAW, XHTTP and gRPC for now.");
    // Either publicKey or password is enough; only both missing or empty is refused.
    if (textAt(reality, "publicKey").empty() && textAt(reality, "password").empty())
        refuse("infra/conf: empty \"password\"");
    checkFingerprint(textAt(reality, "fingerprint"));
    const std::string shortId = textAt(reality, "shortId");
    // At most 16 characters, and those must pass isHex.
    if (shortId.size() > 16 || !isHex(shortId))
        refuse("infra/conf: invalid \"shortId\": " + shortId);
    if (const std::string spiderX = textAt(reality, "spiderX"); !spiderX.empty() && spiderX.front() != '/')
        refuse("infra/conf: invalid \"spiderX\": " + spiderX);
    if (const std::string verify = textAt(reality, "mldsa65Verify"); !verify.empty()) {
        if (base64UrlLength(verify) != kMldsa65PublicKeyBytes)
            refuse("infra/conf: invalid \"mldsa65Verify\": " + verify);
    }
}

void checkTls(const Json& tls)
{
    // The key's mere presence is refused, whatever its value.
    if (tls.is_object() && tls.contains("allowInsecure"))
        refuse("infra/conf: failed to build TLS config > infra/conf: \"allowInsecure\" is a removed feature, use "
               "\"pinnedPeerCertSha256\" or \"verifyPeerCertByName\" instead");
    checkFingerprint(textAt(tls, "fingerprint"));
}

void checkMasks(const Json& finalmask)
{
    // A missing finalmask arrives as member's null and is skipped. Lists that are not arrays are
    // skipped too, but a mask without a type reads as "" and is refused.
    if (finalmask.is_null())
        return;
    for (const auto& [list, known] : {std::pair{"tcp", &kTcpMasks}, std::pair{"udp", &kUdpMasks}}) {
        const Json& masks = member(finalmask, list);
        if (!masks.is_array())
            continue;
        for (const auto& mask : masks)
            if (!known->count(textAt(mask, "type")))
                refuse("infra/conf: failed to build mask config: unknown mask type: " + textAt(mask, "type"));
    }
}

void checkStream(const Json& stream)
{
    if (!stream.is_object())
        return;
    // A missing or empty network counts as "raw". Lowercasing lets "TCP" or "XHTTP" match the
    // lowercase sets.
    const std::string network = lower(textAt(stream, "network").empty() ? "raw" : textAt(stream, "network"));
    if (kRefusedNetworks.count(network))
        refuse("infra/conf: failed to build stream settings: unknown transport protocol: " + network);
    const std::string security = lower(textAt(stream, "security"));
    if (security == "reality")
        checkReality(member(stream, "realitySettings"), network);
    if (security == "tls")
        checkTls(member(stream, "tlsSettings"));
    // Both names share the XHTTP mode rule.
    if (network == "xhttp" || network == "splithttp") {
        const std::string mode = textAt(member(stream, "xhttpSettings"), "mode");
        if (!kXhttpModes.count(mode))
            refuse("infra/conf: failed to build XHTTP config: unsupported mode: " + mode);
    }
    checkMasks(member(stream, "finalmask"));
}

// The objects that describe a server: "vnext" or "servers" entries.
std::vector<const Json*> serverEntries(const Json& settings)
{
    // Gathers entries from both lists in that order. The pointers point into settings, so they are
    // only used while the caller's settings object lives.
    std::vector<const Json*> entries;
    for (const char* list : {"vnext", "servers"}) {
        const Json& found = member(settings, list);
        if (found.is_array())
            for (const auto& entry : found)
                entries.push_back(&entry);
    }
    return entries;
}

void checkVless(const Json& settings)
{
    for (const Json* server : serverEntries(settings)) {
        const Json& users = member(*server, "users");
        if (!users.is_array())
            continue;
        for (const auto& user : users) {
            const std::string flow = textAt(user, "flow");
            if (!kVlessFlows.count(flow))
                refuse("infra/conf: VLESS users: \"flow\" doesn't support \"" + flow + "\" in this version");
            const std::string encryption = textAt(user, "encryption");
            // rfind with position 0 is a prefix test. An absent encryption reads as "" and is
            // refused.
            if (encryption != "none" && encryption.rfind("mlkem768x25519plus.", 0) != 0)
                refuse("infra/conf: VLESS users: please add/set \"encryption\":\"none\" for every user");
        }
    }
}

void checkShadowsocks(const Json& settings)
{
    for (const Json* server : serverEntries(settings)) {
        // The method is compared lowercased, and a missing one reads as "" and is refused.
        const std::string method = lower(textAt(*server, "method"));
        if (!kShadowsocksMethods.count(method))
            refuse("infra/conf: failed to build Shadowsocks config > unknown cipher method: " + method);
    }
}

} // namespace

void checkOutboundLikeTheCore(const Json& outbound)
{
    // Unlike network and security, protocol is compared without lowercasing, so "VLESS" gets only
    // the stream checks.
    const std::string protocol = textAt(outbound, "protocol");
    try {
        checkStream(member(outbound, "streamSettings"));
        if (protocol == "vless")
            checkVless(member(outbound, "settings"));
        else if (protocol == "shadowsocks")
            checkShadowsocks(member(outbound, "settings"));
    } catch (const std::runtime_error& error) {
        // A refusal such as "infra/conf: unknown fingerprint: x" from an outbound tagged "proxy"
        // becomes "infra/conf: failed to build outbound config with tag proxy > infra/conf:
        // unknown fingerprint: x".
        throw std::runtime_error("infra/conf: failed to build outbound config with tag " + textAt(outbound, "tag")
                                 + " > " + error.what());
    }
}
