/*
 * Works out when policies renew, keeps the marks of handled renewals and prepares the reminder at
 * opening. Renewal dates are computed each time by fechasRenovacion from the policy's base date
 * and its months; what is stored is the list of handled dates, as ISO text in "gestionadas".
 * Renovacion::gestionada compares with that text and marcarGestionada writes it, so both must keep
 * the same form. Lists that span policies come from the renewals index.
 */
#include "seguros/renovaciones.h"

#include "base/formatos.h"
#include "datos/almacen.h"
#include "datos/config_defecto.h"
#include "seguros/indice_renovaciones.h"

#include <algorithm>

namespace {

// Bounds the list of one call whatever range is asked: a monthly policy reaches it after 41 years
// and 8 months.
constexpr int kMaxFechas = 500;

// The match is exact, accents and capitals included; an empty or unknown text counts as yearly.
int meses(std::string_view renovacion) {
    using namespace std::string_view_literals;
    if (renovacion == "Semestral"sv) return 6;
    if (renovacion == "Trimestral"sv) return 3;
    if (renovacion == "Mensual"sv) return 1;
    if (renovacion == "Sin renovación"sv) return 0;
    return 12;
}

// Month number counted from January of year 0, so that two months subtract.
qint64 indiceMes(const QDate& d) {
    return qint64(d.year()) * 12 + d.month() - 1;
}

} // namespace

// Every date is computed from the base itself, so a policy based on the 31st comes back to the
// 31st whenever the month has one.
QList<QDate> fechasRenovacion(const QDate& base, int m, const QDate& desde, const QDate& hasta) {
    QList<QDate> res;
    // A cancelled policy leaves here with no dates, because baseRenovaciones gives it an invalid
    // base.
    if (!base.isValid() || !desde.isValid() || !hasta.isValid()) return res;
    // Has to come before the division by `m` below; without a period the base is the one possible
    // date.
    if (m == 0) {
        if (base >= desde && base <= hasta) res.append(base);
        return res;
    }
    qint64 k = 0;
    if (base < desde) {
        // Jumps close to `desde` instead of walking from the base. Base 31 January 2020, yearly,
        // from 15 March 2024: 50 months apart, h = 4, k starts at 3 and the loop stops at 5, 31
        // January 2025. The start is one period early because the loop can only move forward. A
        // base on or after `desde` keeps k at 0, so no date precedes the base.
        const qint64 h = (indiceMes(desde) - indiceMes(base)) / m;
        k = std::max<qint64>(h - 1, 0);
        while (base.addMonths(int(m * k)) < desde)
            ++k;
    }
    for (; res.size() < kMaxFechas; ++k) {
        const QDate f = base.addMonths(int(m * k));
        if (f > hasta) break;
        res.append(f);
    }
    return res;
}

QDate baseRenovaciones(const Registro& p) {
    QByteArray aparte;
    if (p.utf8("estado", aparte) == "Anulada") return {};
    return p.f("vencimiento");
}

namespace {

// Entries that are not text are skipped, and so are gone from the list once marcarGestionada saves
// it again.
QStringList textosGestionadas(const Registro& p) {
    QStringList res;
    const json::value* v = p.valor("gestionadas");
    if (v && v->is_array())
        for (const json::value& e : v->get_array())
            if (e.is_string()) res.append(aQ(e.get_string()));
    return res;
}

} // namespace

bool Renovacion::gestionada() const {
    if (!poliza) return false;
    const json::value* v = poliza->valor("gestionadas");
    // A policy without marks is answered before any date text is built.
    if (!v || !v->is_array() || v->get_array().empty()) return false;
    // Asked for every renewal of a period: the date's ISO text is written by hand when it has
    // the plain four-digit form, and taken from fIso otherwise.
    char iso[10];
    // `t` is a view of either `iso` or `otra`, so both are declared outside the branches and last
    // until the comparisons end.
    std::string otra;
    std::string_view t;
    if (fecha.isValid() && fecha.year() >= 1000 && fecha.year() <= 9999) {
        const int a = fecha.year(), m = fecha.month(), d = fecha.day();
        // 5 March 2024 becomes the ten characters 2024-03-05. There is no closing zero, which is
        // why the view is given its length.
        const char c[10] = {char('0' + a / 1000),
                            char('0' + a / 100 % 10),
                            char('0' + a / 10 % 10),
                            char('0' + a % 10),
                            '-',
                            char('0' + m / 10),
                            char('0' + m % 10),
                            '-',
                            char('0' + d / 10),
                            char('0' + d % 10)};
        std::copy(c, c + 10, iso);
        t = std::string_view(iso, 10);
    } else {
        otra = aStd(fIso(fecha));
        t = otra;
    }
    for (const json::value& e : v->get_array())
        if (e.is_string() && std::string_view(e.get_string()) == t) return true;
    return false;
}

int mesesRenovacion(const Registro& poliza) {
    QByteArray aparte;
    return meses(poliza.utf8("renovacion", aparte));
}

QList<QDate> vencimientosEntre(const Registro& poliza, const QDate& desde, const QDate& hasta) {
    return fechasRenovacion(baseRenovaciones(poliza), mesesRenovacion(poliza), desde, hasta);
}

QDate proximoVencimientoDesde(const Registro& poliza, const QDate& hoy) {
    // Thirteen months hold at least one date of a yearly policy whose base has passed. A base
    // further ahead gives none, nor does a past one without renewal. The dates ascend, so the
    // first is the nearest.
    const QList<QDate> f = vencimientosEntre(poliza, hoy, hoy.addMonths(13));
    return f.isEmpty() ? QDate() : f.first();
}

QDate proximoVencimiento(const Registro& poliza) {
    return proximoVencimientoDesde(poliza, Reloj::actual().hoy());
}

QList<Renovacion> renovacionesEntre(const QDate& desde, const QDate& hasta) {
    return indiceRenovaciones().entre(desde, hasta);
}

bool marcarGestionada(const Renovacion& r, bool gestionada) {
    if (!r.poliza) return false;
    Almacen& a = Almacen::yo();
    // The store's current version, not the one the list was made from: a synchronisation may have
    // replaced it since, and saving the older values would undo that change (or bring back a
    // policy deleted elsewhere).
    const RegistroPtr actual = a.porId(r.poliza->id);
    if (!actual || actual->borrado || actual->tipo != QLatin1String("poliza")) return false;
    QStringList lista = textosGestionadas(*actual);
    const QString t = fIso(r.fecha);
    // Taken out before it is added, so marking a date twice adds no second entry and unmarking one
    // that is not there changes nothing.
    lista.removeOne(t);
    if (gestionada) lista.append(t);
    json::array marcas;
    for (const QString& m : lista)
        marcas.emplace_back(aJ(m));
    // The change is made on a copy of the data, since records are replaced and not edited in
    // place; the other fields are saved as they were.
    json::object datos = actual->datos;
    datos["gestionadas"] = std::move(marcas);
    a.guardar(QStringLiteral("poliza"), datos, actual->id);
    return true;
}

std::optional<AvisoAlAbrir> prepararAvisoAlAbrir() {
    Almacen& a = Almacen::yo();
    const json::object cfg = a.cfg();
    const json::value* activo = cfg.if_contains("avisoAlAbrir");
    // Only an explicit false turns the reminder off; a missing or non-boolean setting leaves it
    // on. The day is not recorded here, so turning it on later the same day still lets it run.
    if (activo && activo->is_bool() && !activo->get_bool()) return std::nullopt;
    const QDate hoy = Reloj::actual().hoy();
    const QString d = fIso(hoy);
    const json::value* ultimo = a.local().if_contains("ultimoAviso");
    if (ultimo && textoDe(*ultimo) == d) return std::nullopt;
    AvisoAlAbrir aviso;
    aviso.dias = diasAvisoAlAbrirDe(cfg);
    aviso.pendientes = indiceRenovaciones().pendientes(hoy, hoy.addDays(aviso.dias));
    // Recorded even when the list is empty, so a second call on the same day stops at the check
    // above.
    a.guardarLocal(QStringLiteral("ultimoAviso"), d);
    return aviso;
}

int diasAvisoAlAbrirDe(const json::object& cfg) {
    if (const json::value* n = cfg.if_contains("diasAvisoAlAbrir"); n && n->is_number())
        return diasAvisoDe(*n);
    // The default is read from the struct, so the number is kept in one place.
    return AvisoAlAbrir().dias;
}

QString tituloAviso(const AvisoAlAbrir& aviso) {
    return QStringLiteral("Renovaciones de los próximos %1 días (%2)")
        .arg(aviso.dias)
        .arg(fCuenta(aviso.pendientes.size()));
}

QString detalleAviso(const Renovacion& r) {
    if (!r.poliza) return {};
    const Registro& p = *r.poliza;
    const QString matricula = p.s("matricula");
    return p.s("ramo") + QStringLiteral(" · ") + p.s("compania") + QStringLiteral(" · ") +
           (matricula.isEmpty() ? p.s("numero") : matricula);
}
