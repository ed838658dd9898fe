#include "profile_factory.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "features/keys/key_parser.h"
#include "features/keys/share_uri.h"
#include "features/keys/vmess_members.h"
#include "l10n/l10n.h"
#include "utils/text/base64_text.h"
#include "utils/text/decimal_text.h"
#include "utils/text/white_space.h"

namespace norv {
namespace {

// Ids must not change between versions: every UTF-16 code unit that is not
// an ASCII letter, digit, "_" or "-" becomes "-".
constexpr std::array<bool, 128> kIdCharacters = [] {
    std::array<bool, 128> keep{};
    for (char16_t c = 0; c < 128; ++c)
        keep[c] = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_'
                  || c == u'-';
    return keep;
}();

char16_t idCharacter(char16_t c)
{
    return c < 128 && kIdCharacters[c] ? c : u'-';
}

// Copies `text` into an id as it goes, mapped unit by unit: the pieces are
// short, so one loop beats a copy and a second pass.
char16_t* copyIdText(QStringView text, char16_t* out)
{
    for (const char16_t c : std::u16string_view(text.utf16(), text.size()))
        *out++ = idCharacter(c);
    return out;
}

// Host names are nearly always lower-case ASCII already: no case mapping then.
QString lowerCased(QStringView text)
{
    const bool plain = std::none_of(text.begin(), text.end(), [](QChar c) {
        return (c.unicode() >= u'A' && c.unicode() <= u'Z') || c.unicode() >= 0x80;
    });
    return plain ? text.toString() : text.toString().toLower();
}

// At least the length of what writeSignature() writes.
qsizetype signatureSize(const LinkQuery& query)
{
    qsizetype size = 0;
    for (const LinkQuery::Pair& pair : query.pairs())
        size += pair.name.size() + pair.value.size() + 2;
    return size;
}

// Writes "name=v1,v2&..." with names sorted by UTF-16 code units and the
// values of one name in the order given, mapped the way ids are; returns the
// end of what it wrote.
char16_t* writeSignature(LinkQuery& query, char16_t* out)
{
    query.sortByName();
    const auto pairs = query.pairs();
    for (size_t i = 0; i < pairs.size(); ++i) {
        const bool sameName = i > 0 && pairs[i - 1].name == pairs[i].name;
        if (sameName) {
            *out++ = idCharacter(u',');
        } else {
            if (i > 0)
                *out++ = idCharacter(u'&');
            out = copyIdText(pairs[i].name, out);
            *out++ = idCharacter(u'=');
        }
        out = copyIdText(pairs[i].value, out);
    }
    return out;
}

} // namespace

QList<Profile> ProfileFactory::fromAllKeys(const QString& text, const Origin& origin)
{
    QList<Profile> profiles;
    const QStringList links = extractAllLinks(trimmedView(text));
    if (links.isEmpty())
        return profiles;
    // Chosen once: every profile of one import is named in the same language.
    const QString defaultName = L10n::instance().s().profileNew();
    profiles.reserve(links.size());
    for (const QString& link : links)
        // Built in place: a profile is large enough that moving it in costs.
        if (!buildProfile(link, origin, defaultName, profiles.emplaceBack()))
            profiles.removeLast();
    return profiles;
}

QStringList ProfileFactory::extractAllLinks(QStringView text)
{
    // Base64 has no ":", so a block that decodes holds no link of its own:
    // decoding it first spares a scan of the whole block for link lines.
    if (text.size() >= 8) {
        if (const auto decoded = decodeBase64Padded(text))
            return scanLinks(*decoded);
    }
    QStringList links = scanLinks(text);
    if (!links.isEmpty())
        return links;
    if (const auto decoded = tryDecodeWrappedBase64(text))
        return scanLinks(*decoded);
    return {};
}

QStringList ProfileFactory::scanLinks(QStringView text)
{
    QStringList links;
    for (QStringView line : text.tokenize(u'\n')) {
        const QStringView trimmed = trimmedView(line);
        if (matchLinkPrefix(trimmed))
            links.append(trimmed.toString());
    }
    if (links.isEmpty()) {
        const QStringView whole = trimmedView(text);
        if (matchLinkPrefix(whole))
            links.append(whole.toString());
    }
    return links;
}

std::optional<QString> ProfileFactory::tryDecodeWrappedBase64(QStringView text)
{
    // Blocks also come wrapped over lines: white space anywhere is dropped.
    const QString compact = removeWhiteSpace(text);
    if (compact.size() == text.size() || compact.size() < 8)
        return std::nullopt;
    return decodeBase64Padded(compact);
}

std::optional<ProfileProtocol> ProfileFactory::protocolFromLink(QStringView link)
{
    const LinkPrefix* prefix = matchLinkPrefix(link);
    return prefix ? std::optional(prefix->protocol) : std::nullopt;
}

std::optional<ProfileFactory::Endpoint> ProfileFactory::extractEndpoint(const QString& link, ProfileProtocol protocol)
{
    if (protocol == ProfileProtocol::vmess)
        return parseVmessEndpoint(link);
    if (protocol == ProfileProtocol::shadowsocks)
        return parseShadowsocksEndpoint(link);
    // Only what the profile keeps is copied out of the link.
    const auto uri = ShareUriParts::parse(link);
    if (!uri)
        return std::nullopt;
    Endpoint endpoint;
    endpoint.host = lowerCased(uri->host);
    endpoint.port = uri->port;
    if (!uri->userInfo.isEmpty())
        endpoint.userId = uri->userInfo.toString();
    if (uri->query)
        endpoint.query.addQuery(*uri->query);
    if (uri->fragment)
        endpoint.fragment = percentDecode(*uri->fragment);
    return endpoint;
}

std::optional<ProfileFactory::Endpoint> ProfileFactory::parseVmessEndpoint(const QString& link)
{
    auto decoded = decodeBase64Trimmed(QStringView(link).sliced(8));
    if (!decoded || decoded->isEmpty())
        return std::nullopt;
    // The query keeps the JSON text and its unescaped strings: the fields
    // and the parameters only view them.
    Endpoint endpoint;
    auto& query = endpoint.query;
    auto json = VmessMembers::read(query.keep(std::move(*decoded)));
    if (!json)
        return std::nullopt;
    for (QString& text : json->takeDecoded())
        query.keep(std::move(text));

    const auto member = [&json](VmessMembers::Name name) { return json->text(name).value_or(QStringView()); };
    const auto host = json->text(VmessMembers::add) ? json->text(VmessMembers::add) : json->text(VmessMembers::host);
    const auto& portText = json->text(VmessMembers::port);
    const qint64 port = portText ? parseDecimalInteger(*portText).value_or(-1) : -1;
    endpoint.host = lowerCased(withoutHostBrackets(host.value_or(QStringView())));
    if (endpoint.host.isEmpty() || port <= 0 || port > 65535)
        return std::nullopt;
    endpoint.port = int(port);

    const QStringView id = member(VmessMembers::id);
    const QStringView path = member(VmessMembers::path);
    const auto& net = json->text(VmessMembers::net);
    const QStringView network = (net ? net : json->text(VmessMembers::type)).value_or(u"tcp");
    const QStringView tls = member(VmessMembers::tls);
    const QStringView sni = member(VmessMembers::sni);

    if (!id.isEmpty())
        query.add(u"id", id);
    if (!path.isEmpty())
        query.add(u"path", path);
    if (!network.isEmpty())
        query.add(u"type", network);
    if (!tls.isEmpty())
        query.add(u"security", tls == u"tls" ? u"tls" : u"none");
    if (!sni.isEmpty())
        query.add(u"sni", sni);
    endpoint.fragment = member(VmessMembers::ps).toString();
    endpoint.userId = id.toString();
    return endpoint;
}

std::optional<ProfileFactory::Endpoint> ProfileFactory::parseShadowsocksEndpoint(const QString& link)
{
    const auto uri = ShareUriParts::parse(link);
    if (!uri)
        return std::nullopt;
    QString host = lowerCased(uri->host);
    int port = uri->port;

    std::optional<QString> method;
    std::optional<QString> password;
    const auto splitCredentials = [&](QStringView credentials) {
        const qsizetype colon = credentials.indexOf(u':');
        if (colon < 0)
            return false;
        method = credentials.first(colon).toString();
        password = credentials.sliced(colon + 1).toString();
        return true;
    };
    if (!splitCredentials(uri->userInfo) && !uri->userInfo.isEmpty()) {
        if (const auto decoded = decodeBase64Trimmed(uri->userInfo))
            splitCredentials(*decoded);
    }

    if (host.isEmpty() || port <= 0) {
        const auto decoded = decodeBase64Trimmed(shadowsocksLegacyBlock(link));
        if (!decoded || decoded->isEmpty())
            return std::nullopt;
        const QString innerLink = QStringLiteral("ss://") + *decoded;
        const auto inner = ShareUriParts::parse(innerLink);
        if (!inner || inner->host.isEmpty() || inner->port < 0)
            return std::nullopt;
        host = lowerCased(inner->host);
        port = inner->port;
        splitCredentials(inner->userInfo);
    }
    if (port <= 0)
        return std::nullopt;

    Endpoint endpoint;
    endpoint.host = std::move(host);
    endpoint.port = port;
    if (method && !method->isEmpty())
        endpoint.query.insert(u"method", *method);
    endpoint.userId = method ? method : password;
    // The provider's name for the server, as for every other protocol; the
    // id never included it.
    if (uri->fragment)
        endpoint.fragment = percentDecode(*uri->fragment);
    return endpoint;
}

bool ProfileFactory::buildProfile(const QString& link, const Origin& origin, const QString& defaultName,
                                  Profile& profile)
{
    const auto protocol = protocolFromLink(link);
    if (!protocol)
        return false;
    auto endpoint = extractEndpoint(link, *protocol);
    if (!endpoint || endpoint->host.isEmpty() || endpoint->port <= 0)
        return false;

    const QString name = endpoint->fragment.isEmpty() ? defaultName : endpoint->fragment;
    // The id is written straight into one buffer of its final size.
    const QStringView prefix = origin.subscriptionId ? QStringView(*origin.subscriptionId) : QStringView(u"k");
    const QString protocolName = profileProtocolName(*protocol);
    char16_t portText[16];
    char16_t* const portEnd = std::end(portText);
    char16_t* portBegin = portEnd;
    for (unsigned port = unsigned(endpoint->port); port != 0 || portBegin == portEnd; port /= 10)
        *--portBegin = char16_t(u'0' + port % 10);
    const QStringView userId = endpoint->userId ? QStringView(*endpoint->userId) : QStringView();
    QString id(prefix.size() + protocolName.size() + endpoint->host.size() + (portEnd - portBegin) + userId.size() + 5
                   + signatureSize(endpoint->query),
               Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(id.data());
    char16_t* out = copyIdText(prefix, begin);
    *out++ = u'-';
    out = copyIdText(protocolName, out);
    *out++ = u'-';
    out = copyIdText(endpoint->host, out);
    *out++ = u'-';
    out = std::copy(portBegin, portEnd, out);
    *out++ = u'-';
    out = copyIdText(userId, out);
    *out++ = u'-';
    out = writeSignature(endpoint->query, out);
    id.truncate(out - begin);

    profile.id = std::move(id);
    profile.name = name;
    profile.serverName = name;
    profile.protocol = *protocol;
    profile.host = std::move(endpoint->host);
    profile.port = endpoint->port;
    profile.userId = std::move(endpoint->userId);
    profile.tlsEnabled = true;
    profile.rawKey = link;
    profile.expiresAt = origin.expiresAt;
    profile.subscriptionId = origin.subscriptionId;
    profile.subscriptionUrl = origin.subscriptionUrl;
    return true;
}

} // namespace norv
