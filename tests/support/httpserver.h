#pragma once
// A one-file HTTP server on 127.0.0.1 for tests: every GET gets the same status and body, then the
// connection closes. It runs on the thread that created it, so that thread must run its event loop.

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>

class LocalHttpServer : public QTcpServer {
public:
    LocalHttpServer()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_request += socket->readAll();
                    if (!m_request.contains("\r\n\r\n"))
                        return;
                    requests << m_request;
                    m_request.clear();
                    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    // The base address, ending in "/".
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/aktualizacje/").arg(serverPort()); }

    QByteArray status = "200 OK";
    QByteArray body;
    QList<QByteArray> requests;

private:
    QByteArray m_request;
};
