#pragma once

class QNetworkAccessManager;
class QNetworkReply;

// The one network access manager of the process, created on first use on the main thread.
QNetworkAccessManager *sharedNetworkManager();

// True when a finished reply carries no complete HTTP answer (no connection, TLS refused, time-out,
// dropped mid-answer, unparsable response). An answer with any status, 4xx and 5xx included, is not one.
bool isTransportFailure(const QNetworkReply *reply);
