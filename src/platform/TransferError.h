#pragma once

#include "platform/AppError.h"

// A failed transfer of bytes (connection lost, time-out, unreadable file), with Qt's own text.
class TransferError : public AppError {
public:
    explicit TransferError(QString text) : m_text(std::move(text)) {}
    QString localizedDescription() const override { return m_text; }

private:
    QString m_text;
};
