/*
 * Defines both log categories, each showing info and above by default, and the category-first line
 * format.
 */
#include "cloud/Log.h"

namespace Log {

Q_LOGGING_CATEGORY(storage, "tolvoapp.storage", QtInfoMsg)
Q_LOGGING_CATEGORY(upload, "tolvoapp.upload", QtInfoMsg)

void installMessagePattern()
{
    qSetMessagePattern(QStringLiteral("%{if-category}%{category} %{endif}%{type}: %{message}"));
}

} // namespace Log
