/*
 * Builds 8-bit CFB mode by hand from single Blowfish ECB block encipherments taken from OpenSSL.
 * The string wrappers turn the key text into its SHA-1 digest and the text into Windows-1250
 * bytes, and carry the cipher text as Base64. The cipher is fetched once from a lazily built
 * static library context and then shared; each call creates and frees its own cipher context.
 */
#include "mail_crm/simplebf.h"

#include "core/codepages.h"
#include "core/qzerror.h"

#include <QCryptographicHash>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <memory>
#include <mutex>

namespace {

// Blowfish lives in OpenSSL 3's "legacy" provider. It is loaded into a
// library context of our own, so the process's default context (TLS of the
// mail client) keeps only the default provider.
struct BlowfishProvider {
    OSSL_LIB_CTX* ctx = nullptr;
    OSSL_PROVIDER* legacy = nullptr;
    OSSL_PROVIDER* deflt = nullptr;
    EVP_CIPHER* bf = nullptr;
    BlowfishProvider()
    {
        ctx = OSSL_LIB_CTX_new();
        if (!ctx)
            return;
        legacy = OSSL_PROVIDER_load(ctx, "legacy");
        deflt = OSSL_PROVIDER_load(ctx, "default");
        // A fetch that fails leaves bf null. Clearing the error queue stops these errors from
        // surfacing in later, unrelated OpenSSL calls.
        bf = EVP_CIPHER_fetch(ctx, "BF-ECB", nullptr);
        ERR_clear_error();
    }
    ~BlowfishProvider()
    {
        EVP_CIPHER_free(bf);
        if (legacy)
            OSSL_PROVIDER_unload(legacy);
        if (deflt)
            OSSL_PROVIDER_unload(deflt);
        OSSL_LIB_CTX_free(ctx);
    }
};

const EVP_CIPHER* Blowfish()
{
    // The function-local static is built once and thread-safely. A failed fetch is not retried, so
    // every later call throws.
    static BlowfishProvider p;
    if (!p.bf)
        throw QzError("Szyfr Blowfish jest niedostępny (dostawca \"legacy\" biblioteki OpenSSL)", "EOpenSSLError");
    return p.bf;
}

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

}  // namespace

QByteArray BlowfishCfb8(const QByteArray& key, const QByteArray& data, bool encrypt)
{
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> c(EVP_CIPHER_CTX_new());
    // Blowfish takes variable-length keys, so the length (20 bytes for a SHA-1 key) is set before
    // the key is given. Padding is off because each update is exactly one 8-byte block.
    if (!c || !EVP_EncryptInit_ex2(c.get(), Blowfish(), nullptr, nullptr, nullptr) ||
        !EVP_CIPHER_CTX_set_key_length(c.get(), int(key.size())) ||
        !EVP_EncryptInit_ex2(c.get(), nullptr, reinterpret_cast<const unsigned char*>(key.constData()), nullptr,
                             nullptr) ||
        !EVP_CIPHER_CTX_set_padding(c.get(), 0)) {
        ERR_clear_error();
        throw QzError("Nie można przygotować szyfru Blowfish", "EOpenSSLError");
    }
    auto block = [&](const unsigned char in[8], unsigned char out[8]) {
        int n = 0;
        if (!EVP_EncryptUpdate(c.get(), out, &n, in, 8) || n != 8) {
            ERR_clear_error();
            throw QzError("Błąd szyfru Blowfish", "EOpenSSLError");
        }
    };
    unsigned char reg[8] = {0};
    unsigned char ks[8];
    block(reg, ks);
    std::copy(ks, ks + 8, reg);  // the vector: E(0)
    QByteArray out(data.size(), '\0');
    // For each byte, the register is enciphered, the byte is XORed with the first keystream byte,
    // and the register shifts left one byte. The cipher-text byte is fed in: the output when
    // enciphering, the input when deciphering. Three bytes therefore cost four block calls, the
    // vector included.
    for (qsizetype i = 0; i < data.size(); ++i) {
        block(reg, ks);
        const unsigned char in = static_cast<unsigned char>(data[i]);
        const unsigned char o = in ^ ks[0];
        out[i] = static_cast<char>(o);
        const unsigned char fed = encrypt ? o : in;
        std::copy(reg + 1, reg + 8, reg);
        reg[7] = fed;
    }
    return out;
}

namespace {

QByteArray KeyOf(const QString& keyText)
{
    return QCryptographicHash::hash(EncodeCodePage(keyText, RowWindows1250), QCryptographicHash::Sha1);
}

}  // namespace

QString BlowfishEncryptString(const QString& data, const QString& keyText)
{
    // An empty password returns before the cipher is touched, so it never throws even when
    // Blowfish is unavailable.
    if (data.isEmpty())
        return QString();
    return QString::fromLatin1(BlowfishCfb8(KeyOf(keyText), EncodeCodePage(data, RowWindows1250), true).toBase64());
}

QString BlowfishDecryptString(const QString& data, const QString& keyText)
{
    try {
        const auto r = QByteArray::fromBase64Encoding(data.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // Text that is not Base64, or is blank, gives an empty password.
        if (!r || data.trimmed().isEmpty())
            return QString();
        return DecodeCodePage(BlowfishCfb8(KeyOf(keyText), *r, false), RowWindows1250);
    } catch (...) {
        return QString();
    }
}
