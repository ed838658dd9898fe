#include "key_parser.h"

#include <array>
#include <string_view>

#include <QRegularExpression>

#include "share_uri.h"
#include "white_space.h"

namespace norv {
namespace {

constexpr std::array<LinkPrefix, 7> kLinkPrefixes{{
    {u"vless://", KeyType::vless, ProfileProtocol::vless},
    {u"hysteria2://", KeyType::hysteria2, ProfileProtocol::hysteria2},
    {u"hy2://", KeyType::hy2, ProfileProtocol::hysteria2},
    {u"trojan://", KeyType::trojan, ProfileProtocol::trojan},
    {u"tuic://", KeyType::tuic, ProfileProtocol::tuic},
    {u"ss://", KeyType::shadowsocks, ProfileProtocol::shadowsocks},
    {u"vmess://", KeyType::vmess, ProfileProtocol::vmess},
}};

// Import-link schemes of other VPN clients whose links carry a key inside.
constexpr std::array<QStringView, 7> kClientSchemes{
    u"happ", u"incy", u"hiddify", u"v2rayng", u"v2raytun", u"streisand", u"sing-box",
};

constexpr std::array<QStringView, 9> kKeyTypeNames{
    u"vless", u"hysteria2", u"hy2", u"trojan", u"tuic", u"shadowsocks", u"vmess", u"subscription", u"unknown",
};

// How many client links may wrap one another around a key.
constexpr int kMaxClientLinkNesting = 4;

bool hasLineBreak(QStringView text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

} // namespace

QString keyTypeName(KeyType type)
{
    return kKeyTypeNames[std::size_t(type)].toString();
}

std::span<const LinkPrefix> linkPrefixes()
{
    return kLinkPrefixes;
}

const LinkPrefix* matchLinkPrefix(QStringView text)
{
    const std::u16string_view whole(text.utf16(), text.size());
    for (const auto& entry : kLinkPrefixes)
        if (whole.starts_with(std::u16string_view(entry.prefix.utf16(), entry.prefix.size())))
            return &entry;
    return nullptr;
}

ParsedKey KeyParser::parse(const QString& text)
{
    QString trimmed = trimWhiteSpace(text);
    // A client link may carry another client's link; nesting deeper than any
    // real link is left as it is, so hostile text cannot make unwrapping
    // cost time and memory by the square of its length.
    for (int unwrapped = 0;; ++unwrapped) {
        if (trimmed.isEmpty())
            return {};
        if (const LinkPrefix* prefix = matchLinkPrefix(trimmed))
            return {trimmed, prefix->keyType};
        if (unwrapped == kMaxClientLinkNesting)
            break;
        const auto inner = unwrapClientDeepLink(trimmed);
        if (!inner)
            break;
        trimmed = trimWhiteSpace(*inner);
    }
    const auto uri = ShareUri::parse(trimmed);
    if (uri && (uri->scheme == u"https" || uri->scheme == u"http") && !uri->host.isEmpty() && !hasLineBreak(trimmed))
        return {trimmed, KeyType::subscription};
    return {trimmed, KeyType::unknown};
}

std::optional<QString> KeyParser::unwrapClientDeepLink(const QString& text)
{
    const auto uri = ShareUri::parse(text);
    if (!uri || std::find(kClientSchemes.begin(), kClientSchemes.end(), uri->scheme) == kClientSchemes.end())
        return std::nullopt;
    if (auto url = uri->queryValue(u"url"); url && !url->isEmpty())
        return url;
    static const QRegularExpression pathForm(QStringLiteral("^[a-z\\-]+://(add|import|install-config)/"));
    const auto match = pathForm.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QStringView rest = QStringView(text).sliced(match.capturedEnd());
    if (rest.isEmpty())
        return std::nullopt;
    return percentDecodeStrict(rest);
}

} // namespace norv
