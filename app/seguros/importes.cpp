#include "seguros/importes.h"

#include <QRegularExpression>
#include <charconv>
#include <cmath>

double numero(const QString& texto) {
    return leerNumero(texto).value_or(0);
}

std::optional<double> leerNumero(const QString& texto) {
    QString t = texto;
    t.remove(QChar(u'€')).remove(QChar(u' '));
    t = t.trimmed();
    if (t.contains(QLatin1Char(','))) {
        t.remove(QLatin1Char('.'));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    } else {
        static const QRegularExpression miles(QStringLiteral("^[0-9]{1,3}(\\.[0-9]{3})+$"));
        if (miles.match(t).hasMatch()) t.remove(QLatin1Char('.'));
    }
    // Decimal notation only: optional sign, digits with an optional point, optional exponent;
    // the words NaN and Infinity are numbers of that notation as well.
    static const QRegularExpression decimal(
        QStringLiteral("^[+-]?(([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?|Infinity)$|^NaN$"));
    if (!decimal.match(t).hasMatch()) return std::nullopt;
    if (t == QLatin1String("NaN")) return std::nan("");
    if (t.endsWith(QLatin1String("Infinity"))) return t.startsWith(QLatin1Char('-')) ? -HUGE_VAL : HUGE_VAL;
    // from_chars ignores the C locale (which Qt sets from the environment) and takes no "+".
    QByteArray b = t.toLatin1();
    if (b.startsWith('+')) b.remove(0, 1);
    const char* fin = b.constData() + b.size();
    double d = 0;
    if (std::from_chars(b.constData(), fin, d).ec == std::errc()) return d;
    long double largo = 0; // beyond double's range: infinity or zero, as the reader of typed numbers gives
    std::from_chars(b.constData(), fin, largo);
    return double(largo);
}

double importeSumable(const QString& texto) {
    const double x = numero(texto);
    return std::isfinite(x) && std::fabs(x) <= kImporteMaximo ? x : 0;
}

QString textoImporte(const QString& texto) {
    if (texto.isEmpty()) return {};
    const double x = numero(texto);
    if (!std::isfinite(x) || std::fabs(x) > kImporteMaximo) return texto.trimmed();
    return euros(x);
}

QString euros(double x) {
    if (!std::isfinite(x)) return {};
    const QString fijo = QString::number(x, 'f', 2);
    const qsizetype punto = fijo.indexOf(QLatin1Char('.'));
    QString entero = fijo.left(punto);
    const QString decimales = fijo.mid(punto + 1);
    // A dot between two digits wherever the digits to its right are a positive multiple of three.
    qsizetype inicio = 0;
    while (inicio < entero.size() && !entero[inicio].isDigit())
        ++inicio;
    for (qsizetype k = entero.size() - 3; k > inicio; k -= 3)
        entero.insert(k, QLatin1Char('.'));
    // A non-breaking space: a line never breaks between the amount and its sign.
    return entero + QLatin1Char(',') + decimales + QChar(0x00A0) + QStringLiteral("€");
}
