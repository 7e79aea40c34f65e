#include "TestCertificate.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tolvotest {

namespace {

// Deleters that let unique_ptr free OpenSSL objects on every return and throw.
struct PkeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct X509Free {
    void operator()(X509 *cert) const { X509_free(cert); }
};
struct BioFree {
    void operator()(BIO *bio) const { BIO_free(bio); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Cert = std::unique_ptr<X509, X509Free>;
using Bio = std::unique_ptr<BIO, BioFree>;
using Extensions = std::vector<std::pair<int, const char *>>;

[[noreturn]] void fail(const char *what)
{
    throw std::runtime_error(std::string("test certificate: ") + what);
}

Pkey makeKey()
{
    // An EC key on the P-256 curve, with no library context or property query.
    Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    if (!key)
        fail("key generation failed");
    return key;
}

// issuer/issuerKey null: self-signed.
Cert makeCertificate(EVP_PKEY *key, const char *commonName, X509 *issuer, EVP_PKEY *issuerKey,
                     const Extensions &extensions)
{
    Cert cert(X509_new());
    X509 *x = cert.get();
    // Version value 2 is X.509 v3, which the extensions below require.
    bool ok = X509_set_version(x, 2) == 1;
    // A random 64-bit value shifted right by one, so the serial stays below 2^63.
    ok = ok && ASN1_INTEGER_set_uint64(X509_get_serialNumber(x),
                                       QRandomGenerator::system()->generate64() >> 1) == 1;
    // An hour back, so a clock that differs slightly between processes still accepts it.
    ok = ok && X509_gmtime_adj(X509_getm_notBefore(x), -3600) &&
         X509_gmtime_adj(X509_getm_notAfter(x), 30L * 86400);
    ok = ok && X509_set_pubkey(x, key) == 1;
    X509_NAME *name = X509_get_subject_name(x);
    const auto text = [](const char *s) { return reinterpret_cast<const unsigned char *>(s); };
    ok = ok &&
         X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, text("TolvoCloud loopback"), -1, -1, 0) == 1;
    ok = ok && X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, text(commonName), -1, -1, 0) == 1;
    // With no issuer, the certificate uses its own subject as its issuer, which makes it
    // self-signed.
    ok = ok && X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name) == 1;
    if (!ok)
        fail("certificate fields");

    X509V3_CTX context{};
    // A self-signed certificate acts as its own issuer here, so "keyid:always" on the server
    // certificate can read the CA's subject key identifier, which the CA gets from "hash".
    X509V3_set_ctx(&context, issuer ? issuer : x, x, nullptr, nullptr, 0);
    for (const auto &[nid, value] : extensions) {
        X509_EXTENSION *extension = X509V3_EXT_nconf_nid(nullptr, &context, nid, value);
        if (!extension)
            fail("certificate extension");
        const bool added = X509_add_ext(x, extension, -1) == 1;
        // X509_add_ext keeps a copy, so this extension is freed whether or not adding it worked.
        X509_EXTENSION_free(extension);
        if (!added)
            fail("certificate extension");
    }
    // Signed with SHA-256 by the issuer's key, or by the certificate's own key when it is
    // self-signed.
    if (X509_sign(x, issuerKey ? issuerKey : key, EVP_sha256()) <= 0)
        fail("signing failed");
    return cert;
}

QByteArray pem(X509 *cert, EVP_PKEY *key)
{
    Bio bio(BIO_new(BIO_s_mem()));
    // With a certificate, its PEM is written; otherwise the private key is written unencrypted,
    // since no cipher is given.
    const bool ok =
        cert ? PEM_write_bio_X509(bio.get(), cert) == 1
             : PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    if (!ok)
        fail("PEM encoding");
    char *data = nullptr;
    // The data pointer belongs to the BIO, so the bytes are copied into the QByteArray before the
    // BIO is freed.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, size);
}

void writeFile(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions)
{
    QFile file(path);
    // A failure to open, to set permissions or to write every byte all throw with the same
    // message.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.setPermissions(permissions) ||
        file.write(bytes) != bytes.size())
        fail("cannot write a certificate file");
}

} // namespace

TestCertificate TestCertificate::create(const QString &dir)
{
    if (!QDir().mkpath(dir))
        fail("cannot create the certificate folder");

    const Pkey caKey = makeKey();
    // pathlen:0 means this CA may sign end-entity certificates but no further CAs.
    const Cert ca = makeCertificate(caKey.get(), "TolvoCloud loopback test CA", nullptr, nullptr,
                                    {{NID_basic_constraints, "critical,CA:TRUE,pathlen:0"},
                                     {NID_key_usage, "critical,keyCertSign,cRLSign"},
                                     {NID_subject_key_identifier, "hash"}});
    const Pkey serverKey = makeKey();
    const Cert server = makeCertificate(serverKey.get(), "127.0.0.1", ca.get(), caKey.get(),
                                        {{NID_basic_constraints, "critical,CA:FALSE"},
                                         {NID_key_usage, "critical,digitalSignature"},
                                         {NID_ext_key_usage, "serverAuth"},
                                         {NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                                         {NID_subject_key_identifier, "hash"},
                                         {NID_authority_key_identifier, "keyid:always"}});

    const QDir folder(dir);
    TestCertificate result{folder.filePath(QStringLiteral("ca.pem")),
                           folder.filePath(QStringLiteral("server.pem")),
                           folder.filePath(QStringLiteral("server-key.pem"))};
    const auto readable =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    writeFile(result.caCertificatePath, pem(ca.get(), nullptr), readable);
    writeFile(result.serverCertificatePath, pem(server.get(), nullptr), readable);
    // The private key is readable only by its owner, unlike the two certificates.
    writeFile(result.serverKeyPath, pem(nullptr, serverKey.get()),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return result;
}

} // namespace tolvotest
