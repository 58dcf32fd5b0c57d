#include "seccion_agenda/contenido_dia.h"

#include "datos/almacen.h"
#include "datos/marca_almacen.h"

#include <QHash>
#include <algorithm>

namespace {

enum class Repeticion { no, semana, mes, anio };

Repeticion repeticion(const QString& t) {
    if (t == QLatin1String("Cada semana")) return Repeticion::semana;
    if (t == QLatin1String("Cada mes")) return Repeticion::mes;
    if (t == QStringLiteral("Cada año")) return Repeticion::anio;
    return Repeticion::no;
}

bool ocurre(const QDate& fecha, Repeticion rep, const QDate& dia) {
    if (!fecha.isValid() || !dia.isValid() || dia < fecha) return false;
    switch (rep) {
    case Repeticion::semana:
        return fecha.daysTo(dia) % 7 == 0;
    case Repeticion::mes:
        return dia.day() == fecha.day();
    case Repeticion::anio:
        return dia.day() == fecha.day() && dia.month() == fecha.month();
    case Repeticion::no:
        break;
    }
    return dia == fecha;
}

// A month grid asks for 42 days over every appointment, task and anniversary. Each record's
// date, repetition and time are read once per record value; per store generation the records go
// into buckets by what a day must match (date, weekday, day of month, day of year), each bucket
// already in display order, so a day only filters and merges a few short lists.
class IndiceDias {
public:
    QList<RegistroPtr> citas(const QDate& dia);
    QList<RegistroPtr> tareas(const QDate& dia);
    QList<RegistroPtr> aniversarios(const QDate& dia);

private:
    struct Cita {
        RegistroPtr r;
        QDate fecha;
        Repeticion rep = Repeticion::no;
        QString hora;
        int orden = 0; // place in the store, the tie-break of equal times
    };
    using Cubo = std::vector<const Cita*>;

    void actualizar();

    MarcaAlmacen m_marca;
    QHash<const Registro*, Cita> m_lecturas; // by record value (the pointer is held in Cita::r)
    std::vector<Cita> m_citas;
    QHash<qint64, Cubo> m_porFecha; // no repetition: by day number
    Cubo m_porSemana[7];            // weekly: by day number modulo 7
    Cubo m_porDiaMes[32];           // monthly: by day of month
    QHash<int, Cubo> m_porDiaAnio;  // yearly: by month * 100 + day
    QHash<qint64, QList<RegistroPtr>> m_tareas;
    QHash<int, QList<RegistroPtr>> m_aniversarios;
};

void IndiceDias::actualizar() {
    const Almacen& a = Almacen::yo();
    if (!m_marca.renovar(a)) return;
    QHash<const Registro*, Cita> lecturas;
    m_citas.clear();
    const QList<RegistroPtr> citas = a.lista(QStringLiteral("cita"));
    m_citas.reserve(size_t(citas.size()));
    for (const RegistroPtr& r : citas) {
        auto it = m_lecturas.constFind(r.get());
        Cita c;
        if (it != m_lecturas.cend()) {
            c = *it;
        } else {
            c.r = r;
            c.fecha = r->f("fecha");
            c.rep = repeticion(r->s("repetir"));
            c.hora = r->s("hora");
        }
        c.orden = int(m_citas.size());
        lecturas.insert(r.get(), c);
        if (c.fecha.isValid()) m_citas.push_back(std::move(c));
    }
    m_lecturas = std::move(lecturas);

    m_porFecha.clear();
    m_porDiaAnio.clear();
    for (Cubo& c : m_porSemana)
        c.clear();
    for (Cubo& c : m_porDiaMes)
        c.clear();
    for (const Cita& c : m_citas) {
        switch (c.rep) {
        case Repeticion::no:
            m_porFecha[c.fecha.toJulianDay()].push_back(&c);
            break;
        case Repeticion::semana:
            m_porSemana[((c.fecha.toJulianDay() % 7) + 7) % 7].push_back(&c);
            break;
        case Repeticion::mes:
            m_porDiaMes[c.fecha.day()].push_back(&c);
            break;
        case Repeticion::anio:
            m_porDiaAnio[c.fecha.month() * 100 + c.fecha.day()].push_back(&c);
            break;
        }
    }
    auto ordenar = [](Cubo& v) {
        std::sort(v.begin(), v.end(), [](const Cita* x, const Cita* y) {
            return x->hora != y->hora ? x->hora < y->hora : x->orden < y->orden;
        });
    };
    for (Cubo& c : m_porFecha)
        ordenar(c);
    for (Cubo& c : m_porSemana)
        ordenar(c);
    for (Cubo& c : m_porDiaMes)
        ordenar(c);
    for (Cubo& c : m_porDiaAnio)
        ordenar(c);

    m_tareas.clear();
    for (const RegistroPtr& t : a.lista(QStringLiteral("tarea")))
        if (!t->b("hecha"))
            if (const QDate f = t->f("fecha"); f.isValid()) m_tareas[f.toJulianDay()].append(t);
    m_aniversarios.clear();
    for (const RegistroPtr& r : a.lista(QStringLiteral("aniversario")))
        m_aniversarios[int(std::clamp<qint64>(r->i("mes"), -1, 13) * 100 +
                           std::clamp<qint64>(r->i("dia"), -1, 99))]
            .append(r);
}

QList<RegistroPtr> IndiceDias::citas(const QDate& dia) {
    actualizar();
    QList<RegistroPtr> res;
    if (!dia.isValid()) return res;
    const qint64 jd = dia.toJulianDay();
    static const Cubo vacio;
    const auto fecha = m_porFecha.constFind(jd);
    const auto anual = m_porDiaAnio.constFind(dia.month() * 100 + dia.day());
    const Cubo* cubos[] = {fecha != m_porFecha.cend() ? &*fecha : &vacio, &m_porSemana[((jd % 7) + 7) % 7],
                           &m_porDiaMes[dia.day()], anual != m_porDiaAnio.cend() ? &*anual : &vacio};
    // Merge of four lists already in (hora, store order), keeping those that start by this day.
    size_t pos[4] = {0, 0, 0, 0};
    for (;;) {
        const Cita* mejor = nullptr;
        int cual = -1;
        for (int k = 0; k < 4; ++k) {
            const Cubo& v = *cubos[k];
            while (pos[k] < v.size() && v[pos[k]]->fecha > dia)
                ++pos[k];
            if (pos[k] == v.size()) continue;
            const Cita* c = v[pos[k]];
            if (!mejor || c->hora < mejor->hora || (c->hora == mejor->hora && c->orden < mejor->orden)) {
                mejor = c;
                cual = k;
            }
        }
        if (!mejor) break;
        ++pos[cual];
        res.append(mejor->r);
    }
    return res;
}

QList<RegistroPtr> IndiceDias::tareas(const QDate& dia) {
    actualizar();
    return dia.isValid() ? m_tareas.value(dia.toJulianDay()) : QList<RegistroPtr>();
}

QList<RegistroPtr> IndiceDias::aniversarios(const QDate& dia) {
    actualizar();
    return dia.isValid() ? m_aniversarios.value(dia.month() * 100 + dia.day()) : QList<RegistroPtr>();
}

IndiceDias& indice() {
    static IndiceDias i;
    return i;
}

} // namespace

bool citaEnDia(const Registro& cita, const QDate& dia) {
    return ocurre(cita.f("fecha"), repeticion(cita.s("repetir")), dia);
}

QList<RegistroPtr> citasDelDia(const QDate& dia) {
    return indice().citas(dia);
}

QList<RegistroPtr> tareasDelDia(const QDate& dia) {
    return indice().tareas(dia);
}

QList<RegistroPtr> aniversariosDelDia(const QDate& dia) {
    return indice().aniversarios(dia);
}

const QStringList& repeticionesCita() {
    static const QStringList l = {QStringLiteral("No se repite"), QStringLiteral("Cada semana"),
                                  QStringLiteral("Cada mes"), QStringLiteral("Cada año")};
    return l;
}

const QList<Campo>& camposCita() {
    static const QList<Campo> campos = {
        {QStringLiteral("titulo"), QStringLiteral("Asunto"), TipoCampo::texto, {}, true},
        {QStringLiteral("fecha"), QStringLiteral("Fecha"), TipoCampo::fecha, {}, true},
        {QStringLiteral("hora"), QStringLiteral("Hora de inicio"), TipoCampo::hora, {}, false},
        {QStringLiteral("horaFin"), QStringLiteral("Hora de fin"), TipoCampo::hora, {}, false},
        {QStringLiteral("lugar"), QStringLiteral("Lugar"), TipoCampo::texto, {}, false},
        {QStringLiteral("repetir"), QStringLiteral("Repetir"), TipoCampo::opciones, repeticionesCita(),
         false},
        {QStringLiteral("notas"), QStringLiteral("Notas"), TipoCampo::multilinea, {}, false},
    };
    return campos;
}
