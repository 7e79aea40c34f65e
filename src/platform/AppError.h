#pragma once

#include <QString>
#include <exception>
#include <string>

// Base of the errors this program throws on purpose. Each carries the text a user sees.
class AppError : public std::exception {
public:
    virtual QString localizedDescription() const = 0;
    const char *what() const noexcept override;

private:
    mutable std::string m_what;
};

// The user text of any caught error: ours carry their own, anything else falls back to what().
QString localizedDescription(const std::exception &error);
QString localizedDescription(const std::exception_ptr &error);
