#pragma once

#include <QObject>
#include <QString>
#include <optional>

// Holds the account's bearer token. The value is unknown until the first one is set; every set
// (the first included) is announced by tokenChanged.
class TokenSource : public QObject {
    Q_OBJECT

public:
    explicit TokenSource(QObject *parent = nullptr) : QObject(parent) {}

    bool hasValue() const { return m_hasValue; }
    std::optional<QString> token() const { return m_token; }
    void setToken(std::optional<QString> token);

signals:
    void tokenChanged();

private:
    bool m_hasValue = false;
    std::optional<QString> m_token;
};
