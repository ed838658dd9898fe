/*
 * Turns share links into the core's outbound JSON and, before a session, replaces server host
 * names with resolved IPv4 addresses. fromLink picks a builder by scheme (vless, vmess, trojan,
 * ss, hysteria2 or hy2). The builders read the link into host, port, credentials and query
 * parameters, and those with a transport hand the parameters to streamSettings, which adds the
 * network, then the REALITY or TLS security, then the transport settings. Optional `notes` collect
 * log texts about requests the core cannot honour. pinAddresses groups the pinnable outbounds by
 * host, resolves each distinct host once through a resolver (lookupIpv4 by default) and writes the
 * first address back into every entry of that group.
 */
#include "xray_outbound.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include <QHash>
#include <QHostAddress>
#include <QHostInfo>
#include <QTimer>

#include "callback_awaiter.h"
#include "dispatcher.h"
#include "features/keys/share_uri.h"
#include "features/keys/vmess_members.h"
#include "utils/exception.h"
#include "utils/json/shallow_json.h"
#include "utils/logger.h"
#include "utils/text/base64_text.h"
#include "utils/text/decimal_text.h"
#include "utils/text/white_space.h"
#include "xray_json.h"

using namespace Qt::StringLiterals;

namespace norv {
namespace {

using Json = XrayOutbound::Json;
using Params = XrayOutbound::Params;
using namespace xrayjson;

// Only the exact texts "1" and "true" count; "True" or "yes" do not.
bool truthy(const Params& params, QStringView name)
{
    const QStringView value = params.value(name);
    return value == u"1" || value == u"true";
}

// The first of `names` that the link gives (even empty), else `fallback`.
QStringView firstGiven(const Params& params, std::initializer_list<QStringView> names, QStringView fallback = {})
{
    // A parameter given with an empty value still wins. For example "sni=&peer=x" yields an empty
    // name, not "x".
    for (const QStringView name : names) {
        if (const auto value = params.find(name))
            return *value;
    }
    return fallback;
}

// `text` lower-cased; viewed as it is when it has no capitals and is ASCII,
// as link parameters nearly always are, else lower-cased into `storage`.
QStringView lowerCased(QStringView text, QString& storage)
{
    // The result views either `text` or `storage`, so the caller's storage must outlive it.
    const bool plain = std::none_of(text.begin(), text.end(), [](QChar c) {
        return (c.unicode() >= u'A' && c.unicode() <= u'Z') || c.unicode() >= 0x80;
    });
    if (plain)
        return text;
    storage = text.toString().toLower();
    return storage;
}

std::optional<Json> jsonObject(QStringView text)
{
    return parseShallowJsonObject(utf8(text));
}

// A link as views of its text (which must outlive it); only the host is
// copied, lower-cased.
struct LinkParts {
    ShareUriParts parts;
    QString host;

    // An absent port is stored as a negative number and becomes 443.
    int portOr443() const { return parts.port >= 0 ? parts.port : 443; }
};

LinkParts parseUri(const QString& link)
{
    // Throws rather than returning none, so a malformed link fails the whole fromLink call.
    auto parts = ShareUriParts::parse(link);
    if (!parts)
        throw Exception(u"ссылка не читается как URI"_s);
    const QString host = parts->host.toString().toLower();
    return {*parts, host};
}

QString decodeStrict(const QString& text)
{
    // Text without escapes is returned as it is, with no decoding pass.
    if (decodesToItself(text))
        return text;
    auto decoded = percentDecodeStrict(text);
    if (!decoded)
        throw Exception(u"в ссылке неверная %-последовательность"_s);
    return std::move(*decoded);
}

// A part of a link strictly percent-decoded, as UTF-8.
std::string decodedUtf8(QStringView text)
{
    return decodesToItself(text) ? utf8(text) : utf8(decodeStrict(text.toString()));
}

Params queryParams(const LinkParts& link)
{
    const auto& query = link.parts.query;
    // A broken escape anywhere in the query is as fatal as one in the user part.
    if (query && !decodesToItself(*query))
        decodeStrict(query->toString());
    return Params(query.value_or(QStringView()));
}

// Room is left for "streamSettings".
Json outbound(const QString& tag, const char* protocol, Json settings)
{
    // object<1> leaves room for a fourth member, so adding "streamSettings" later does not regrow
    // the ordered member vector.
    return object<1>("tag", utf8(tag), "protocol", protocol, "settings", std::move(settings));
}

Json vnext(QStringView address, qint64 port, Json user)
{
    return object("vnext", single(object("address", utf8(address), "port", port, "users", single(std::move(user)))));
}

std::optional<Json> vless(const QString& link, const QString& tag, QStringList* notes)
{
    const LinkParts uri = parseUri(link);
    const Params params = queryParams(uri);
    const QStringView encryption = params.value(u"encryption");
    // The user object has room for an optional "flow". The id is the percent-decoded user part,
    // and an absent or empty encryption becomes "none".
    Json user = object<1>("id", decodedUtf8(uri.parts.userInfo), "encryption",
                          encryption.isEmpty() ? "none" : utf8(encryption));
    if (const QStringView flow = params.value(u"flow"); !flow.isEmpty())
        add(user, "flow", utf8(flow));
    Json result = outbound(tag, "vless", vnext(uri.host, uri.portOr443(), std::move(user)));
    add(result, "streamSettings", XrayOutbound::streamSettings(params, uri.host, notes));
    return result;
}

// The text form of a member of a VMess object: texts as they are, other
// values as JSON; absent and null give none.
std::optional<QString> memberText(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    // Non-string values are written as JSON, so a numeric port 443 reads as the text "443" and
    // true reads as "true".
    return QString::fromStdString(found->is_string() ? found->get<std::string>() : found->dump());
}

// The members of a VMess link's JSON as memberText() gives them, so that the
// core reads the values the link means. Links carry a flat object of texts
// and small numbers, read in one pass without building a document; anything
// else (nesting, fractions, a byte-order mark) goes to the full parser, which
// also bounds nesting. None unless the text is one JSON object the core's
// writer accepts.
std::optional<std::array<std::optional<QString>, VmessMembers::nameCount>> vmessMemberTexts(const QString& json)
{
    std::array<std::optional<QString>, VmessMembers::nameCount> texts;
    // The fast path is used only when the reader accepts the text and reports it flat; otherwise
    // the full parser decides, and a text that is not one object gives none.
    if (const auto members = VmessMembers::read(json); members && members->flat()) {
        for (size_t i = 0; i < texts.size(); ++i) {
            if (const auto& text = members->text(VmessMembers::Name(i)))
                texts[i] = text->toString();
        }
        return texts;
    }
    const auto object = jsonObject(json);
    if (!object)
        return std::nullopt;
    for (size_t i = 0; i < texts.size(); ++i)
        texts[i] = memberText(*object, VmessMembers::kNames[i].data());
    return texts;
}

std::optional<Json> vmess(const QString& link, const QString& tag, QStringList* notes)
{
    const auto decoded = decodeBase64IgnoringWhiteSpace(QStringView(link).sliced(8));
    if (!decoded)
        return std::nullopt;
    const auto members = vmessMemberTexts(*decoded);
    if (!members)
        return std::nullopt;
    const auto text = [&members](VmessMembers::Name name) { return (*members)[name].value_or(QString()); };
    // Host names are kept lower-cased and IPv6 literals bare, as for every link.
    const QString address = withoutHostBrackets(text(VmessMembers::add)).toString().toLower();
    // An absent or non-numeric port becomes 0, which the check below rejects together with an
    // empty address.
    const qint64 port = parseDecimalInteger(text(VmessMembers::port)).value_or(0);
    if (address.isEmpty() || port <= 0)
        return std::nullopt;

    Params params;
    const QString net = text(VmessMembers::net);
    // An absent net becomes "tcp", which networkName maps to "raw". Security is TLS only for the
    // exact text "tls"; any other value, including "TLS", gives "none".
    params.insert(u"type", net.isEmpty() ? u"tcp"_s : net);
    params.insert(u"security", (*members)[VmessMembers::tls] == u"tls"_s ? u"tls"_s : u"none"_s);
    const std::pair<VmessMembers::Name, QStringView> passed[] = {
        {VmessMembers::sni, u"sni"}, {VmessMembers::host, u"host"}, {VmessMembers::path, u"path"},
        {VmessMembers::fp, u"fp"},   {VmessMembers::alpn, u"alpn"}, {VmessMembers::serviceName, u"serviceName"}};
    // Only non-empty members are passed on, so the builders' defaults (the address as the TLS
    // name, "/" for XHTTP) still apply.
    for (const auto& [member, name] : passed) {
        if (const QString value = text(member); !value.isEmpty())
            params.insert(name, value);
    }
    const QString scy = text(VmessMembers::scy);
    Json user = object("id", utf8(text(VmessMembers::id)), "security", scy.isEmpty() ? "auto" : utf8(scy));
    Json result = outbound(tag, "vmess", vnext(address, port, std::move(user)));
    add(result, "streamSettings", XrayOutbound::streamSettings(params, address, notes));
    return result;
}

std::optional<Json> trojan(const QString& link, const QString& tag, QStringList* notes)
{
    const LinkParts uri = parseUri(link);
    Params params = queryParams(uri);
    // Trojan runs over TLS unless the link names a security itself.
    if (!params.contains(u"security"))
        params.insert(u"security", u"tls"_s);
    Json server = object("address", utf8(uri.host), "port", uri.portOr443(), "password",
                         decodedUtf8(uri.parts.userInfo));
    Json result = outbound(tag, "trojan", object("servers", single(std::move(server))));
    add(result, "streamSettings", XrayOutbound::streamSettings(params, uri.host, notes));
    return result;
}

// Splits at the first colon, so "aes-256-gcm:pa:ss" gives the method "aes-256-gcm" and the
// password "pa:ss". A missing colon, or one at position 0 (no method), gives none.
std::optional<std::pair<QString, QString>> splitCredentials(const QString& credentials)
{
    const qsizetype colon = credentials.indexOf(u':');
    if (colon <= 0)
        return std::nullopt;
    return std::pair{credentials.first(colon), credentials.sliced(colon + 1)};
}

// Shadowsocks outbounds get no streamSettings and no notes.
std::optional<Json> shadowsocks(const QString& link, const QString& tag)
{
    QString host;
    int port = -1;
    std::optional<std::pair<QString, QString>> credentials;
    const auto uri = ShareUri::parse(link);
    if (uri && !uri->host.isEmpty() && uri->port >= 0) {
        // Credentials before the host, in clear or as Base64 of "method:password".
        QString userInfo = decodeStrict(uri->userInfo);
        // A user part without a colon is taken as Base64 of "method:password". If it does not
        // decode, it becomes empty and splitCredentials rejects it.
        if (!userInfo.contains(u':'))
            userInfo = decodeBase64IgnoringWhiteSpace(userInfo).value_or(QString());
        credentials = splitCredentials(userInfo);
        host = uri->host;
        port = uri->port;
    } else {
        const auto decoded = decodeBase64IgnoringWhiteSpace(shadowsocksLegacyBlock(link));
        if (!decoded)
            return std::nullopt;
        const auto inner = ShareUri::parse(u"ss://"_s + *decoded);
        if (!inner || inner->host.isEmpty() || inner->port < 0)
            return std::nullopt;
        credentials = splitCredentials(inner->userInfo);
        host = inner->host;
        port = inner->port;
    }
    if (!credentials)
        return std::nullopt;
    Json server = object("address", utf8(host), "port", port, "method", utf8(credentials->first), "password",
                         utf8(credentials->second));
    return outbound(tag, "shadowsocks", object("servers", single(std::move(server))));
}

std::optional<Json> finalmask(const Params& params)
{
    // A "fm" parameter holding a JSON object takes precedence. When it does not parse, the
    // salamander parameters are tried instead.
    if (const QStringView fm = params.value(u"fm"); !fm.isEmpty()) {
        if (auto object = jsonObject(fm))
            return object;
    }
    const QStringView password = params.value(u"obfs-password");
    if (params.value(u"obfs") == u"salamander" && !password.isEmpty())
        return object("udp", single(object("type", "salamander", "settings", object("password", utf8(password)))));
    return std::nullopt;
}

// The core no longer skips certificate checks ("allowInsecure" is refused):
// a pinned certificate or a name to verify stand in for them, and a link
// that only asks for no checks gets the normal ones.
void addCertificateChecks(Json& tls, const Params& params, QStringList* notes)
{
    const QStringView pinned = params.value(u"pcs");
    const QStringView verifyName = params.value(u"vcn");
    if (!pinned.isEmpty())
        add(tls, "pinnedPeerCertSha256", utf8(pinned));
    if (!verifyName.isEmpty())
        add(tls, "verifyPeerCertByName", utf8(verifyName));
    // The note is written only when the caller passed a notes list.
    if (pinned.isEmpty() && verifyName.isEmpty() && notes
        && (truthy(params, u"allowInsecure") || truthy(params, u"insecure")))
        notes->append(u"ссылка просит не проверять сертификат, но ядро больше этого не умеет: проверка обычная"_s);
}

std::optional<Json> hysteria2(const QString& link, const QString& tag, QStringList* notes)
{
    const QString normalized = u"hysteria2://"_s + link.sliced(link.indexOf(u"://"_s) + 3);
    const LinkParts uri = parseUri(normalized);
    const Params params = queryParams(uri);
    // Room for the two certificate members. The server name defaults to the host, and the ALPN to
    // h3; "h3,h2" becomes ["h3","h2"].
    Json tls = object<2>("serverName", utf8(firstGiven(params, {u"sni"}, uri.host)), "alpn",
                         textListOf(firstGiven(params, {u"alpn"}, u"h3").split(u',')));
    addCertificateChecks(tls, params, notes);
    // Room for "finalmask", added below only when the link gives one.
    Json stream = object<1>("network", "hysteria", "hysteriaSettings",
                            object("version", 2, "auth", decodedUtf8(uri.parts.userInfo)), "security", "tls",
                            "tlsSettings", std::move(tls));
    if (auto mask = finalmask(params))
        add(stream, "finalmask", std::move(*mask));
    // The address and port live in the outbound's settings, while the password goes into
    // hysteriaSettings as "auth".
    Json result = outbound(tag, "hysteria", object("version", 2, "address", utf8(uri.host), "port", uri.portOr443()));
    add(result, "streamSettings", std::move(stream));
    return result;
}

QString networkName(const Params& params)
{
    QString storage;
    // The type is lower-cased before matching, so "WS" becomes "ws". Any type not listed here is
    // passed on unchanged.
    const QStringView type = lowerCased(params.value(u"type", u"tcp"), storage);
    if (type == u"tcp")
        return u"raw"_s;
    if (type == u"splithttp" || type == u"http" || type == u"h2")
        return u"xhttp"_s;
    return type.toString();
}

void addSecurity(Json& stream, const Params& params, QStringView fallbackServerName, QStringList* notes)
{
    QString storage;
    // Any security other than "reality" or "tls", including the default "none", adds no security
    // members.
    const QStringView security = lowerCased(params.value(u"security", u"none"), storage);
    const QStringView serverName = firstGiven(params, {u"sni", u"peer"});
    const QStringView fingerprint = params.value(u"fp");
    if (security == u"reality"_s) {
        // Unlike TLS, REALITY gets no fallback server name, so it may be left empty here; pinGroup
        // fills such names with the host it replaces. An absent fingerprint becomes "chrome".
        Json reality = object<2>("serverName", utf8(serverName), "fingerprint",
                                 fingerprint.isEmpty() ? "chrome" : utf8(fingerprint), "publicKey",
                                 utf8(params.value(u"pbk")), "shortId", utf8(params.value(u"sid")));
        if (const QStringView spiderX = params.value(u"spx"); !spiderX.isEmpty())
            add(reality, "spiderX", utf8(spiderX));
        if (const QStringView verify = params.value(u"pqv"); !verify.isEmpty())
            add(reality, "mldsa65Verify", utf8(verify));
        add(stream, "security", "reality");
        add(stream, "realitySettings", std::move(reality));
    } else if (security == u"tls"_s) {
        // Room for exactly the four optional members below: fingerprint, alpn and the two
        // certificate checks.
        Json tls = object<4>("serverName", utf8(serverName.isEmpty() ? fallbackServerName : serverName));
        if (!fingerprint.isEmpty())
            add(tls, "fingerprint", utf8(fingerprint));
        if (const QStringView alpn = params.value(u"alpn"); !alpn.isEmpty())
            add(tls, "alpn", textListOf(alpn.split(u',')));
        addCertificateChecks(tls, params, notes);
        add(stream, "security", "tls");
        add(stream, "tlsSettings", std::move(tls));
    }
}

void addTransport(Json& stream, const QString& network, const Params& params)
{
    const QStringView path = params.value(u"path");
    const QStringView host = params.value(u"host");
    if (network == u"ws"_s || network == u"httpupgrade"_s) {
        Json settings = objectWithRoom(2);
        if (!path.isEmpty())
            add(settings, "path", utf8(path));
        if (!host.isEmpty())
            add(settings, "host", utf8(host));
        add(stream, network == u"ws"_s ? "wsSettings" : "httpupgradeSettings", std::move(settings));
    } else if (network == u"grpc"_s) {
        // The service name comes from "serviceName", then "service_name", and finally falls back
        // to the path.
        Json settings = object<2>("serviceName", utf8(firstGiven(params, {u"serviceName", u"service_name"}, path)));
        if (const QStringView authority = params.value(u"authority"); !authority.isEmpty())
            add(settings, "authority", utf8(authority));
        if (params.value(u"mode") == u"multi"_s)
            add(settings, "multiMode", true);
        add(stream, "grpcSettings", std::move(settings));
    } else if (network == u"xhttp"_s) {
        Json settings = object<3>("path", path.isEmpty() ? "/" : utf8(path));
        if (!host.isEmpty())
            add(settings, "host", utf8(host));
        if (const QStringView mode = params.value(u"mode"); !mode.isEmpty())
            add(settings, "mode", utf8(mode));
        if (const QStringView extra = params.value(u"extra"); !extra.isEmpty()) {
            // An "extra" that is not a JSON object is dropped without a note.
            if (auto extraObject = jsonObject(extra))
                add(settings, "extra", std::move(*extraObject));
        }
        add(stream, "xhttpSettings", std::move(settings));
    } else if (network == u"raw"_s && params.value(u"headerType") == u"http"_s) {
        Json request = objectWithRoom(2);
        if (!path.isEmpty())
            add(request, "path", single(utf8(path)));
        if (!host.isEmpty())
            add(request, "headers", object("Host", single(utf8(host))));
        add(stream, "rawSettings", object("header", object("type", "http", "request", std::move(request))));
    }
}

// ---- Pinning ----

bool isAddressLiteral(const QString& text)
{
    // Literals are skipped by pinning because they need no lookup.
    QHostAddress address;
    return address.setAddress(text)
           && (address.protocol() == QAbstractSocket::IPv4Protocol
               || address.protocol() == QAbstractSocket::IPv6Protocol);
}

const Json* objectMember(const Json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_object() ? &*found : nullptr;
}

struct PinnedEntry {
    // The object whose "address" names the server.
    Json* server = nullptr;
    // REALITY settings whose "serverName" is empty: the core would send the
    // address as the server name, so they take the host name that pinning
    // replaces.
    Json* unnamedReality = nullptr;
};

Json* unnamedReality(Json& stream)
{
    const auto reality = stream.find("realitySettings");
    if (reality == stream.end() || !reality->is_object())
        return nullptr;
    const auto serverName = reality->find("serverName");
    // A serverName that is absent or an empty string counts as unnamed; a non-string serverName
    // does not.
    const bool unnamed = serverName == reality->end()
                         || (serverName->is_string() && serverName->get_ref<const std::string&>().empty());
    return unnamed ? &*reality : nullptr;
}

// The entry of an outbound worth pinning: REALITY servers (their server name
// is not the address, so the address may be resolved freely) and Hysteria2
// servers with a TLS server name.
PinnedEntry serverEntry(Json& outbound)
{
    if (!outbound.is_object())
        return {};
    const auto settings = outbound.find("settings");
    const auto streamMember = outbound.find("streamSettings");
    if (settings == outbound.end() || !settings->is_object() || streamMember == outbound.end()
        || !streamMember->is_object())
        return {};
    Json* stream = &*streamMember;
    const Json protocol = outbound.value("protocol", Json());
    // For Hysteria2 the address sits directly in settings, so that object is the entry. It is
    // pinned only when its TLS name is a non-empty string, so the certificate is still checked
    // against the host name.
    if (protocol == "hysteria") {
        const Json* tls = objectMember(*stream, "tlsSettings");
        if (!tls)
            return {};
        const auto serverName = tls->find("serverName");
        const bool named = serverName != tls->end() && serverName->is_string()
                           && !serverName->get_ref<const std::string&>().empty();
        return named ? PinnedEntry{&*settings} : PinnedEntry{};
    }
    // VMess and Shadowsocks outbounds, and VLESS or Trojan without REALITY, are never pinned.
    if (protocol != "vless" && protocol != "trojan")
        return {};
    if (stream->value("security", Json()) != "reality")
        return {};
    // "servers" is tried only when "vnext" is absent or null. A list with anything other than
    // exactly one object entry is not pinned.
    auto list = settings->find("vnext");
    if (list == settings->end() || list->is_null())
        list = settings->find("servers");
    if (list == settings->end() || !list->is_array() || list->size() != 1 || !list->front().is_object())
        return {};
    return {&list->front(), unnamedReality(*stream)};
}

struct HostGroup {
    QString host;
    std::vector<PinnedEntry> entries;
};

// `group` points into the caller's vector and `resolve` into its frame; both must stay in place
// until this task ends.
QCoro::Task<void> pinGroup(HostGroup* group, XrayOutbound::Resolver* resolve)
{
    QStringList addresses;
    try {
        // Any failure, such as a timeout or a resolver error, leaves the domain in place instead
        // of failing the session.
        addresses = co_await (*resolve)(group->host, XrayOutbound::kLookupTimeout);
    } catch (...) {
        logVpnInfo(u"Нода %1: не зарезолвилась заранее (%2), оставляем домен"_s.arg(
            group->host, toolkit::describeException(std::current_exception())));
        co_return;
    }
    // An empty answer, for example a host with only IPv6 addresses under lookupIpv4, also leaves
    // the domain.
    if (addresses.isEmpty())
        co_return;
    // Every entry of the group gets the same first address, and unnamed REALITY settings take the
    // host name so the core does not send the address as the server name.
    for (const PinnedEntry& entry : group->entries) {
        (*entry.server)["address"] = utf8(addresses.first());
        if (entry.unnamedReality)
            (*entry.unnamedReality)["serverName"] = utf8(group->host);
    }
    logVpnInfo(u"Нода %1 → %2"_s.arg(group->host, addresses.first()));
}

} // namespace

std::optional<Json> XrayOutbound::fromLink(const QString& rawLink, const QString& tag, QStringList* notes)
{
    // Links nearly always come trimmed already: no copy then.
    const QStringView trimmed = trimmedView(rawLink);
    // The link is trimmed of white space before the scheme is matched, so a leading space does not
    // hide it.
    const QString link = trimmed.size() == rawLink.size() ? rawLink : trimmed.toString();
    // Schemes are ASCII: compared as such, without Unicode case folding,
    // unless the link itself starts with other characters.
    const auto starts = [&link](QLatin1StringView prefix) {
        if (link.size() < prefix.size())
            return false;
        for (qsizetype i = 0; i < prefix.size(); ++i) {
            const char16_t c = link[i].unicode();
            if (c >= 0x80)
                return link.startsWith(prefix, Qt::CaseInsensitive);
            if ((c >= u'A' && c <= u'Z' ? c + 32 : c) != char16_t(prefix[i].unicode()))
                return false;
        }
        return true;
    };
    if (starts("vless://"_L1))
        return vless(link, tag, notes);
    if (starts("hysteria2://"_L1) || starts("hy2://"_L1))
        return hysteria2(link, tag, notes);
    if (starts("trojan://"_L1))
        return trojan(link, tag, notes);
    if (starts("ss://"_L1))
        return shadowsocks(link, tag);
    if (starts("vmess://"_L1))
        return vmess(link, tag, notes);
    // An unknown scheme gives none. Malformed links of a known scheme may instead throw from the
    // builders.
    return std::nullopt;
}

Json XrayOutbound::streamSettings(const Params& params, QStringView fallbackServerName, QStringList* notes)
{
    const QString network = networkName(params);
    // network, security and its settings, transport settings
    Json stream = object<3>("network", utf8(network));
    addSecurity(stream, params, fallbackServerName, notes);
    addTransport(stream, network, params);
    return stream;
}

QCoro::Task<void> XrayOutbound::pinAddresses(Json& outbounds, Resolver resolve)
{
    // Without a resolver, hosts are looked up as IPv4 through QHostInfo.
    if (!resolve)
        resolve = &XrayOutbound::lookupIpv4;
    std::vector<HostGroup> groups;
    QHash<QString, size_t> groupOfHost; // first-seen order stays in `groups`
    // A non-array value has nothing to pin, and the function finishes at once.
    if (outbounds.is_array()) {
        for (Json& element : outbounds) {
            const PinnedEntry entry = serverEntry(element);
            if (!entry.server)
                continue;
            const auto address = entry.server->find("address");
            if (address == entry.server->end() || !address->is_string())
                continue;
            const QString host = QString::fromStdString(address->get_ref<const std::string&>());
            // Grouping is by exact host text, so each distinct host is looked up once even when
            // several outbounds share it.
            if (host.isEmpty() || isAddressLiteral(host))
                continue;
            auto known = groupOfHost.constFind(host);
            if (known == groupOfHost.cend()) {
                known = groupOfHost.insert(host, groups.size());
                groups.push_back(HostGroup{host, {}});
            }
            groups[*known].entries.push_back(entry);
        }
    }
    // All lookups start at once; awaiting them in turn waits for every one.
    std::vector<QCoro::Task<void>> running;
    running.reserve(groups.size());
    // `groups` is not resized after this point, so the pointers handed to pinGroup stay valid.
    // `outbounds` must also outlive this task, because the entries point into it.
    for (HostGroup& group : groups)
        running.push_back(pinGroup(&group, &resolve));
    for (auto& task : running)
        co_await std::move(task);
}

QCoro::Task<QStringList> XrayOutbound::lookupIpv4(QString host, std::chrono::milliseconds limit)
{
    // Both the timer and the lookup report through `context`, so their callbacks are dropped when
    // this frame ends.
    QObject context;
    QTimer timer;
    timer.setSingleShot(true);
    int lookupId = -1;
    toolkit::CallbackAwaiter<std::optional<QHostInfo>> lookup([&](std::function<void(std::optional<QHostInfo>)> done) {
        // The completion is shared by the timeout and the lookup. Whichever runs first takes it
        // through std::exchange, and the other finds it null and does nothing, so `done` runs
        // once.
        auto settle = std::make_shared<std::function<void(std::optional<QHostInfo>)>>(std::move(done));
        QObject::connect(&timer, &QTimer::timeout, &context, [settle, &lookupId]() {
            // A lookup that outlives its limit is aborted before the awaiter is settled with none.
            QHostInfo::abortHostLookup(lookupId);
            if (auto finish = std::exchange(*settle, nullptr))
                finish(std::nullopt);
        });
        lookupId = QHostInfo::lookupHost(host, &context, [settle, &timer](const QHostInfo& info) {
            timer.stop();
            if (auto finish = std::exchange(*settle, nullptr))
                finish(info);
        });
        timer.start(limit);
    });
    const std::optional<QHostInfo> info = co_await lookup;
    if (!info)
        throw Exception(u"нет ответа за %1 с"_s.arg(limit.count() / 1000.0));
    if (info->error() != QHostInfo::NoError)
        throw Exception(info->errorString());
    QStringList addresses;
    // Only IPv4 addresses are kept, in the order the lookup returned them.
    for (const QHostAddress& address : info->addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            addresses.append(address.toString());
    }
    co_return addresses;
}

} // namespace norv
