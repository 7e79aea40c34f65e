#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <optional>

// The value as a 64-bit integer when it is a JSON number with no fractional part that fits; else nothing.
inline std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger falls back to its default for anything that is not a whole qint64; two defaults tell.
    const qint64 a = value.toInteger(0), b = value.toInteger(1);
    if (a != b)
        return std::nullopt;
    return a;
}

// The top-level object of a JSON text; nothing when the bytes are not JSON or hold anything else.
std::optional<QJsonObject> parseObject(const QByteArray &bytes);
// The top-level array of a JSON text; nothing when the bytes are not JSON or hold anything else.
std::optional<QJsonArray> parseArray(const QByteArray &bytes);
