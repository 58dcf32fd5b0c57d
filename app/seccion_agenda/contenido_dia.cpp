#include "seccion_agenda/contenido_dia.h"

#include "base/formatos.h"
#include "datos/almacen.h"
#include "datos/seguidor_almacen.h"
#include "seccion_agenda/avisos_citas.h"
#include "secciones/aniversarios.h"
#include "secciones/tareas.h"
#include "seguros/indice_renovaciones.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <future>

namespace {

enum class Repeticion : char { no, semana, mes, anio };

Repeticion repeticion(std::string_view t) {
    using namespace std::string_view_literals;
    if (t == "Cada semana"sv) return Repeticion::semana;
    if (t == "Cada mes"sv) return Repeticion::mes;
    if (t == "Cada año"sv) return Repeticion::anio;
    return Repeticion::no;
}

Repeticion repeticion(const Registro& cita) {
    QByteArray aparte;
    return repeticion(cita.utf8("repetir", aparte));
}

// The "yyyy-MM-dd" texts of the "excepciones" list, read back exactly: any other value or text
// takes out no day.
template <typename F> void porExcepcion(const Registro& cita, F&& f) {
    const json::value* v = cita.valor("excepciones");
    if (!v || !v->is_array()) return;
    for (const json::value& e : v->get_array()) {
        if (!e.is_string() || e.get_string().size() != 10) continue; // "yyyy-MM-dd" only
        const QString t = aQ(e.get_string());
        const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
        if (d.isValid() && fIso(d) == t) f(d);
    }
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

// A month grid asks for 42 days over every appointment, task and anniversary. What each record
// contributes (date, repetition, time) is kept by its place in the store and updated only for the
// records that change; the appointments sit in buckets by what a day must match (date, weekday,
// day of month, day of year), each bucket kept in display order, so a day only filters and merges
// a few short lists.
class IndiceDias {
public:
    // At most `maximo` of them when it is not negative; `total` gets how many there are.
    QList<RegistroPtr> citas(const QDate& dia, int maximo = -1, int* total = nullptr);
    QList<RegistroPtr> tareas(const QDate& dia);
    QList<RegistroPtr> aniversarios(const QDate& dia);
    void actualizar();
    bool estaAlDia() const { return m_seguidor.alDia(Almacen::yo()); }

private:
    enum class Tipo : char { otro, cita, tarea, aniversario };
    // One for every place in the store, so kept small. A time of up to eight ASCII characters
    // ("09:30") is held as those characters packed from the top byte down, whose order as numbers
    // is their order as text; any other time is kept aside as text.
    struct Lectura {
        QDate fecha;
        quint64 hora = 0;
        int clave = 0; // day of the year of an anniversary: month * 100 + day
        Tipo tipo = Tipo::otro;
        Repeticion rep = Repeticion::no;
        bool horaAparte = false;
        bool conExcepciones = false; // days taken out of the series, in m_excepciones
    };
    using Cubo = std::vector<size_t>; // places in the store

    void reconstruir(const Almacen& a);
    void vaciar();
    // Reads every place into the buckets, in store order.
    void leerTodo(const Almacen& a);
    void ordenar();
    // `horaAparte` gets the time when it cannot be packed.
    static Lectura leer(const Registro& r, QString& horaAparte);
    void fijarLectura(size_t pos, const Registro& r);
    QString hora(size_t pos) const;
    // The appointment at `pos` does not fall on `dia` (day number `jd`) although its bucket says
    // so: it starts later, or that day was taken out of its series.
    bool fuera(size_t pos, const QDate& dia, qint64 jd) const {
        const Lectura& l = m_lecturas[pos];
        return l.fecha > dia || (l.conExcepciones && m_excepciones.value(pos).contains(jd));
    }
    Cubo* cubo(const Lectura& l, bool crear);
    bool antes(size_t x, size_t y) const {
        const Lectura &a = m_lecturas[x], &b = m_lecturas[y];
        if (!a.horaAparte && !b.horaAparte) return a.hora != b.hora ? a.hora < b.hora : x < y;
        const QString ta = hora(x), tb = hora(y);
        return ta != tb ? ta < tb : x < y;
    }
    void quitar(size_t pos);
    void poner(size_t pos);

    SeguidorAlmacen m_seguidor;
    std::vector<Lectura> m_lecturas;           // by place in the store
    QHash<size_t, QString> m_horasAparte;      // by place: the times that are not packed
    QHash<size_t, QSet<qint64>> m_excepciones; // by place: day numbers out of a series
    QHash<qint64, Cubo> m_porFecha;            // appointments without repetition: by day number
    Cubo m_porSemana[7];                       // weekly: by day number modulo 7
    Cubo m_porDiaMes[32];                      // monthly: by day of month
    QHash<int, Cubo> m_porDiaAnio;             // yearly: by month * 100 + day
    QHash<qint64, Cubo> m_tareas;              // pending tasks by day number, in store order
    QHash<int, Cubo> m_aniversarios;           // by month * 100 + day, in store order
};

qint64 restoSemana(qint64 jd) {
    return ((jd % 7) + 7) % 7;
}

IndiceDias::Lectura IndiceDias::leer(const Registro& r, QString& horaAparte) {
    Lectura l;
    if (r.borrado) return l;
    if (r.tipo == QLatin1String("cita")) {
        l.fecha = r.f("fecha");
        if (!l.fecha.isValid()) return l; // on no day
        l.tipo = Tipo::cita;
        l.rep = repeticion(r);
        // A time of up to eight ASCII characters is packed from its bytes, which are then its
        // characters; any other is kept aside as text.
        QByteArray aparte;
        const std::string_view hora = r.utf8("hora", aparte);
        const bool cabe = hora.size() <= 8 && std::all_of(hora.begin(), hora.end(), [](char c) {
                              return uchar(c) >= 1 && uchar(c) <= 127;
                          });
        if (cabe) {
            for (size_t i = 0; i < hora.size(); ++i)
                l.hora |= quint64(uchar(hora[i])) << (8 * (7 - i));
        } else {
            l.horaAparte = true;
            horaAparte = r.s("hora");
        }
        l.conExcepciones = l.rep != Repeticion::no && r.valor("excepciones");
    } else if (r.tipo == QLatin1String("tarea")) {
        l.fecha = r.f("fecha");
        if (tareaPendiente(r) && l.fecha.isValid()) l.tipo = Tipo::tarea;
    } else if (r.tipo == QLatin1String("aniversario")) {
        if (fechaAniversarioValida(r)) {
            l.tipo = Tipo::aniversario;
            l.clave = claveAniversario(r);
        }
    }
    return l;
}

void IndiceDias::fijarLectura(size_t pos, const Registro& r) {
    if (m_lecturas[pos].horaAparte) m_horasAparte.remove(pos);
    if (m_lecturas[pos].conExcepciones) m_excepciones.remove(pos);
    QString aparte;
    m_lecturas[pos] = leer(r, aparte);
    if (m_lecturas[pos].horaAparte) m_horasAparte.insert(pos, aparte);
    if (m_lecturas[pos].conExcepciones) {
        QSet<qint64> dias;
        porExcepcion(r, [&](const QDate& d) { dias.insert(d.toJulianDay()); });
        if (dias.isEmpty())
            m_lecturas[pos].conExcepciones = false;
        else
            m_excepciones.insert(pos, std::move(dias));
    }
}

QString IndiceDias::hora(size_t pos) const {
    const Lectura& l = m_lecturas[pos];
    if (l.horaAparte) return m_horasAparte.value(pos);
    QString t;
    for (int i = 0; i < 8; ++i)
        if (const char c = char((l.hora >> (8 * (7 - i))) & 0xFF))
            t += QLatin1Char(c);
        else
            break;
    return t;
}

IndiceDias::Cubo* IndiceDias::cubo(const Lectura& l, bool crear) {
    auto en = [&](auto& mapa, auto clave) -> Cubo* {
        if (crear) return &mapa[clave];
        auto it = mapa.find(clave);
        return it == mapa.end() ? nullptr : &*it;
    };
    switch (l.tipo) {
    case Tipo::otro:
        return nullptr;
    case Tipo::tarea:
        return en(m_tareas, l.fecha.toJulianDay());
    case Tipo::aniversario:
        return en(m_aniversarios, l.clave);
    case Tipo::cita:
        break;
    }
    switch (l.rep) {
    case Repeticion::semana:
        return &m_porSemana[restoSemana(l.fecha.toJulianDay())];
    case Repeticion::mes:
        return &m_porDiaMes[l.fecha.day()];
    case Repeticion::anio:
        return en(m_porDiaAnio, l.fecha.month() * 100 + l.fecha.day());
    case Repeticion::no:
        break;
    }
    return en(m_porFecha, l.fecha.toJulianDay());
}

void IndiceDias::quitar(size_t pos) {
    if (Cubo* c = cubo(m_lecturas[pos], false)) c->erase(std::remove(c->begin(), c->end(), pos), c->end());
}

void IndiceDias::poner(size_t pos) {
    Cubo* c = cubo(m_lecturas[pos], true);
    if (!c) return;
    if (m_lecturas[pos].tipo == Tipo::cita)
        c->insert(
            std::lower_bound(c->begin(), c->end(), pos, [&](size_t x, size_t y) { return antes(x, y); }),
            pos);
    else
        c->insert(std::lower_bound(c->begin(), c->end(), pos), pos);
}

void IndiceDias::vaciar() {
    m_porFecha.clear();
    m_porDiaAnio.clear();
    m_tareas.clear();
    m_aniversarios.clear();
    for (Cubo& c : m_porSemana)
        c.clear();
    for (Cubo& c : m_porDiaMes)
        c.clear();
    m_lecturas.clear();
    m_horasAparte.clear();
    m_excepciones.clear();
}

void IndiceDias::leerTodo(const Almacen& a) {
    const auto& regs = a.registros();
    m_lecturas.resize(regs.size());
    for (size_t pos = 0; pos < regs.size(); ++pos) {
        fijarLectura(pos, *regs[pos]);
        if (Cubo* c = cubo(m_lecturas[pos], true)) c->push_back(pos); // store order
    }
}

void IndiceDias::ordenar() {
    auto ordenar = [&](Cubo& v) {
        std::sort(v.begin(), v.end(), [&](size_t x, size_t y) { return antes(x, y); });
    };
    for (Cubo& c : m_porFecha)
        ordenar(c);
    for (Cubo& c : m_porSemana)
        ordenar(c);
    for (Cubo& c : m_porDiaMes)
        ordenar(c);
    for (Cubo& c : m_porDiaAnio)
        ordenar(c);
}

void IndiceDias::reconstruir(const Almacen& a) {
    vaciar();
    leerTodo(a);
    ordenar();
}

void IndiceDias::actualizar() {
    const Almacen& a = Almacen::yo();
    std::vector<SeguidorAlmacen::Cambio> cambios;
    if (!m_seguidor.seguir(a, cambios)) {
        reconstruir(a);
        return;
    }
    const auto& regs = a.registros();
    m_lecturas.resize(regs.size());
    for (const auto& c : cambios) {
        quitar(c.pos);
        fijarLectura(c.pos, *regs[c.pos]);
        poner(c.pos);
    }
}

QList<RegistroPtr> IndiceDias::citas(const QDate& dia, int maximo, int* total) {
    actualizar();
    QList<RegistroPtr> res;
    if (total) *total = 0;
    if (!dia.isValid()) return res;
    const auto& regs = Almacen::yo().registros();
    const qint64 jd = dia.toJulianDay();
    static const Cubo vacio;
    const auto fecha = m_porFecha.constFind(jd);
    const auto anual = m_porDiaAnio.constFind(dia.month() * 100 + dia.day());
    const Cubo* cubos[] = {fecha != m_porFecha.cend() ? &*fecha : &vacio, &m_porSemana[restoSemana(jd)],
                           &m_porDiaMes[dia.day()], anual != m_porDiaAnio.cend() ? &*anual : &vacio};
    // Room for all at once: growing a list of shared pointers step by step copies every one of
    // them again at each step.
    size_t cabida = 0;
    for (const Cubo* c : cubos)
        cabida += c->size();
    res.reserve(qsizetype(maximo >= 0 ? std::min<size_t>(cabida, size_t(maximo)) : cabida));
    // Merge of four lists already in (hora, store order), keeping those that start by this day.
    size_t pos[4] = {0, 0, 0, 0};
    while (maximo < 0 || res.size() < maximo) {
        int cual = -1;
        for (int k = 0; k < 4; ++k) {
            const Cubo& v = *cubos[k];
            while (pos[k] < v.size() && fuera(v[pos[k]], dia, jd))
                ++pos[k];
            if (pos[k] < v.size() && (cual < 0 || antes(v[pos[k]], (*cubos[cual])[pos[cual]]))) cual = k;
        }
        if (cual < 0) break;
        res.append(regs[(*cubos[cual])[pos[cual]++]]);
    }
    if (total) {
        // Past the limit only counted: a month cell shows three and the number of the rest.
        *total = int(res.size());
        for (int k = 0; k < 4; ++k)
            for (size_t i = pos[k]; i < cubos[k]->size(); ++i)
                if (!fuera((*cubos[k])[i], dia, jd)) ++*total;
    }
    return res;
}

QList<RegistroPtr> IndiceDias::tareas(const QDate& dia) {
    actualizar();
    QList<RegistroPtr> res;
    const auto it = dia.isValid() ? m_tareas.constFind(dia.toJulianDay()) : m_tareas.cend();
    if (it != m_tareas.cend())
        for (size_t pos : *it)
            res.append(Almacen::yo().registros()[pos]);
    return res;
}

QList<RegistroPtr> IndiceDias::aniversarios(const QDate& dia) {
    actualizar();
    QList<RegistroPtr> res;
    const auto it =
        dia.isValid() ? m_aniversarios.constFind(dia.month() * 100 + dia.day()) : m_aniversarios.cend();
    if (it != m_aniversarios.cend())
        for (size_t pos : *it)
            res.append(Almacen::yo().registros()[pos]);
    return res;
}

IndiceDias& indice() {
    static IndiceDias i;
    return i;
}

} // namespace

bool citaEnDia(const Registro& cita, const QDate& dia) {
    const Repeticion rep = repeticion(cita);
    if (!ocurre(cita.f("fecha"), rep, dia)) return false;
    if (rep == Repeticion::no) return true;
    bool fueraDeSerie = false;
    porExcepcion(cita, [&](const QDate& d) { fueraDeSerie = fueraDeSerie || d == dia; });
    return !fueraDeSerie;
}

bool citaRepetida(const Registro& cita) {
    return repeticion(cita) != Repeticion::no;
}

QList<QDate> excepcionesCita(const Registro& cita) {
    QList<QDate> res;
    if (citaRepetida(cita)) porExcepcion(cita, [&](const QDate& d) { res.append(d); });
    return res;
}

json::object datosSinDia(const Registro& cita, const QDate& dia) {
    json::object d = cita.datos;
    json::array lista;
    // What another computer put there stays, whatever it holds.
    if (const json::value* v = cita.valor("excepciones"); v && v->is_array()) lista = v->get_array();
    const json::string nuevo = aJ(fIso(dia));
    if (std::find(lista.begin(), lista.end(), json::value(nuevo)) == lista.end()) lista.emplace_back(nuevo);
    d["excepciones"] = std::move(lista);
    return d;
}

QList<RegistroPtr> citasDelDia(const QDate& dia) {
    return indice().citas(dia);
}

QList<RegistroPtr> citasDelDia(const QDate& dia, int maximo, int* total) {
    return indice().citas(dia, maximo, total);
}

QList<RegistroPtr> tareasDelDia(const QDate& dia) {
    return indice().tareas(dia);
}

QList<RegistroPtr> aniversariosDelDia(const QDate& dia) {
    return indice().aniversarios(dia);
}

void prepararIndicesDia() {
    if (indice().estaAlDia() && indiceRenovaciones().estaAlDia()) return;
    // Following some changes is quick, and the renewals then look into the store's look-up of
    // policies by client, which is the UI thread's: both on this thread.
    if (!indiceRenovaciones().porHacer()) {
        indice().actualizar();
        indiceRenovaciones().alDia();
        return;
    }
    // After a load both are built from every record, which is most of the time to the first
    // frame: they are built at the same time, the renewals on a second thread. Both only read
    // the store and its records, which cannot change while this waits.
    auto renovaciones = std::async(std::launch::async, [] { indiceRenovaciones().alDia(); });
    indice().actualizar();
    renovaciones.get();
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
        {QStringLiteral("aviso"), QStringLiteral("Avisar"), TipoCampo::opciones, textosAviso(), false},
        {QStringLiteral("lugar"), QStringLiteral("Lugar"), TipoCampo::texto, {}, false},
        {QStringLiteral("repetir"), QStringLiteral("Repetir"), TipoCampo::opciones, repeticionesCita(),
         false},
        {QStringLiteral("notas"), QStringLiteral("Notas"), TipoCampo::multilinea, {}, false},
    };
    return campos;
}
