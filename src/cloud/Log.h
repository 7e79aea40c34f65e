#pragma once

#include <QLoggingCategory>

// The client's log categories, all under "tolvoapp". Use with qCInfo / qCCritical.
namespace Log {
const QLoggingCategory &storage();
const QLoggingCategory &upload();
// Makes every line carry its category and level ("tolvoapp.upload info: ...").
void installMessagePattern();
} // namespace Log
