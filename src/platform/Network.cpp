#include "platform/Network.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <cstring>

namespace {
// A request body that can be read once and never rewound (reset() and seek() refuse, without the warning
// QIODevice gives for a sequential device).
class OneShotBody : public QIODevice {
public:
    explicit OneShotBody(QByteArray bytes, QObject *parent) : QIODevice(parent), m_bytes(std::move(bytes))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    bool seek(qint64) override { return false; }
    qint64 bytesAvailable() const override { return m_bytes.size() - m_offset + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_offset == m_bytes.size())
            return -1;
        const qint64 n = std::min(maxSize, m_bytes.size() - m_offset);
        std::memcpy(data, m_bytes.constData() + m_offset, size_t(n));
        m_offset += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_offset = 0;
};
} // namespace

QNetworkAccessManager *sharedNetworkManager()
{
    static QNetworkAccessManager *manager = [] {
        auto *m = new QNetworkAccessManager(QCoreApplication::instance());
        // Redirects are followed only to the same origin: Qt carries a request's headers along, and the
        // bearer token must never reach another host.
        m->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
        return m;
    }();
    return manager;
}

QNetworkReply *sendOnce(QNetworkAccessManager *manager, QNetworkRequest request, const QByteArray &verb,
                        const QByteArray &body)
{
    // Qt would copy a sequential body into a buffer of its own, which it can rewind, unless the length is
    // known and buffering is refused.
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    auto *device = new OneShotBody(body, nullptr);
    QNetworkReply *reply = manager->sendCustomRequest(request, verb, device);
    device->setParent(reply);
    return reply;
}

bool isTransportFailure(const QNetworkReply *reply)
{
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return true;
    const QNetworkReply::NetworkError error = reply->error();
    // Qt turns HTTP statuses into content, protocol-operation and server errors; the network-layer and
    // proxy errors (below 200) and a broken protocol mean the answer did not arrive whole.
    return (error > QNetworkReply::NoError && int(error) < 200) || error == QNetworkReply::ProtocolFailure;
}

QCoro::Task<Answer> readAnswer(QNetworkReply *reply, qint64 limit)
{
    auto answer = std::make_shared<Answer>();
    const auto take = [reply, answer, limit] {
        if (answer->tooLarge)
            return;
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > limit) {
            answer->tooLarge = true;
        } else {
            answer->body += reply->readAll();
            answer->tooLarge = answer->body.size() > limit;
        }
        if (answer->tooLarge) {
            answer->body.clear();
            // At once: Qt's HTTP thread keeps reading until it is told.
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, take);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    co_await reply;
    take();
    co_return std::move(*answer);
}

void ReplyDeleter::operator()(QNetworkReply *reply) const
{
    reply->deleteLater();
}
