/*
 * The lookup and the three optional typed readers; each reader passes optional() a converter that
 * yields nothing for a value of another JSON type, which optional() records as a failure.
 */
#include "platform/JsonFields.h"

QJsonValue JsonFields::take(const char *key) const
{
    // Once failed, every key reads as missing, so later reads give nothing.
    if (!m_ok)
        return QJsonValue(QJsonValue::Undefined);
    return m_object.value(QLatin1String(key));
}

std::optional<QString> JsonFields::optionalText(const char *key)
{
    return optional(key, [](const QJsonValue &value) -> std::optional<QString> {
        if (!value.isString())
            return std::nullopt;
        return value.toString();
    });
}

std::optional<qint64> JsonFields::optionalInteger(const char *key)
{
    return optional(key, [](const QJsonValue &value) { return wholeNumber(value); });
}

std::optional<bool> JsonFields::optionalBoolean(const char *key)
{
    return optional(key, [](const QJsonValue &value) -> std::optional<bool> {
        if (!value.isBool())
            return std::nullopt;
        return value.toBool();
    });
}
