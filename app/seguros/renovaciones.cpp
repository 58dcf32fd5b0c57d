#include "seguros/renovaciones.h"

#include "comun/formatos.h"
#include "datos/almacen.h"
#include "datos/marca_almacen.h"

#include <QHash>
#include <algorithm>

namespace {

constexpr int kMaxFechas = 500;

qint64 divSuelo(qint64 a, qint64 b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

int meses(const QString& renovacion) {
    if (renovacion == QLatin1String("Semestral")) return 6;
    if (renovacion == QLatin1String("Trimestral")) return 3;
    if (renovacion == QLatin1String("Mensual")) return 1;
    if (renovacion == QStringLiteral("Sin renovación")) return 0;
    return 12;
}

// Month number counted from January of year 0, so that two months subtract.
qint64 indiceMes(const QDate& d) {
    return qint64(d.year()) * 12 + d.month() - 1;
}

// The renewal dates of a base date and period within [desde, hasta]. Every date is computed from
// the base itself, so a policy based on the 31st comes back to the 31st whenever it can.
QList<QDate> fechasEntre(const QDate& base, int m, const QDate& desde, const QDate& hasta) {
    QList<QDate> res;
    if (!base.isValid() || !desde.isValid() || !hasta.isValid()) return res;
    if (m == 0) {
        if (base >= desde && base <= hasta) res.append(base);
        return res;
    }
    qint64 k = 0;
    if (base < desde) {
        const qint64 h = (indiceMes(desde) - indiceMes(base)) / m;
        k = std::max<qint64>(h - 1, 0);
        while (sumarMeses(base, int(m * k)) < desde)
            ++k;
    }
    for (; res.size() < kMaxFechas; ++k) {
        const QDate f = sumarMeses(base, int(m * k));
        if (f > hasta) break;
        res.append(f);
    }
    return res;
}

QDate baseDe(const Registro& p) {
    if (p.s("estado") == QLatin1String("Anulada")) return {};
    return p.f("vencimiento");
}

// Renewal lists are asked for per day of a month grid and per month of the renewals tab, over
// every policy. What each policy contributes is derived once per record value; the dates of a
// month are worked out once per store generation and kept sorted, so a query only slices them.
class IndiceRenovaciones {
public:
    QList<Renovacion> entre(const QDate& desde, const QDate& hasta);

private:
    struct Derivado {
        RegistroPtr poliza; // held so that the address used as key stays this record's
        QString clienteId;
        QDate base; // invalid: no renewals
        int meses = 12;
    };
    struct Entrada {
        RegistroPtr poliza;
        QDate base;
        int meses;
        qint64 mesBase;
    };
    struct Cita {
        QDate fecha;
        int entrada;
    };

    void actualizar();
    const std::vector<Cita>& mes(qint64 indice);

    MarcaAlmacen m_marca;
    QHash<const Registro*, Derivado> m_derivados;
    std::vector<Entrada> m_entradas;
    QHash<qint64, std::vector<Cita>> m_meses;
};

void IndiceRenovaciones::actualizar() {
    const Almacen& a = Almacen::yo();
    if (!m_marca.renovar(a)) return;
    QHash<const Registro*, Derivado> derivados;
    m_entradas.clear();
    m_meses.clear();
    for (const RegistroPtr& p : a.lista(QStringLiteral("poliza"))) {
        auto it = m_derivados.find(p.get());
        Derivado d;
        if (it != m_derivados.end()) {
            d = std::move(*it);
        } else {
            d.poliza = p;
            d.clienteId = p->s("clienteId");
            d.base = baseDe(*p);
            d.meses = mesesRenovacion(*p);
        }
        const RegistroPtr cliente = a.porId(d.clienteId);
        if (d.base.isValid() && cliente && !cliente->borrado)
            m_entradas.push_back({p, d.base, d.meses, indiceMes(d.base)});
        derivados.insert(p.get(), std::move(d));
    }
    m_derivados = std::move(derivados);
}

const std::vector<IndiceRenovaciones::Cita>& IndiceRenovaciones::mes(qint64 indice) {
    auto it = m_meses.find(indice);
    if (it != m_meses.end()) return *it;
    if (m_meses.size() > 240) m_meses.clear();
    std::vector<Cita> v;
    for (int i = 0; i < int(m_entradas.size()); ++i) {
        const Entrada& e = m_entradas[size_t(i)];
        const qint64 t = indice - e.mesBase;
        if (t < 0) continue;
        if (e.meses == 0) {
            if (t == 0) v.push_back({e.base, i});
        } else if (t % e.meses == 0) {
            v.push_back({sumarMeses(e.base, int(t)), i});
        }
    }
    std::sort(v.begin(), v.end(), [](const Cita& x, const Cita& y) {
        return x.fecha != y.fecha ? x.fecha < y.fecha : x.entrada < y.entrada;
    });
    return *m_meses.insert(indice, std::move(v));
}

QList<Renovacion> IndiceRenovaciones::entre(const QDate& desde, const QDate& hasta) {
    actualizar();
    QList<Renovacion> res;
    if (!desde.isValid() || !hasta.isValid() || hasta < desde) return res;
    const qint64 primero = indiceMes(desde), ultimo = indiceMes(hasta);
    if (ultimo - primero < 24) {
        // Up to 25 months hold at most 25 dates of a policy: the cap of 500 cannot bite.
        for (qint64 m = primero; m <= ultimo; ++m) {
            const std::vector<Cita>& v = mes(m);
            auto it = std::lower_bound(v.begin(), v.end(), desde,
                                       [](const Cita& c, const QDate& d) { return c.fecha < d; });
            for (; it != v.end() && it->fecha <= hasta; ++it)
                res.append(Renovacion{m_entradas[size_t(it->entrada)].poliza, it->fecha});
        }
        return res;
    }
    for (const Entrada& e : m_entradas)
        for (const QDate& f : fechasEntre(e.base, e.meses, desde, hasta))
            res.append(Renovacion{e.poliza, f});
    std::stable_sort(res.begin(), res.end(),
                     [](const Renovacion& x, const Renovacion& y) { return x.fecha < y.fecha; });
    return res;
}

IndiceRenovaciones& indice() {
    static IndiceRenovaciones i;
    return i;
}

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
    if (!v || !v->is_array()) return false;
    const std::string t = aStd(fIso(fecha));
    for (const json::value& e : v->get_array())
        if (e.is_string() && e.get_string() == t) return true;
    return false;
}

int mesesRenovacion(const Registro& poliza) {
    return meses(poliza.s("renovacion"));
}

QDate sumarMeses(const QDate& fecha, int n) {
    if (!fecha.isValid()) return {};
    const qint64 t = fecha.month() - 1 + qint64(n);
    const int anio = int(fecha.year() + divSuelo(t, 12));
    const int mes = int(t - divSuelo(t, 12) * 12) + 1;
    const int dia = std::min(fecha.day(), QDate(anio, mes, 1).daysInMonth());
    return QDate(anio, mes, dia);
}

QList<QDate> vencimientosEntre(const Registro& poliza, const QDate& desde, const QDate& hasta) {
    return fechasEntre(baseDe(poliza), mesesRenovacion(poliza), desde, hasta);
}

QDate proximoVencimientoDesde(const Registro& poliza, const QDate& hoy) {
    const QList<QDate> f = vencimientosEntre(poliza, hoy, sumarMeses(hoy, 13));
    return f.isEmpty() ? QDate() : f.first();
}

QDate proximoVencimiento(const Registro& poliza) {
    return proximoVencimientoDesde(poliza, Reloj::actual().hoy());
}

QList<Renovacion> renovacionesEntre(const QDate& desde, const QDate& hasta) {
    return indice().entre(desde, hasta);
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
    lista.removeOne(t);
    if (gestionada) lista.append(t);
    json::array marcas;
    for (const QString& m : lista)
        marcas.emplace_back(aJ(m));
    json::object datos = actual->datos;
    datos["gestionadas"] = std::move(marcas);
    a.guardar(QStringLiteral("poliza"), datos, actual->id);
    return true;
}

std::optional<AvisoAlAbrir> prepararAvisoAlAbrir() {
    Almacen& a = Almacen::yo();
    const json::object cfg = a.cfg();
    const json::value* activo = cfg.if_contains("avisoAlAbrir");
    if (activo && activo->is_bool() && !activo->get_bool()) return std::nullopt;
    const QDate hoy = Reloj::actual().hoy();
    const QString d = fIso(hoy);
    const json::value* ultimo = a.local().if_contains("ultimoAviso");
    if (ultimo && textoDe(*ultimo) == d) return std::nullopt;
    AvisoAlAbrir aviso;
    if (const json::value* n = cfg.if_contains("diasAvisoAlAbrir"); n && n->is_number()) {
        const double dias = n->to_number<double>();
        aviso.dias = int(std::clamp(dias, -1e6, 1e6));
    }
    for (const Renovacion& r : renovacionesEntre(hoy, hoy.addDays(aviso.dias)))
        if (!r.gestionada()) aviso.pendientes.append(r);
    a.guardarLocal(QStringLiteral("ultimoAviso"), d);
    return aviso;
}

QString tituloAviso(const AvisoAlAbrir& aviso) {
    return QStringLiteral("Renovaciones de los próximos %1 días (%2)")
        .arg(aviso.dias)
        .arg(aviso.pendientes.size());
}

QString detalleAviso(const Renovacion& r) {
    if (!r.poliza) return {};
    const Registro& p = *r.poliza;
    const QString matricula = p.s("matricula");
    return p.s("ramo") + QStringLiteral(" · ") + p.s("compania") + QStringLiteral(" · ") +
           (matricula.isEmpty() ? p.s("numero") : matricula);
}
