#pragma once

#include <QString>
#include <QUuid>

// A fresh UUID in its canonical 36-character text form, upper-case hexadecimal with hyphens.
inline QString newIdentifier()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}
