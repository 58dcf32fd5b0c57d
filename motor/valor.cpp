/*
 * Reads, compares and prints the variant inside a `Valor`. `tipo` is the variant's index cast to
 * the enum, so the two must keep the same order. The readers use `std::get_if`, which gives null
 * for another kind instead of throwing, and fall back to a neutral value.
 */
#include "motor/valor.h"

#include <cmath>

Valor::Valor(const QStringList& textos) {
    Lista l;
    l.reserve(size_t(textos.size()));
    for (const QString& t : textos)
        l.emplace_back(t);
    m_v = std::move(l);
}

bool Valor::booleano() const {
    const bool* b = std::get_if<bool>(&m_v);
    return b && *b;
}

qint64 Valor::entero() const {
    const qint64* n = std::get_if<qint64>(&m_v);
    return n ? *n : 0;
}

double Valor::real() const {
    const double* d = std::get_if<double>(&m_v);
    return d ? *d : 0.0;
}

QString Valor::texto() const {
    const QString* t = std::get_if<QString>(&m_v);
    return t ? *t : QString();
}

const Valor::Lista& Valor::lista() const {
    // The result is a reference, so the fallback must outlive the call.
    static const Lista vacia;
    const Lista* l = std::get_if<Lista>(&m_v);
    return l ? *l : vacia;
}

const Valor::Mapa& Valor::mapa() const {
    static const Mapa vacio;
    const Mapa* m = std::get_if<Mapa>(&m_v);
    return m ? *m : vacio;
}

// Searches in order, so with a repeated key the first entry wins.
const Valor& Valor::en(const QString& clave) const {
    static const Valor nulo;
    for (const auto& [k, v] : mapa())
        if (k == clave) return v;
    return nulo;
}

QString Valor::comoTexto() const {
    switch (tipo()) {
    case Tipo::Texto:
        return texto();
    case Tipo::Entero:
        return QString::number(entero());
    case Tipo::Real:
        // 17 significant digits are enough to read back the same double, so 0.1 comes out as
        // 0.10000000000000001.
        return QString::number(real(), 'g', 17);
    case Tipo::Booleano:
        return booleano() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return QString();
    }
}

bool operator==(const Valor& a, const Valor& b) {
    // Kinds are not converted: the integer 1 differs from the double 1.0.
    if (a.tipo() != b.tipo()) return false;
    // NaN must compare equal to itself, or no round trip of it could ever be checked.
    if (a.esReal()) return a.real() == b.real() || (std::isnan(a.real()) && std::isnan(b.real()));
    // Items are compared with this same operator, so NaN also matches inside lists and maps. Maps
    // with the same entries in another order differ.
    return a.m_v == b.m_v;
}

QString describir(const Valor& v) {
    switch (v.tipo()) {
    case Valor::Tipo::Nulo:
        return QStringLiteral("null");
    case Valor::Tipo::Texto:
        return QLatin1Char('"') + v.texto() + QLatin1Char('"');
    case Valor::Tipo::Lista: {
        QStringList partes;
        for (const Valor& e : v.lista())
            partes << describir(e);
        return QLatin1Char('[') + partes.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case Valor::Tipo::Mapa: {
        QStringList partes;
        for (const auto& [k, e] : v.mapa())
            partes << QLatin1Char('"') + k + QStringLiteral("\": ") + describir(e);
        return QLatin1Char('{') + partes.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    default:
        // Null and collections are handled above because `comoTexto` would give "" for them.
        return v.comoTexto();
    }
}
