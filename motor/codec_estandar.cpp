/*
 * Turns values, calls and replies into bytes and back. Writing recurses through `escribir`, which
 * appends to one shared buffer. Reading makes one `Lector` per message, whose cursor moves forward
 * while `valor` calls itself for nested items. The decoders of calls and replies make several
 * top-level reads on that same cursor, in the order the fields were written. They then require
 * `alFinal`, so leftover bytes reject the message, and a failed read comes out as `nullopt` with
 * no partial result.
 */
#include "motor/codec_estandar.h"

#include <QStringDecoder>
#include <QtEndian>
#include <cstring>

namespace {

// These numbers go on the wire, so reordering them breaks the other end. They are not the indexes
// of `Valor::Tipo`: a boolean takes two tags, so an integer is tag 3 but kind 2.
enum Etiqueta : quint8 { kNulo = 0, kVerdadero, kFalso, kEntero, kReal, kTexto, kLista, kMapa };
enum Sobre : quint8 { kSobreExito = 0, kSobreError = 1 };

// 254 and 255 are markers, so the one-byte form stops at 253. A size of 253 is the single byte
// 253, 254 becomes 254 254 0, 300 becomes 254 44 1, and 70000 becomes 255 112 17 1 0.
void escribirTamano(QByteArray& out, quint32 n) {
    if (n < 254) {
        out.append(char(n));
    } else if (n <= 0xFFFF) {
        out.append(char(254));
        char b[2];
        qToLittleEndian(quint16(n), b);
        out.append(b, 2);
    } else {
        out.append(char(255));
        char b[4];
        qToLittleEndian(n, b);
        out.append(b, 4);
    }
}

void escribirTexto(QByteArray& out, const QString& t) {
    const QByteArray utf8 = t.toUtf8();
    // The size counts UTF-8 bytes, not characters: "é" is written with size 2.
    escribirTamano(out, quint32(utf8.size()));
    out.append(utf8);
}

void escribir(QByteArray& out, const Valor& v) {
    switch (v.tipo()) {
    case Valor::Tipo::Nulo:
        out.append(char(kNulo));
        break;
    case Valor::Tipo::Booleano:
        out.append(char(v.booleano() ? kVerdadero : kFalso));
        break;
    case Valor::Tipo::Entero: {
        out.append(char(kEntero));
        char b[8];
        qToLittleEndian(v.entero(), b);
        out.append(b, 8);
        break;
    }
    case Valor::Tipo::Real: {
        out.append(char(kReal));
        const double d = v.real();
        quint64 bits;
        // Copies the bit pattern instead of converting the number, so -0.0 and NaN go out bit for
        // bit and the byte order is settled on an integer.
        std::memcpy(&bits, &d, 8);
        char b[8];
        qToLittleEndian(bits, b);
        out.append(b, 8);
        break;
    }
    case Valor::Tipo::Texto:
        out.append(char(kTexto));
        escribirTexto(out, v.texto());
        break;
    case Valor::Tipo::Lista:
        out.append(char(kLista));
        escribirTamano(out, quint32(v.lista().size()));
        for (const Valor& e : v.lista())
            escribir(out, e);
        break;
    case Valor::Tipo::Mapa:
        out.append(char(kMapa));
        escribirTamano(out, quint32(v.mapa().size()));
        for (const auto& [k, e] : v.mapa()) {
            // A key carries the text tag like any text value, and `Lector::valor` insists on
            // finding it. Entries go out in the map's own order, repeated keys included.
            out.append(char(kTexto));
            escribirTexto(out, k);
            escribir(out, e);
        }
        break;
    }
}

// Reads from a byte range; every read checks what is left, and the first failure sticks.
class Lector {
public:
    // Borrows the array's bytes without copying them, so the array must stay alive and unchanged
    // while the reader is in use.
    explicit Lector(const QByteArray& b)
        : m_p(reinterpret_cast<const uchar*>(b.constData())), m_fin(m_p + b.size()) {}

    bool ok() const { return m_ok; }
    bool alFinal() const { return m_p == m_fin; }
    size_t quedan() const { return size_t(m_fin - m_p); }
    void fallar() { m_ok = false; }

    bool byte(quint8& b) {
        if (!m_ok || quedan() < 1) return fallo();
        b = *m_p++;
        return true;
    }
    // Gives a pointer into the message itself and moves the cursor past the `n` bytes. Comparing
    // `n` with what is left, rather than computing `m_p + n` first, keeps a huge size from forming
    // a pointer beyond the end.
    const uchar* bytes(size_t n) {
        if (!m_ok || quedan() < n) {
            fallar();
            return nullptr;
        }
        const uchar* p = m_p;
        m_p += n;
        return p;
    }
    // Accepts a size in a longer form than it needs: 254 5 0 reads as 5, just like the single byte
    // 5.
    bool tamano(quint32& n) {
        quint8 b;
        if (!byte(b)) return false;
        if (b < 254) {
            n = b;
        } else if (b == 254) {
            const uchar* p = bytes(2);
            if (!p) return false;
            n = qFromLittleEndian<quint16>(p);
        } else {
            const uchar* p = bytes(4);
            if (!p) return false;
            n = qFromLittleEndian<quint32>(p);
        }
        return true;
    }
    bool texto(QString& t) {
        quint32 n;
        if (!tamano(n)) return false;
        const uchar* p = bytes(n);
        if (!p) return false;
        // Stateless makes a character cut off at the end count as an error instead of being kept
        // for a next call. The conversion runs when the result is assigned to `t`, so `hasError`
        // has to be asked after that.
        QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        t = dec.decode(QByteArrayView(p, qsizetype(n)));
        if (dec.hasError()) return fallo();
        return true;
    }
    bool valor(Valor& v, int profundidad) {
        // Bounds the recursion, and with it the stack that a message can use. The outermost value
        // is at depth 0, so 129 lists one inside another (depths 0 to 128) still pass, and an item
        // inside the innermost one fails.
        if (profundidad > CodecEstandar::kProfundidadMaxima) return fallo();
        quint8 etiqueta;
        if (!byte(etiqueta)) return false;
        switch (etiqueta) {
        case kNulo:
            v = Valor();
            return true;
        case kVerdadero:
        case kFalso:
            v = Valor(etiqueta == kVerdadero);
            return true;
        case kEntero: {
            const uchar* p = bytes(8);
            if (!p) return false;
            v = Valor(qFromLittleEndian<qint64>(p));
            return true;
        }
        case kReal: {
            const uchar* p = bytes(8);
            if (!p) return false;
            const quint64 bits = qFromLittleEndian<quint64>(p);
            double d;
            std::memcpy(&d, &bits, 8);
            v = Valor(d);
            return true;
        }
        case kTexto: {
            QString t;
            if (!texto(t)) return false;
            v = Valor(t);
            return true;
        }
        case kLista: {
            quint32 n;
            if (!tamano(n)) return false;
            // Every item takes at least one byte: a larger count is a lie, and reserving for it
            // would let a few bytes ask for gigabytes.
            if (n > quedan()) return fallo();
            Valor::Lista l;
            l.reserve(n);
            for (quint32 k = 0; k < n; ++k) {
                Valor e;
                if (!valor(e, profundidad + 1)) return false;
                l.push_back(std::move(e));
            }
            v = Valor(std::move(l));
            return true;
        }
        case kMapa: {
            quint32 n;
            if (!tamano(n)) return false;
            // An entry takes at least three bytes (key tag, key size, value tag), so half of what
            // is left is a loose limit that never rejects a valid count. With 9 bytes left it lets
            // 4 through although only 3 fit, and the loop then fails when the bytes run out.
            if (n > quedan() / 2) return fallo();
            Valor::Mapa m;
            m.reserve(n);
            for (quint32 k = 0; k < n; ++k) {
                quint8 etiquetaClave;
                QString clave;
                if (!byte(etiquetaClave)) return false;
                if (etiquetaClave != kTexto || !texto(clave)) return fallo();
                Valor e;
                if (!valor(e, profundidad + 1)) return false;
                // Repeated keys are not merged: each entry is kept in the order it came, and
                // `Valor::en` finds the first.
                m.emplace_back(std::move(clave), std::move(e));
            }
            v = Valor(std::move(m));
            return true;
        }
        default:
            // The length of an unknown value cannot be known, so there is no way to skip it and
            // read on.
            return fallo();
        }
    }

private:
    bool fallo() {
        m_ok = false;
        return false;
    }
    const uchar* m_p;
    const uchar* m_fin;
    bool m_ok = true;
};

} // namespace

Respuesta Respuesta::exito(Valor v) {
    Respuesta r;
    r.tipo = Tipo::Exito;
    r.valor = std::move(v);
    return r;
}

Respuesta Respuesta::error(const QString& codigo, const QString& mensaje, Valor detalles) {
    Respuesta r;
    r.tipo = Tipo::Error;
    r.codigo = codigo;
    r.mensaje = mensaje;
    r.detalles = std::move(detalles);
    return r;
}

// Compares every field, also those that the kind does not use. Replies made by `exito`, `error`
// and `noImplementado` leave those at their defaults, so they do not spoil the match.
bool operator==(const Respuesta& a, const Respuesta& b) {
    return a.tipo == b.tipo && a.valor == b.valor && a.codigo == b.codigo && a.mensaje == b.mensaje &&
           a.detalles == b.detalles;
}

QString describir(const Respuesta& r) {
    switch (r.tipo) {
    case Respuesta::Tipo::Exito:
        return QStringLiteral("éxito(%1)").arg(describir(r.valor));
    case Respuesta::Tipo::Error:
        return QStringLiteral("error(%1, %2, %3)").arg(r.codigo, r.mensaje, describir(r.detalles));
    default:
        return QStringLiteral("no implementado");
    }
}

QByteArray CodecEstandar::codificar(const Valor& v) {
    QByteArray out;
    escribir(out, v);
    return out;
}

// An empty array is malformed here, since even null takes a tag byte.
std::optional<Valor> CodecEstandar::decodificar(const QByteArray& bytes) {
    Lector l(bytes);
    Valor v;
    if (!l.valor(v, 0) || !l.alFinal()) return std::nullopt;
    return v;
}

QByteArray CodecEstandar::codificarLlamada(const LlamadaMetodo& llamada) {
    QByteArray out;
    // The name goes as a full text value, tag included: method "ab" with a null argument gives 5 2
    // 97 98 0.
    escribir(out, Valor(llamada.metodo));
    escribir(out, llamada.argumento);
    return out;
}

std::optional<LlamadaMetodo> CodecEstandar::decodificarLlamada(const QByteArray& bytes) {
    Lector l(bytes);
    Valor metodo;
    LlamadaMetodo llamada;
    // The kind must be checked here, because `texto` gives "" for any other kind and a number in
    // this place would pass as an empty name.
    if (!l.valor(metodo, 0) || !metodo.esTexto()) return std::nullopt;
    if (!l.valor(llamada.argumento, 0) || !l.alFinal()) return std::nullopt;
    llamada.metodo = metodo.texto();
    return llamada;
}

QByteArray CodecEstandar::codificarRespuesta(const Respuesta& r) {
    QByteArray out;
    switch (r.tipo) {
    case Respuesta::Tipo::Exito:
        out.append(char(kSobreExito));
        escribir(out, r.valor);
        break;
    case Respuesta::Tipo::Error:
        out.append(char(kSobreError));
        escribir(out, Valor(r.codigo));
        escribir(out, Valor(r.mensaje));
        escribir(out, r.detalles);
        break;
    // Writes nothing at all: the empty array is itself the answer, and `decodificarRespuesta`
    // tests for it before reading.
    case Respuesta::Tipo::NoImplementado:
        break;
    }
    return out;
}

std::optional<Respuesta> CodecEstandar::decodificarRespuesta(const QByteArray& bytes) {
    if (bytes.isEmpty()) return Respuesta::noImplementado();
    Lector l(bytes);
    quint8 sobre;
    // The result can be ignored: the array is not empty, so this read succeeds and sets `sobre`.
    l.byte(sobre);
    if (sobre == kSobreExito) {
        Valor v;
        if (!l.valor(v, 0) || !l.alFinal()) return std::nullopt;
        return Respuesta::exito(std::move(v));
    }
    if (sobre == kSobreError) {
        Valor codigo, mensaje, detalles;
        if (!l.valor(codigo, 0) || !codigo.esTexto()) return std::nullopt;
        if (!l.valor(mensaje, 0) || !(mensaje.esTexto() || mensaje.esNulo())) return std::nullopt;
        if (!l.valor(detalles, 0) || !l.alFinal()) return std::nullopt;
        // A null message becomes "" through `texto`, so after decoding it is the same as an empty
        // one.
        return Respuesta::error(codigo.texto(), mensaje.texto(), std::move(detalles));
    }
    return std::nullopt;
}
