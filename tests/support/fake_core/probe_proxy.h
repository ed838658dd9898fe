#pragma once

#include <QTcpServer>

#include "fake_core_config.h"
#include "fake_core_log.h"

// One HTTP proxy inbound (CONNECT and plain requests). A request reaches its
// target only when the outbound its routing names is alive.
class ProbeProxy : public QObject {
public:
    ProbeProxy(FakeCoreConfig::Inbound inbound, const FakeCoreConfig& config, FakeCoreLog& log,
               QObject* parent = nullptr);

    // Throws std::runtime_error when the address cannot be bound.
    void listen();

private:
    void serve(QTcpSocket* client);
    // The outbound the request leaves through, or none when all are dead.
    std::optional<FakeCoreConfig::Outbound> liveOutbound() const;

    FakeCoreConfig::Inbound m_inbound;
    const FakeCoreConfig& m_config;
    FakeCoreLog& m_log;
    QTcpServer m_server;
};
