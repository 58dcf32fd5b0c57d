#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <variant>
#include <vector>

// One value that travels on a method channel: null, boolean, 64-bit integer, double, text, list
// or map (text keys, in the order they were put). Values are copied across the channel; nothing
// is shared between its two ends.
class Valor {
public:
    enum class Tipo { Nulo, Booleano, Entero, Real, Texto, Lista, Mapa };
    using Lista = std::vector<Valor>;
    using Mapa = std::vector<std::pair<QString, Valor>>;

    Valor() = default;
    explicit Valor(bool b) : m_v(b) {}
    explicit Valor(int n) : m_v(qint64(n)) {}
    explicit Valor(qint64 n) : m_v(n) {}
    explicit Valor(double d) : m_v(d) {}
    explicit Valor(const QString& t) : m_v(t) {}
    // Without this a literal would silently become a boolean.
    explicit Valor(const char* utf8) : m_v(QString::fromUtf8(utf8)) {}
    explicit Valor(const QStringList& textos);
    explicit Valor(Lista l) : m_v(std::move(l)) {}
    explicit Valor(Mapa m) : m_v(std::move(m)) {}

    Tipo tipo() const { return Tipo(m_v.index()); }
    bool esNulo() const { return tipo() == Tipo::Nulo; }
    bool esBooleano() const { return tipo() == Tipo::Booleano; }
    bool esEntero() const { return tipo() == Tipo::Entero; }
    bool esReal() const { return tipo() == Tipo::Real; }
    bool esTexto() const { return tipo() == Tipo::Texto; }
    bool esLista() const { return tipo() == Tipo::Lista; }
    bool esMapa() const { return tipo() == Tipo::Mapa; }

    // Each reader gives the neutral value (false, 0, "", empty) when the value is of another kind.
    bool booleano() const;
    qint64 entero() const;
    double real() const;
    QString texto() const;
    const Lista& lista() const;
    const Mapa& mapa() const;
    // The value of `clave` in a map; null when absent or when this is not a map.
    const Valor& en(const QString& clave) const;

    // The value written as text: texts as they are, numbers in decimal, booleans as
    // "true"/"false", null and collections as "".
    QString comoTexto() const;

    friend bool operator==(const Valor& a, const Valor& b);
    friend bool operator!=(const Valor& a, const Valor& b) { return !(a == b); }

private:
    std::variant<std::monostate, bool, qint64, double, QString, Lista, Mapa> m_v;
};

// Readable form for test failures and debug lines.
QString describir(const Valor& v);
