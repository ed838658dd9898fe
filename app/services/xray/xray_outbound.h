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

namespace norv {

// Turns a share link into one outbound of the core's configuration, reading
// everything again from the link text, and resolves server names ahead of
// time so the core needs no DNS to reach its servers.
class XrayOutbound {
public:
    using Json = nlohmann::ordered_json;

    // Link parameters in order; a name given twice reads as its last value.
    // A handful per link, so a list beats a hash.
    class Params {
    public:
        Params() = default;
        explicit Params(QList<std::pair<QString, QString>> items) : m_items(std::move(items)) {}

        const QString* find(QStringView name) const;
        bool contains(QStringView name) const { return find(name) != nullptr; }
        QString value(QStringView name, const QString& fallback = {}) const;
        void insert(QString name, QString value);

    private:
        QList<std::pair<QString, QString>> m_items;
    };

    // IPv4 addresses of a host, in the resolver's order; throws on failure.
    using Resolver = std::function<QCoro::Task<QStringList>(QString host, std::chrono::milliseconds limit)>;

    static constexpr std::chrono::milliseconds kLookupTimeout{3000};

    // The outbound tagged `tag`, or none for an unsupported scheme or a link
    // that lacks what its protocol needs. Throws norv::Exception for a link
    // that is not a URI or holds a broken percent escape.
    static std::optional<Json> fromLink(const QString& link, const QString& tag);

    // The "streamSettings" of VLESS, VMess and Trojan outbounds.
    // `fallbackServerName` is the TLS server name when the link names none.
    static Json streamSettings(const Params& params, const QString& fallbackServerName);

    // Rewrites, in place, the "address" of REALITY and Hysteria2 server
    // entries to the first IPv4 address of their host. Every distinct host is
    // looked up once, all at the same time; failures are logged and keep the
    // name. `outbounds` must stay alive and untouched until this completes.
    static QCoro::Task<void> pinAddresses(Json& outbounds, Resolver resolve = {});

    // The system resolver, IPv4 answers only, giving up after `limit`.
    static QCoro::Task<QStringList> lookupIpv4(QString host, std::chrono::milliseconds limit);
};

} // namespace norv
