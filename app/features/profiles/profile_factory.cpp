#include "profile_factory.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "l10n/l10n.h"
#include "features/keys/base64_text.h"
#include "features/keys/decimal_text.h"
#include "features/keys/key_parser.h"
#include "features/keys/share_uri.h"
#include "features/keys/white_space.h"
#include "json_reader.h"

namespace norv {
namespace {

// The members of a vmess link's JSON, each as text the way loosely typed
// generators write them: a number's or a flag's text as it stands.
struct VmessFields {
    std::optional<QString> add, host, port, id, path, net, type, tls, sni, ps;

    // None unless the text is one JSON object.
    static std::optional<VmessFields> read(QStringView json)
    {
        VmessFields fields;
        const std::pair<QStringView, std::optional<QString> VmessFields::*> members[] = {
            {u"add", &VmessFields::add}, {u"host", &VmessFields::host}, {u"port", &VmessFields::port},
            {u"id", &VmessFields::id},   {u"path", &VmessFields::path}, {u"net", &VmessFields::net},
            {u"type", &VmessFields::type}, {u"tls", &VmessFields::tls}, {u"sni", &VmessFields::sni},
            {u"ps", &VmessFields::ps},
        };
        const bool read = readObjectMembers(json, [&](QStringView key, JsonReader& reader) {
            const auto member = std::find_if(std::begin(members), std::end(members),
                                             [&](const auto& m) { return m.first == key; });
            if (member == std::end(members)) {
                reader.skipValue();
                return true;
            }
            std::optional<QString>& field = fields.*(member->second);
            switch (reader.peek()) {
            case JsonReader::Kind::null:
                reader.readNull();
                field.reset();
                break;
            case JsonReader::Kind::string:
                field = reader.readString();
                break;
            default:
                field = reader.readRaw().toString();
                break;
            }
            return true;
        });
        if (!read)
            return std::nullopt;
        return fields;
    }
};

QString stripBrackets(const QString& host)
{
    if (host.size() >= 2 && host.startsWith(u'[') && host.endsWith(u']'))
        return host.sliced(1, host.size() - 2);
    return host;
}

// Ids must not change between versions: every UTF-16 code unit that is not
// an ASCII letter, digit, "_" or "-" becomes "-".
constexpr std::array<bool, 128> kIdCharacters = [] {
    std::array<bool, 128> keep{};
    for (char16_t c = 0; c < 128; ++c)
        keep[c] = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_'
            || c == u'-';
    return keep;
}();

void sanitiseId(QString& id)
{
    char16_t* c = reinterpret_cast<char16_t*>(id.data());
    for (char16_t* const end = c + id.size(); c != end; ++c)
        *c = *c < 128 && kIdCharacters[*c] ? *c : u'-';
}

// Host names are nearly always lower-case ASCII already: no case mapping then.
QString lowerCased(QStringView text)
{
    const bool plain = std::none_of(text.begin(), text.end(), [](QChar c) {
        return (c.unicode() >= u'A' && c.unicode() <= u'Z') || c.unicode() >= 0x80;
    });
    return plain ? text.toString() : text.toString().toLower();
}

// A parameter that needs no decoding is the text itself.
bool needsFormDecoding(QStringView text)
{
    for (QChar c : text)
        if (c == u'%' || c == u'+')
            return true;
    return false;
}

} // namespace

QStringView QueryParameters::keep(QString text)
{
    m_kept.append(std::move(text));
    return m_kept.back();
}

void QueryParameters::add(QStringView name, QStringView value)
{
    m_items.append({name, value, m_items.size()});
}

QStringView QueryParameters::decoded(QStringView text)
{
    return needsFormDecoding(text) ? keep(percentDecode(text, true)) : text;
}

void QueryParameters::addQuery(QStringView query)
{
    // One pass: "&" ends a pair, its first "=" splits it.
    qsizetype start = 0;
    qsizetype equals = -1;
    for (qsizetype i = 0; i <= query.size(); ++i) {
        const char16_t c = i < query.size() ? query[i].unicode() : u'&';
        if (c == u'=' && equals < 0) {
            equals = i;
        } else if (c == u'&') {
            if (i > start) {
                if (equals < 0)
                    add(decoded(query.sliced(start, i - start)), QStringView());
                else
                    add(decoded(query.sliced(start, equals - start)), decoded(query.sliced(equals + 1, i - equals - 1)));
            }
            start = i + 1;
            equals = -1;
        }
    }
}

qsizetype QueryParameters::signatureSize() const
{
    qsizetype size = 0;
    for (const Item& item : m_items)
        size += item.name.size() + item.value.size() + 2;
    return size;
}

void QueryParameters::appendSignature(QString& text)
{
    // Ties keep their given order, without the buffer a stable sort takes.
    std::sort(m_items.begin(), m_items.end(), [](const Item& a, const Item& b) {
        const std::u16string_view first(a.name.utf16(), a.name.size());
        const std::u16string_view second(b.name.utf16(), b.name.size());
        const int order = first.compare(second);
        return order < 0 || (order == 0 && a.position < b.position);
    });
    const qsizetype start = text.size();
    text.resize(start + signatureSize());
    char16_t* const begin = reinterpret_cast<char16_t*>(text.data());
    char16_t* out = begin + start;
    const auto put = [&out](QStringView piece) { out = std::copy(piece.utf16(), piece.utf16() + piece.size(), out); };
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const bool sameName = i > 0 && m_items[i - 1].name == m_items[i].name;
        if (sameName) {
            *out++ = u',';
        } else {
            if (i > 0)
                *out++ = u'&';
            put(m_items[i].name);
            *out++ = u'=';
        }
        put(m_items[i].value);
    }
    text.truncate(out - begin);
}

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
        if (auto profile = buildProfile(link, origin, defaultName))
            profiles.append(std::move(*profile));
    return profiles;
}

QStringList ProfileFactory::extractAllLinks(QStringView text)
{
    QStringList links = scanLinks(text);
    if (!links.isEmpty())
        return links;
    if (const auto decoded = tryDecodeBase64(text))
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

std::optional<QString> ProfileFactory::tryDecodeBase64(QStringView text)
{
    // The decoder refuses anything but Base64 letters and at most two "=" at
    // the end, white space included: a block sent in one piece needs no copy.
    if (text.size() >= 8) {
        if (auto decoded = decodeBase64Padded(text))
            return decoded;
    }
    // Blocks also come wrapped over lines: white space anywhere is dropped.
    const QString compact = removeWhiteSpace(text);
    if (compact.size() == text.size() || compact.size() < 8)
        return std::nullopt;
    return decodeBase64Padded(compact);
}

std::optional<QString> ProfileFactory::decodeBase64Flexible(QStringView text)
{
    // No white-space removal inside: a link with blanks in its Base64 is broken.
    return decodeBase64Padded(trimmedView(text));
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
    const auto decoded = decodeBase64Flexible(QStringView(link).sliced(8));
    if (!decoded || decoded->isEmpty())
        return std::nullopt;
    const auto json = VmessFields::read(*decoded);
    if (!json)
        return std::nullopt;

    const auto host = json->add ? json->add : json->host;
    const auto& portText = json->port;
    const qint64 port = portText ? parseDecimalInteger(*portText).value_or(-1) : -1;
    Endpoint endpoint;
    endpoint.host = stripBrackets(host.value_or(QString())).toLower();
    if (endpoint.host.isEmpty() || port <= 0 || port > 65535)
        return std::nullopt;
    endpoint.port = int(port);

    auto& query = endpoint.query;
    const QStringView id = query.keep(json->id.value_or(QString()));
    const QStringView path = query.keep(json->path.value_or(QString()));
    const QStringView network = query.keep((json->net ? json->net : json->type).value_or(QStringLiteral("tcp")));
    const QStringView tls = query.keep(json->tls.value_or(QString()));
    const QStringView sni = query.keep(json->sni.value_or(QString()));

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
    endpoint.fragment = json->ps.value_or(QString());
    endpoint.userId = id.toString();
    return endpoint;
}

std::optional<ProfileFactory::Endpoint> ProfileFactory::parseShadowsocksEndpoint(const QString& link)
{
    const auto uri = ShareUri::parse(link);
    if (!uri)
        return std::nullopt;
    QString host = uri->host;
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
        if (const auto decoded = decodeBase64Flexible(uri->userInfo))
            splitCredentials(*decoded);
    }

    if (host.isEmpty() || port <= 0) {
        // Everything between the scheme and the name is one Base64 block.
        QStringView body = QStringView(link).sliced(5);
        if (const qsizetype hash = body.indexOf(u'#'); hash >= 0)
            body = body.first(hash);
        const auto decoded = decodeBase64Flexible(body);
        if (!decoded || decoded->isEmpty())
            return std::nullopt;
        const auto inner = ShareUri::parse(QStringLiteral("ss://") + *decoded);
        if (!inner || inner->host.isEmpty() || inner->port < 0)
            return std::nullopt;
        host = inner->host;
        port = inner->port;
        splitCredentials(inner->userInfo);
    }
    if (port <= 0)
        return std::nullopt;

    Endpoint endpoint;
    endpoint.host = std::move(host);
    endpoint.port = port;
    if (method && !method->isEmpty())
        endpoint.query.add(u"method", endpoint.query.keep(*method));
    endpoint.userId = method ? method : password;
    return endpoint;
}

std::optional<Profile> ProfileFactory::buildProfile(const QString& link, const Origin& origin, const QString& defaultName)
{
    const auto protocol = protocolFromLink(link);
    if (!protocol)
        return std::nullopt;
    auto endpoint = extractEndpoint(link, *protocol);
    if (!endpoint || endpoint->host.isEmpty() || endpoint->port <= 0)
        return std::nullopt;

    const QString name = endpoint->fragment.isEmpty() ? defaultName : endpoint->fragment;
    const QString protocolName = profileProtocolName(*protocol);
    const QString portText = QString::number(endpoint->port);
    const QString userId = endpoint->userId.value_or(QString());
    QString id = origin.subscriptionId.value_or(QStringLiteral("k"));
    id.reserve(id.size() + protocolName.size() + endpoint->host.size() + userId.size() + endpoint->query.signatureSize() + 10);
    id.append(u'-').append(protocolName).append(u'-').append(endpoint->host).append(u'-').append(portText)
        .append(u'-').append(userId).append(u'-');
    endpoint->query.appendSignature(id);
    sanitiseId(id);

    Profile profile;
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
    return profile;
}

} // namespace norv
