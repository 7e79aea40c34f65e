#pragma once

#include <QLatin1String>
#include <QList>
#include <QString>
#include <array>
#include <optional>
#include <utility>

// The cases of a choice enumeration with the text that is at once their display text and stored value,
// in declaration order.
template <typename Enum, std::size_t N> class RawValueTable {
public:
    constexpr explicit RawValueTable(std::array<std::pair<Enum, const char *>, N> entries)
        : m_entries(entries)
    {
    }

    QString rawValue(Enum value) const
    {
        for (const auto &[candidate, text] : m_entries) {
            if (candidate == value)
                return QString::fromLatin1(text);
        }
        return {};
    }

    // Exact match (letter case and blanks count); anything else gives nothing.
    std::optional<Enum> fromRawValue(const QString &text) const
    {
        for (const auto &[candidate, raw] : m_entries) {
            if (text == QLatin1String(raw))
                return candidate;
        }
        return std::nullopt;
    }

    QList<Enum> allCases() const
    {
        QList<Enum> all;
        for (const auto &entry : m_entries)
            all.append(entry.first);
        return all;
    }

private:
    std::array<std::pair<Enum, const char *>, N> m_entries;
};

// The table's functions as plain functions, so that a choice enumeration's namespace offers them by name
// and by address:
//     inline constexpr auto &rawValue = RawValues<table>::rawValue;
template <const auto &table> struct RawValues {
    using Enum = typename decltype(table.allCases())::value_type;

    static QString rawValue(Enum value) { return table.rawValue(value); }
    static std::optional<Enum> fromRawValue(const QString &text) { return table.fromRawValue(text); }
    static QList<Enum> allCases() { return table.allCases(); }
};
