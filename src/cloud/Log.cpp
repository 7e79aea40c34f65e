#include "cloud/Log.h"

namespace Log {

const QLoggingCategory &storage()
{
    static const QLoggingCategory category("tolvoapp.storage", QtInfoMsg);
    return category;
}

const QLoggingCategory &upload()
{
    static const QLoggingCategory category("tolvoapp.upload", QtInfoMsg);
    return category;
}

void installMessagePattern()
{
    qSetMessagePattern(QStringLiteral("%{if-category}%{category} %{endif}%{type}: %{message}"));
}

} // namespace Log
