#pragma once

#include <QString>

// The release of this build, the project version compiled in ("1.0.0").
inline QString appVersion()
{
    return QStringLiteral(TOLVOAPP_VERSION);
}
