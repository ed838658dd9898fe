#pragma once

#include <array>
#include <optional>

#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

namespace norv {

// The members of a vmess link's JSON that the app reads, each as text the
// way loosely typed generators write them: a string decoded, a number's or a
// flag's text as it stands. The texts view the JSON, which must outlive
// them, or strings with escapes kept here.
class VmessMembers {
public:
    enum Name { add, host, port, id, path, net, type, tls, sni, ps, fp, alpn, serviceName, scy, nameCount };
    static constexpr std::array<QLatin1StringView, nameCount> kNames{
        QLatin1StringView("add"),         QLatin1StringView("host"), QLatin1StringView("port"),
        QLatin1StringView("id"),          QLatin1StringView("path"), QLatin1StringView("net"),
        QLatin1StringView("type"),        QLatin1StringView("tls"),  QLatin1StringView("sni"),
        QLatin1StringView("ps"),          QLatin1StringView("fp"),   QLatin1StringView("alpn"),
        QLatin1StringView("serviceName"), QLatin1StringView("scy"),
    };

    // None unless the text is one JSON object. A member given twice reads as
    // its last value; null reads as absent.
    static std::optional<VmessMembers> read(QStringView json);

    const std::optional<QStringView>& text(Name name) const { return m_texts[name]; }
    // True when every member, read or not, is a string, a flag, null or an
    // integer a JSON writer gives back as written: no nesting, fractions or
    // exponents, no "-0".
    bool flat() const { return m_flat; }
    // The decoded strings the texts may view, for keeping elsewhere.
    QVarLengthArray<QString, 2> takeDecoded() { return std::move(m_decoded); }

private:
    std::array<std::optional<QStringView>, nameCount> m_texts;
    QVarLengthArray<QString, 2> m_decoded;
    bool m_flat = true;
};

} // namespace norv
