#include "platform/Network.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

QNetworkAccessManager *sharedNetworkManager()
{
    static QNetworkAccessManager *manager = [] {
        auto *m = new QNetworkAccessManager(QCoreApplication::instance());
        // Redirects are followed only within the same scheme family; a downgrade is refused.
        m->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        return m;
    }();
    return manager;
}
