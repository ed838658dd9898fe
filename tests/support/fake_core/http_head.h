#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QList>

class QTcpSocket;

// The head of an HTTP request as the fake core's listeners read it.
struct HttpHead {
    QByteArray method;
    QByteArray target;
    QByteArray version;
    QList<QByteArray> headerLines;
    // Bytes after the head that arrived with it.
    QByteArray rest;

    // None while the head is incomplete; throws std::runtime_error when it
    // is malformed or too large.
    static std::optional<HttpHead> parse(const QByteArray& buffer);
};

// Collects the head of the request on `socket`, then hands it over once and
// stops reading; a malformed head drops the connection.
void readHttpHead(QTcpSocket* socket, std::function<void(const HttpHead&)> handler);
