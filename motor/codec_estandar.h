#pragma once

#include "motor/valor.h"

#include <QByteArray>
#include <QString>
#include <optional>

// A method call: the method's name and its one argument.
struct LlamadaMetodo {
    QString metodo;
    Valor argumento;
};

// The answer to a method call: a value, an error (code, message, details) or "not implemented"
// (the other end does not know the method, or nothing listens on the channel).
struct Respuesta {
    enum class Tipo { Exito, Error, NoImplementado };
    Tipo tipo = Tipo::NoImplementado;
    Valor valor;
    QString codigo;
    QString mensaje;
    Valor detalles;

    static Respuesta exito(Valor v = {});
    static Respuesta error(const QString& codigo, const QString& mensaje, Valor detalles = {});
    static Respuesta noImplementado() { return {}; }

    bool esExito() const { return tipo == Tipo::Exito; }
    bool esError() const { return tipo == Tipo::Error; }
    bool esNoImplementado() const { return tipo == Tipo::NoImplementado; }
    friend bool operator==(const Respuesta& a, const Respuesta& b);
};

QString describir(const Respuesta& r);

// The standard binary encoding of the channels.
//
// A value is one tag byte and its content: 0 null, 1 true, 2 false, 3 int64 (8 bytes, little
// endian), 4 double (8 bytes, IEEE 754, little endian), 5 text (size, UTF-8 bytes), 6 list (size,
// items), 7 map (size, then key and value for each entry; keys are texts). A size is one byte
// below 254, or 254 followed by 2 bytes, or 255 followed by 4 bytes (little endian).
// A call is the method name (a text value) followed by the argument. A reply is 0 and the value
// (success), or 1, the code (text), the message (text or null) and the details (error); an empty
// reply means "not implemented".
//
// Decoding never trusts the bytes: a size beyond the end, an unknown tag, invalid UTF-8, a key
// that is not a text, nesting deeper than `kProfundidadMaxima` or bytes left over make the whole
// message malformed (nothing).
class CodecEstandar {
public:
    static constexpr int kProfundidadMaxima = 128;

    static QByteArray codificar(const Valor& v);
    static std::optional<Valor> decodificar(const QByteArray& bytes);

    static QByteArray codificarLlamada(const LlamadaMetodo& llamada);
    static std::optional<LlamadaMetodo> decodificarLlamada(const QByteArray& bytes);

    static QByteArray codificarRespuesta(const Respuesta& r);
    static std::optional<Respuesta> decodificarRespuesta(const QByteArray& bytes);
};
