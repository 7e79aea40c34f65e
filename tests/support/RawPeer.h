#pragma once

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace tolvotest {

// An HTTP peer on a raw loopback socket, for answers no real server gives: it reads each request whole
// (its head, then a body of the announced Content-Length), writes the given bytes as they are and closes
// the connection. Runs on the thread that made it, while its event loop runs.
class RawPeer : public QObject {
public:
    // trickle > 0: the answer goes out one byte per interval.
    explicit RawPeer(QByteArray answer, std::chrono::milliseconds trickle = {})
        : m_answer(std::move(answer)), m_trickle(trickle)
    {
        if (!m_server.listen(QHostAddress::LocalHost))
            qFatal("RawPeer: %s", qPrintable(m_server.errorString()));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++m_connections;
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
            }
        });
    }

    QUrl url(const QString &path = {}) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    int connections() const { return m_connections; }
    int requests() const { return m_requests; }

private:
    void read(QTcpSocket *socket)
    {
        const QByteArray seen = socket->peek(socket->bytesAvailable());
        const qsizetype headEnd = seen.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        qint64 bodySize = 0;
        for (const QByteArray &line : seen.left(headEnd).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                bodySize = line.mid(15).trimmed().toLongLong();
        }
        if (seen.size() < headEnd + 4 + bodySize)
            return;
        socket->readAll();
        ++m_requests;
        if (m_trickle.count() <= 0) {
            socket->write(m_answer);
            socket->disconnectFromHost();
            return;
        }
        auto *timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [this, socket, timer, sent = qsizetype(0)]() mutable {
            if (sent == m_answer.size() || socket->state() != QAbstractSocket::ConnectedState) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(m_answer.mid(sent++, 1));
        });
        timer->start(m_trickle);
    }

    QTcpServer m_server;
    QByteArray m_answer;
    std::chrono::milliseconds m_trickle;
    int m_connections = 0;
    int m_requests = 0;
};

} // namespace tolvotest
