/*
 * Turns dates, counts and person records into the Spanish text the screens show, and reads typed
 * dates and stored times back into values. The formatters that spell out day and month names share
 * one fixed Spanish locale, so their text does not follow the machine's settings. Wrong input is
 * answered with a value, not an exception: empty text, an invalid date or an empty optional, which
 * the caller has to test for.
 */
#include "base/formatos.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

const QLocale& es() {
    static const QLocale l(QLocale::Spanish, QLocale::Spain);
    return l;
}

// The year of these formats is written without padding (Qt's "yyyy" would give 0999 for 999).
QString conAnio(const QDate& d, const QString& patron) {
    return d.isValid() ? es().toString(d, patron) + QString::number(d.year()) : QString();
}

} // namespace

QString fIso(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}
QString fFecha(const QDate& d) {
    return es().toString(d, QStringLiteral("dd/MM/yyyy"));
}
QString fDiaPagina(const QDate& d) {
    return conAnio(d, QStringLiteral("dddd, d MMM "));
}
QString fDiaCorto(const QDate& d) {
    return es().toString(d, QStringLiteral("ddd d MMM"));
}
QString fDiaLargo(const QDate& d) {
    return conAnio(d, QStringLiteral("dddd, d 'de' MMMM 'de' "));
}
QString fMesAnio(const QDate& d) {
    return conAnio(d, QStringLiteral("MMMM 'de' "));
}

QDate leerFechaEscrita(const QString& texto) {
    const QString t = texto.trimmed();
    // Day, month and year with one and the same separator; or the figures run together.
    static const QRegularExpression separados(
        QStringLiteral("^([0-9]{1,2})\\s*([/.-])\\s*([0-9]{1,2})\\s*\\2\\s*([0-9]{2}|[0-9]{4})$"));
    // The length decides the reading: six figures have a two-digit year, eight a four-digit one.
    // 20270301 is therefore day 20 of month 27, which the calendar check below refuses.
    static const QRegularExpression juntos(QStringLiteral("^([0-9]{2})([0-9]{2})([0-9]{2}|[0-9]{4})$"));
    static const QRegularExpression iso(QStringLiteral("^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})$"));
    int dia = 0, mes = 0, anio = 0;
    QString cifrasAnio;
    if (const auto m = separados.match(t); m.hasMatch()) {
        dia = m.captured(1).toInt();
        mes = m.captured(3).toInt();
        cifrasAnio = m.captured(4);
    } else if (const auto m = juntos.match(t); m.hasMatch()) {
        dia = m.captured(1).toInt();
        mes = m.captured(2).toInt();
        cifrasAnio = m.captured(3);
    } else if (const auto m = iso.match(t); m.hasMatch()) {
        anio = m.captured(1).toInt();
        mes = m.captured(2).toInt();
        dia = m.captured(3).toInt();
    } else {
        return {};
    }
    // The text length, not the value, tells a short year: "27" becomes 2027, while "0027" stays
    // year 27. The ISO branch leaves this text empty because it has already set the year.
    if (!cifrasAnio.isEmpty()) anio = cifrasAnio.toInt() + (cifrasAnio.size() == 2 ? 2000 : 0);
    // There is no year 0 (0000 is a slip of the hand, not a date).
    if (anio < 1) return {};
    const QDate d(anio, mes, dia);
    return d.isValid() ? d : QDate();
}

QString nombrePersona(const json::object& persona) {
    QStringList partes;
    for (const char* clave : {"nombre", "apellidos"}) {
        const json::value* v = persona.if_contains(clave);
        const QString t = v ? textoDe(*v) : QString();
        if (!t.trimmed().isEmpty()) partes << t;
    }
    return partes.join(QLatin1Char(' '));
}

QList<json::object> personasDe(const json::value* valor) {
    QList<json::object> res;
    if (!valor || !valor->is_array()) return res;
    for (const auto& e : valor->get_array())
        if (e.is_object()) res.append(e.get_object());
    return res;
}

bool mismoDia(const QDateTime& a, const QDateTime& b) {
    return a.date() == b.date();
}

QDateTime soloDia(const QDateTime& t) {
    return QDateTime(t.date(), QTime(0, 0));
}

QString mayus(const QString& texto) {
    if (texto.isEmpty()) return texto;
    return texto.left(1).toUpper() + texto.mid(1);
}

std::optional<int> minutosHora(const QString& hora) {
    // The length test must come first, since it makes hora[2] a valid position.
    if (hora.size() != 5 || hora[2] != QLatin1Char(':')) return std::nullopt;
    int cifras[4];
    // i walks the text and k the figures, so "09:30" fills 0, 9, 3, 0 and gives 9 * 60 + 30 = 570.
    for (int i = 0, k = 0; i < 5; ++i) {
        if (i == 2) continue;
        const char16_t c = hora[i].unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        cifras[k++] = c - u'0';
    }
    const int h = cifras[0] * 10 + cifras[1];
    const int m = cifras[2] * 10 + cifras[3];
    if (h > 23 || m > 59) return std::nullopt;
    return h * 60 + m;
}

QString fCuenta(qint64 n) {
    QString t = QString::number(n);
    if (n > -10000 && n < 10000) return t;
    const qsizetype inicio = n < 0 ? 1 : 0;
    // Dots go in from the right, so the positions still to come do not shift: 1234567 gets one at
    // 4, then at 1, giving 1.234.567. The minus sign is kept out of the count, or -100000 would
    // become -.100.000.
    for (qsizetype k = t.size() - 3; k > inicio; k -= 3)
        t.insert(k, QLatin1Char('.'));
    return t;
}
