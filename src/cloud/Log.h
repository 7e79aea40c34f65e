#pragma once

#include <QLoggingCategory>

// The client's log categories, "tolvoapp.storage" and "tolvoapp.upload", at info level and above. Use
// with qCInfo / qCCritical.
namespace Log {
Q_DECLARE_LOGGING_CATEGORY(storage)
Q_DECLARE_LOGGING_CATEGORY(upload)
// Makes every line carry its category and level ("tolvoapp.upload info: ...").
void installMessagePattern();
} // namespace Log
