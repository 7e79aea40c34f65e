#pragma once

#include "platform/AppError.h"

// The one error of the service path; its description is what users see.
class UploadError : public AppError {
public:
    enum class Kind { serverError, storageFull, fileReadError, networkError, responseParseError };

    static UploadError serverError(QString message)
    {
        return UploadError(Kind::serverError, std::move(message));
    }
    static UploadError storageFull(QString message)
    {
        return UploadError(Kind::storageFull, std::move(message));
    }
    static UploadError fileReadError() { return UploadError(Kind::fileReadError, {}); }
    static UploadError networkError() { return UploadError(Kind::networkError, {}); }
    static UploadError responseParseError() { return UploadError(Kind::responseParseError, {}); }

    Kind kind() const { return m_kind; }
    // The payload of serverError and storageFull; empty for the other kinds.
    QString message() const { return m_message; }
    QString localizedDescription() const override;

    friend bool operator==(const UploadError &a, const UploadError &b)
    {
        return a.m_kind == b.m_kind && a.m_message == b.m_message;
    }

private:
    UploadError(Kind kind, QString message) : m_kind(kind), m_message(std::move(message)) {}
    Kind m_kind;
    QString m_message;
};
