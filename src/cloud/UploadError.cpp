/*
 * Gives each error kind the text users see: server and storage-full errors carry the service's own
 * message, every other kind a fixed sentence.
 */
#include "cloud/UploadError.h"

QString UploadError::localizedDescription() const
{
    switch (m_kind) {
    case Kind::serverError:
    case Kind::storageFull:
        return m_message;
    case Kind::fileReadError:
        return QStringLiteral("Could not read the local file from disk.");
    case Kind::networkError:
        return QStringLiteral("Network connection failed during upload to tolvoweb.");
    case Kind::responseParseError:
        return QStringLiteral("Could not parse server upload response.");
    }
    return {};
}
