#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// A loopback HTTP proxy that answers requests itself from a script: the n-th
// request gets the n-th reply (the last one repeats). Counts connections and
// requests so tests can see connection reuse.
class LoopbackHttpProxy {
public:
    struct Reply {
        int status = 204;
        std::chrono::milliseconds delay{0};
        bool hang = false; // never answer
    };

    explicit LoopbackHttpProxy(std::vector<Reply> script) : m_script(std::move(script))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this]() {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++connections;
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer]() {
                    buffer->append(socket->readAll());
                    qsizetype end;
                    while ((end = buffer->indexOf("\r\n\r\n")) >= 0) {
                        requestLines.push_back(buffer->left(buffer->indexOf("\r\n")));
                        buffer->remove(0, end + 4);
                        answer(socket);
                    }
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }

    int connections = 0;
    std::vector<QByteArray> requestLines;

private:
    void answer(QTcpSocket* socket)
    {
        const Reply reply = m_script.at(std::min(requestLines.size(), m_script.size()) - 1);
        if (reply.hang)
            return;
        const QByteArray body = reply.status == 204 ? QByteArray() : QByteArray("ok");
        const QByteArray text = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\nContent-Length: "
                                + QByteArray::number(body.size()) + "\r\nConnection: keep-alive\r\n\r\n" + body;
        QTimer::singleShot(reply.delay, socket, [socket = QPointer<QTcpSocket>(socket), text]() {
            if (socket)
                socket->write(text);
        });
    }

    QTcpServer m_server;
    std::vector<Reply> m_script;
};
