#include "sha256.h"

#include <qpdf/QPDFCryptoProvider.hh>

Sha256::Sha256() : m_impl(QPDFCryptoProvider::getImpl())
{
    m_impl->SHA2_init(256);
}

Sha256::~Sha256() = default;

void Sha256::add(const char *data, qint64 size)
{
    // The provider takes sizes as size_t; feed large blocks in pieces all the same.
    constexpr qint64 Piece = 1 << 30;
    while (size > 0) {
        const qint64 n = qMin(size, Piece);
        m_impl->SHA2_update(reinterpret_cast<const unsigned char *>(data), size_t(n));
        data += n;
        size -= n;
    }
}

QByteArray Sha256::hex()
{
    m_impl->SHA2_finalize();
    const std::string digest = m_impl->SHA2_digest();
    return QByteArray(digest.data(), int(digest.size())).toHex();
}
