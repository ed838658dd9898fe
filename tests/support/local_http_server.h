#pragma once

#include <QByteArray>
#include <QTcpServer>

namespace testsupport {

// A loopback HTTP server that answers every request with one fixed status
// (204 No Content unless told otherwise) and counts the requests.
class LocalHttpServer : public QObject {
public:
    explicit LocalHttpServer(int status = 204, QObject* parent = nullptr);

    quint16 port() const { return m_server.serverPort(); }
    int requests() const { return m_requests; }
    // The request line of the last request.
    const QByteArray& lastRequestLine() const { return m_lastRequestLine; }

private:
    QTcpServer m_server;
    int m_status;
    int m_requests = 0;
    QByteArray m_lastRequestLine;
};

} // namespace testsupport
