#pragma once

#include "platform/JsonValues.h"

#include <QList>
#include <QString>
#include <optional>

// Reads the fields of one JSON object for a decoder, in two flavours. The required readers are strict: the
// key must hold a value of exactly that JSON type (a number must be whole). The optional ones are tolerant:
// a missing or null key gives nothing, though a value of another type still fails. The first failure makes
// ok() false for good, and reads after it give empty values. Keys nobody reads are ignored.
class JsonFields {
public:
    explicit JsonFields(const QJsonValue &json) : m_ok(json.isObject()), m_object(json.toObject()) {}

    bool ok() const { return m_ok; }
    // For a check beyond the JSON type (an unknown enumeration text, say).
    void fail() { m_ok = false; }
    // The decoded value while every read succeeded; else nothing.
    template <typename T> std::optional<T> result(T value) const
    {
        if (!m_ok)
            return std::nullopt;
        return value;
    }

    QString text(const char *key) { return required(optionalText(key)); }
    qint64 integer(const char *key) { return required(optionalInteger(key)); }
    bool boolean(const char *key) { return required(optionalBoolean(key)); }

    // A nested record, decoded by T::fromJson.
    template <typename T> T record(const char *key)
    {
        std::optional<T> decoded = T::fromJson(take(key));
        if (!decoded)
            m_ok = false;
        return m_ok ? *decoded : T{};
    }

    // A list of records; one that does not decode fails the whole list.
    template <typename T> QList<T> list(const char *key)
    {
        const QJsonValue value = take(key);
        if (!value.isArray())
            m_ok = false;
        QList<T> items;
        for (const QJsonValue &element : value.toArray()) {
            std::optional<T> decoded = T::fromJson(element);
            if (!decoded) {
                m_ok = false;
                return {};
            }
            items.append(std::move(*decoded));
        }
        return m_ok ? items : QList<T>();
    }

    std::optional<QString> optionalText(const char *key);
    std::optional<qint64> optionalInteger(const char *key);
    std::optional<bool> optionalBoolean(const char *key);

private:
    QJsonValue take(const char *key) const;
    template <typename T> T required(const std::optional<T> &value)
    {
        if (!value)
            m_ok = false;
        return value.value_or(T{});
    }
    // Reads one optional value with `convert`, which gives nothing for a value of the wrong type.
    template <typename Convert>
    auto optional(const char *key, Convert convert) -> decltype(convert(QJsonValue()))
    {
        const QJsonValue value = take(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        auto converted = convert(value);
        if (!converted)
            m_ok = false;
        return converted;
    }

    bool m_ok;
    QJsonObject m_object;
};
