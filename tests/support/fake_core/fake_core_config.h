#pragma once

#include <optional>
#include <stdexcept>
#include <vector>

#include <QSet>
#include <QString>
#include <QStringList>

// The parts of an Xray configuration the fake core acts on.
struct FakeCoreConfig {
    struct Inbound {
        QString tag;
        QString protocol;
        QString listen;
        int port = 0;
    };
    struct Outbound {
        QString tag;
        QString protocol;
        // The server's address and port, for protocols that have them.
        std::optional<QString> serverAddress;
        std::optional<int> serverPort;
    };
    struct Rule {
        QStringList inboundTags;
        QString outboundTag;
        QString balancerTag;
    };

    std::vector<Inbound> inbounds;
    std::vector<Outbound> outbounds;
    std::vector<Rule> rules;
    std::vector<std::pair<QString, QStringList>> balancers;
    std::optional<QString> metricsListen;
    // Absolute path of the error log file, when the log goes to a file.
    std::optional<QString> errorLog;
    QString logLevel = QStringLiteral("warning");

    // Throws std::runtime_error with the text the real core would print.
    static FakeCoreConfig parse(const QByteArray& text);

    // The outbounds a connection entering `inboundTag` may leave through:
    // the rule's outbound, a balancer's members, or the first outbound.
    std::vector<Outbound> routeFor(const QString& inboundTag) const;
};

// Whether traffic through `outbound` reaches anything, given the servers
// that are down: "address" for every port of a host, or "address:port".
bool isAlive(const FakeCoreConfig::Outbound& outbound, const QSet<QString>& deadAddresses);

// $NORV_FAKE_CORE_DEAD (comma-separated) and the lines of the file named by
// $NORV_FAKE_CORE_DEAD_FILE, read afresh on every call.
QSet<QString> deadAddresses();
