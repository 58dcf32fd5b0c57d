/*
 * Turns a key into Base64 text that can be stored in a file, and back. On Windows the work goes to
 * the win:: functions; elsewhere a random per-user secret, kept in its own file, encrypts it with
 * libsodium's secretbox. Both branches follow the same contract: protegerClave gives an empty
 * string when it has no means to protect the key, and desprotegerClave gives nullopt for empty,
 * malformed or undecryptable input. The per-user secret is read or made by claveUsuario and cached
 * behind one mutex until olvidarClaveUsuario drops it.
 */
#include "datos/proteccion_clave.h"

#include <QByteArray>
#include <QDebug>

#ifdef _WIN32
#include "plataforma/windows/clave_win.h"

#include <algorithm>

QString protegerClave(const QString& clave) {
    const QByteArray plano = clave.toUtf8();
    const std::optional<std::string> protegida =
        win::protegerDatos(std::string(plano.constData(), plano.size()));
    if (!protegida) {
        // An empty value keeps the key out of the file rather than writing it in clear.
        qWarning() << "clave: no se ha podido proteger";
        return {};
    }
    return QString::fromLatin1(QByteArray(protegida->data(), qsizetype(protegida->size())).toBase64());
}

std::optional<QString> desprotegerClave(const QString& protegida) {
    if (protegida.isEmpty()) return std::nullopt;
    // Without this option Qt skips characters outside the Base64 alphabet, and damaged text would
    // reach the decryption as other bytes.
    auto dec = QByteArray::fromBase64Encoding(protegida.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!dec) return std::nullopt;
    std::optional<std::string> plano =
        win::desprotegerDatos(std::string(dec.decoded.constData(), size_t(dec.decoded.size())));
    if (!plano) return std::nullopt;
    const QString res = QString::fromUtf8(plano->data(), qsizetype(plano->size()));
    // The QString has its own copy by now; this overwrites the bytes left in the temporary.
    std::fill(plano->begin(), plano->end(), '\0');
    return res;
}

bool prepararProteccion(QString*) {
    return true; // the system protects it: there is no file of ours
}

void olvidarClaveUsuario() {}

#else
#include "datos/carpeta_privada.h"
#include "datos/escritura_segura.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <mutex>
#include <sodium.h>

namespace {

QString rutaClaveUsuario() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/AgendaZizirivQuelmar/clave-local.bin");
}

std::mutex& cerrojoClave() {
    static std::mutex m;
    return m;
}

// Hold cerrojoClave() while using the reference.
QByteArray& cacheClave() {
    static QByteArray cache;
    return cache;
}

// The per-user secret, read once; made on first need when `crear` is set (the reason in `error`
// when it cannot be). A new key is written whole or not at all: an empty or short key file would
// make every key protected with it unreadable later.
std::optional<QByteArray> claveUsuario(bool crear, QString* error = nullptr) {
    // The lock spans the read, the creation and the caching, so two threads cannot each make a key
    // and leave one of them without a file.
    std::lock_guard lock(cerrojoClave());
    QByteArray& cache = cacheClave();
    if (!cache.isEmpty()) return cache;
    if (sodium_init() < 0) {
        if (error) *error = QStringLiteral("no se puede iniciar el cifrado");
        return std::nullopt;
    }
    const QString ruta = rutaClaveUsuario();
    QFile f(ruta);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray k = f.readAll();
        // A file of another size is not used: secretbox reads exactly crypto_secretbox_KEYBYTES
        // bytes from the pointer it is given.
        if (k.size() == crypto_secretbox_KEYBYTES) {
            cache = k;
            return cache;
        }
        qWarning() << "clave: la clave de usuario no tiene el tamaño esperado";
    }
    if (!crear) return std::nullopt;
    QByteArray k(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    randombytes_buf(k.data(), size_t(k.size()));
    crearCarpetaPrivada(QFileInfo(ruta).absolutePath());
    QString motivo;
    if (!escribirEntero(ruta, k, &motivo, true)) {
        qWarning().noquote() << "clave: no se puede guardar la clave de usuario -" << motivo;
        if (error) *error = motivo;
        return std::nullopt;
    }
    // Cached only once the file is written; otherwise keys could be protected with a secret lost
    // at exit.
    cache = k;
    return cache;
}

} // namespace

QString protegerClave(const QString& clave) {
    const auto k = claveUsuario(true);
    if (!k) {
        // Without a key file nothing can be protected; an empty value keeps the key out of the file.
        qWarning() << "clave: no se ha podido crear la clave de usuario";
        return {};
    }
    const QByteArray plano = clave.toUtf8();
    // Laid out as nonce, MAC and ciphertext, 24 + 16 bytes more than the text: a key of 5 bytes
    // gives 45 bytes, or 60 Base64 characters. The fresh nonce travels in front because decryption
    // needs it.
    QByteArray res(int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plano.size(),
                   Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(res.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plano.data()), size_t(plano.size()), nonce,
                          reinterpret_cast<const unsigned char*>(k->data()));
    return QString::fromLatin1(res.toBase64());
}

bool prepararProteccion(QString* error) {
    return claveUsuario(true, error).has_value();
}

void olvidarClaveUsuario() {
    std::lock_guard lock(cerrojoClave());
    cacheClave().clear();
}

std::optional<QString> desprotegerClave(const QString& protegida) {
    if (protegida.isEmpty()) return std::nullopt;
    auto dec = QByteArray::fromBase64Encoding(protegida.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!dec) return std::nullopt;
    const QByteArray& datos = *dec;
    const int minimo = int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES);
    // Keeps the size subtraction below from going negative; exactly 40 bytes is allowed and stands
    // for an empty text.
    if (datos.size() < minimo) return std::nullopt;
    // No secret is made here: a new one could not open text protected with another.
    const auto k = claveUsuario(false);
    if (!k) return std::nullopt;
    QByteArray plano(datos.size() - minimo, Qt::Uninitialized);
    const auto* nonce = reinterpret_cast<const unsigned char*>(datos.constData());
    // A nonzero result means the MAC did not match, from altered data or a different secret, and
    // nothing decrypted is returned.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plano.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   size_t(datos.size()) - crypto_secretbox_NONCEBYTES, nonce,
                                   reinterpret_cast<const unsigned char*>(k->data())) != 0)
        return std::nullopt;
    return QString::fromUtf8(plano);
}
#endif
