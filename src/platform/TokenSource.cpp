/*
 * Stores the token, marks it known, and announces every set.
 */
#include "platform/TokenSource.h"

void TokenSource::setToken(std::optional<QString> token)
{
    m_hasValue = true;
    m_token = std::move(token);
    emit tokenChanged();
}
