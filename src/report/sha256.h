#ifndef SHA256_H
#define SHA256_H

#include <QByteArray>

#include <memory>

class QPDFCryptoImpl;

// SHA-256 through qpdf's crypto provider (GnuTLS or OpenSSL, with the CPU's SHA instructions):
// several times as fast as QCryptographicHash, which matters for recordings of hundreds of MB.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void add(const char *data, qint64 size);
    void add(const QByteArray &data) { add(data.constData(), data.size()); }
    // Lower-case hex of the digest; ends the hash.
    QByteArray hex();

private:
    std::shared_ptr<QPDFCryptoImpl> m_impl;
};

#endif // SHA256_H
