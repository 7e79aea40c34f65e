/*
 * Builds the text users see for any caught error; what() keeps the description in a member string,
 * so the pointer it returns lives as long as the error.
 */
#include "platform/AppError.h"

const char *AppError::what() const noexcept
{
    // An empty description is built again on every call.
    if (m_what.empty())
        m_what = localizedDescription().toStdString();
    return m_what.c_str();
}

QString localizedDescription(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const AppError *>(&error))
        return own->localizedDescription();
    return QString::fromUtf8(error.what());
}

QString localizedDescription(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return localizedDescription(e);
    } catch (...) {
        // A thrown value that is not a std::exception has no text, so a generic sentence stands
        // in.
        return QStringLiteral("An unknown error occurred.");
    }
}
