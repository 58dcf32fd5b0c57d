/*
 * Turns anniversary records, whose day, month and year are separate numbers, into sorted lists and
 * ages, and converts them to and from the text the editor works with. Sorting and the age both
 * rest on the number made by `claveAniversario`, so they agree on what comes earlier in a year.
 * `datosEditorAniversario` and `respuestaAniversario` are two halves of one round trip, with
 * `nombresMeses` translating months both ways.
 */
#include "secciones/aniversarios.h"

#include "datos/almacen.h"

#include <algorithm>
#include <vector>

namespace {

QString texto(const json::object& o, std::string_view clave) {
    const json::value* v = o.if_contains(clave);
    return v ? textoDe(*v) : QString();
}

} // namespace

int claveAniversario(const Registro& a) {
    // 3 March gives 303 and 24 December 1224, so comparing keys compares dates as long as the day
    // stays below 100.
    return int(a.i("mes") * 100 + a.i("dia"));
}

bool fechaAniversarioValida(const Registro& a) {
    const qint64 dia = a.i("dia"), mes = a.i("mes");
    return dia >= 1 && dia <= 31 && mes >= 1 && mes <= 12;
}

QList<RegistroPtr> aniversariosOrdenados() {
    struct ConClave {
        int k;
        RegistroPtr r;
    };
    std::vector<ConClave> v;
    // Braced values are evaluated left to right, so the key is read before the pointer is moved
    // away.
    for (RegistroPtr& a : Almacen::yo().lista(QStringLiteral("aniversario")))
        v.push_back({claveAniversario(*a), std::move(a)});
    std::stable_sort(v.begin(), v.end(), [](const ConClave& x, const ConClave& y) { return x.k < y.k; });
    QList<RegistroPtr> res;
    res.reserve(qsizetype(v.size()));
    for (ConClave& c : v)
        res << std::move(c.r);
    return res;
}

QList<RegistroPtr> aniversariosDelMes(const QList<RegistroPtr>& ordenados, int mes) {
    QList<RegistroPtr> res;
    for (const RegistroPtr& a : ordenados)
        if (a->i("mes") == mes) res << a;
    return res;
}

bool aniversarioEsHoy(const Registro& a, const QDate& hoy) {
    return a.i("dia") == hoy.day() && a.i("mes") == hoy.month();
}

int edadAniversario(const Registro& a, const QDate& hoy) {
    const qint64 anio = a.i("anio");
    if (anio < 1) return 0;
    // On 10 June 2025 with year 1990, key 303 is below 610 and gives 2025 - 1990 + 1 = 36, while
    // key 1224 gives 35. On the day itself the keys are equal and nothing is added.
    const qint64 edad = hoy.year() - anio + (claveAniversario(a) < hoy.month() * 100 + hoy.day() ? 1 : 0);
    // Kept in 64 bits until here, since a stored year may not fit an int.
    return int(std::clamp<qint64>(edad, -100000, 100000));
}

const QStringList& nombresMeses() {
    // The position is the month number less one; `nombreMes` and `respuestaAniversario` both count
    // on this order.
    static const QStringList meses{
        QStringLiteral("Enero"),   QStringLiteral("Febrero"),   QStringLiteral("Marzo"),
        QStringLiteral("Abril"),   QStringLiteral("Mayo"),      QStringLiteral("Junio"),
        QStringLiteral("Julio"),   QStringLiteral("Agosto"),    QStringLiteral("Septiembre"),
        QStringLiteral("Octubre"), QStringLiteral("Noviembre"), QStringLiteral("Diciembre")};
    return meses;
}

QString nombreMes(int mes) {
    return nombresMeses()[std::clamp(mes, 1, 12) - 1];
}

QList<int> mesesDesde(int mesActual) {
    QList<int> res;
    // With `mesActual` 11, k = 0 gives 11, k = 1 gives 12 and k = 2 wraps to (10 + 2) % 12 + 1 =
    // 1.
    for (int k = 0; k < 12; ++k)
        res << (std::clamp(mesActual, 1, 12) - 1 + k) % 12 + 1;
    return res;
}

json::object datosEditorAniversario(const Registro* r, int mes) {
    if (!r) {
        json::object d;
        d["tipo"] = "Cumpleaños";
        d["dia"] = "1";
        d["mes"] = aJ(nombreMes(mes));
        return d;
    }
    json::object d = r->datos;
    d["dia"] = aJ(QString::number(r->i("dia")));
    d["mes"] = aJ(nombreMes(int(std::clamp<qint64>(r->i("mes"), 1, 12))));
    const qint64 anio = r->i("anio");
    // Year 0 stands for no year: it is shown as an empty field, which `respuestaAniversario` reads
    // back as 0.
    d["anio"] = aJ(anio == 0 ? QString() : QString::number(anio));
    return d;
}

json::object respuestaAniversario(json::object respuesta) {
    bool ok = false;
    const int dia = texto(respuesta, "dia").trimmed().toInt(&ok);
    respuesta["dia"] = ok ? dia : 1;
    // An unknown or missing name gives index -1 and so month 0, which `fechaAniversarioValida`
    // rejects.
    respuesta["mes"] = int(nombresMeses().indexOf(texto(respuesta, "mes")) + 1);
    const qint64 anio = texto(respuesta, "anio").trimmed().toLongLong(&ok);
    respuesta["anio"] = ok ? anio : 0;
    return respuesta;
}

const QList<Campo>& camposAniversario() {
    static const QList<Campo> campos = [] {
        QStringList dias;
        for (int d = 1; d <= 31; ++d)
            dias << QString::number(d);
        return QList<Campo>{
            {QStringLiteral("nombre"), QStringLiteral("Nombre"), TipoCampo::texto, {}, true},
            {QStringLiteral("tipo"),
             QStringLiteral("Tipo"),
             TipoCampo::opciones,
             {QStringLiteral("Cumpleaños"), QStringLiteral("Aniversario"), QStringLiteral("Santo"),
              QStringLiteral("Otro")},
             false},
            {QStringLiteral("dia"), QStringLiteral("Día"), TipoCampo::opciones, dias, false},
            {QStringLiteral("mes"), QStringLiteral("Mes"), TipoCampo::opciones, nombresMeses(), false},
            {QStringLiteral("anio"),
             QStringLiteral("Año (opcional, para saber los años que cumple)"),
             TipoCampo::numero,
             {},
             false},
            {QStringLiteral("notas"), QStringLiteral("Notas"), TipoCampo::multilinea, {}, false},
        };
    }();
    return campos;
}
