#pragma once

#include <QString>

namespace tolvotest {

// A throwaway CA and a server certificate it signed, valid for 127.0.0.1 and localhost.
struct TestCertificate {
    QString caCertificatePath;     // PEM, what a client trusts
    QString serverCertificatePath; // PEM
    QString serverKeyPath;         // PEM, owner-only

    // Writes fresh keys and certificates into dir; throws std::runtime_error on failure.
    static TestCertificate create(const QString &dir);
};

} // namespace tolvotest
