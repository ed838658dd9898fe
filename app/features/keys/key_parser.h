#pragma once

#include <optional>
#include <span>

#include <QString>

#include "features/profiles/profile.h"

namespace norv {

enum class KeyType { vless, hysteria2, hy2, trojan, tuic, shadowsocks, vmess, subscription, unknown };

QString keyTypeName(KeyType type);

// What a piece of key text is: `text` is the trimmed key, or the link taken
// out of another client's import link.
struct ParsedKey {
    QString text;
    KeyType type = KeyType::unknown;

    friend bool operator==(const ParsedKey&, const ParsedKey&) = default;
};

// A share-link prefix with what it stands for. Prefixes are compared
// case-sensitively, in table order.
struct LinkPrefix {
    QStringView prefix;
    KeyType keyType;
    ProfileProtocol protocol;
};

std::span<const LinkPrefix> linkPrefixes();
// The first prefix `text` starts with, or none.
const LinkPrefix* matchLinkPrefix(QStringView text);

class KeyParser {
public:
    // Classifies pasted key text; never fails.
    static ParsedKey parse(const QString& text);

private:
    // The key inside another VPN client's import link, or none.
    static std::optional<QString> unwrapClientDeepLink(const QString& text);
};

} // namespace norv
