#pragma once

#include "platform/AppError.h"

// A failed transfer of bytes (connection lost, time-out, TLS refused, unreadable file), with the network
// library's own text (libcurl's).
class TransferError : public AppError {
public:
    explicit TransferError(QString text) : m_text(std::move(text)) {}
    QString localizedDescription() const override { return m_text; }

private:
    QString m_text;
};

// A transfer stopped because whatever it worked for is going away. Whoever awaits it ends at once and
// touches nothing more: its owner may be half gone.
class TransferCancelled : public TransferError {
public:
    TransferCancelled() : TransferError(QStringLiteral("The transfer was cancelled.")) {}
};

// The answer's body was longer than the most the client takes in; nothing of it is kept.
class AnswerTooLarge : public TransferError {
public:
    using TransferError::TransferError;
};
