/*
 * Works out when appointments remind and carries each reminder from waiting to pending, postponed
 * or discarded. ocurrenciaTras finds the next start after a threshold; PlanAvisos keeps at most
 * one entry per record position, ordered by due time; AvisosCitas takes the due ones out at each
 * revisar and sets one timer for the next moment of interest. Nothing reminds until empezar makes
 * the plan. Pending, postponed and discarded reminders are matched by a key of id and start, and
 * the discarded keys are kept in the store's local settings.
 */
#include "seccion_agenda/avisos_citas.h"

#include "base/formatos.h"
#include "base/limites.h"
#include "base/reloj.h"
#include "datos/almacen.h"
#include "seccion_agenda/contenido_dia.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTime>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString kNo = QStringLiteral("No");

enum class Rep { no, semana, mes, anio };

// Any text other than these three counts as a single appointment.
Rep repeticionDe(const Registro& r) {
    using namespace std::string_view_literals;
    QByteArray aparte;
    const std::string_view t = r.utf8("repetir", aparte);
    if (t == "Cada semana"sv) return Rep::semana;
    if (t == "Cada mes"sv) return Rep::mes;
    if (t == "Cada año"sv) return Rep::anio;
    return Rep::no;
}

// When the appointment starts on its day: "HH:mm" exactly, as the form writes it, or the start of
// the day for one without a time (it reminds like one at 00:00); any other text is no time. Read
// from the stored bytes: the plan reads every appointment at start.
QTime horaDe(const Registro& r) {
    const json::value* v = r.valor("hora");
    if (!v || (v->is_string() && v->get_string().empty())) return QTime(0, 0);
    if (!v->is_string()) return {};
    const json::string& t = v->get_string();
    const auto digito = [&t](size_t k) { return t[k] >= '0' && t[k] <= '9'; };
    if (t.size() != 5 || t[2] != ':' || !digito(0) || !digito(1) || !digito(3) || !digito(4)) return {};
    const int h = (t[0] - '0') * 10 + (t[1] - '0'), m = (t[3] - '0') * 10 + (t[4] - '0');
    return h < 24 && m < 60 ? QTime(h, m) : QTime();
}

// Repeating appointments have no end: a series is followed this many steps at most (days taken
// out of it, months without its day), far more than any real one needs.
constexpr int kPasosMaximos = 5000;

// Uses the largest unit that divides the minutes exactly: 2880 gives "2 días antes", 120 gives "2
// horas antes", 90 stays "90 minutos antes". Zero would come out as zero days, so textoAviso
// answers it before calling here.
QString minutosEnTexto(qint64 m) {
    if (m % (24 * 60) == 0) {
        const qint64 d = m / (24 * 60);
        return d == 1 ? QStringLiteral("1 día antes") : QStringLiteral("%1 días antes").arg(d);
    }
    if (m % 60 == 0) {
        const qint64 h = m / 60;
        return h == 1 ? QStringLiteral("1 hora antes") : QStringLiteral("%1 horas antes").arg(h);
    }
    return m == 1 ? QStringLiteral("1 minuto antes") : QStringLiteral("%1 minutos antes").arg(m);
}

std::optional<int> minutosDe(const json::value* v) {
    if (!v || !v->is_number()) return std::nullopt;
    // Whole minutes only: 7.5 is no reminder, 15.0 is 15.
    if (v->is_double() && std::floor(v->get_double()) != v->get_double()) return std::nullopt;
    const std::optional<int64_t> n = enteroDeNumero(*v);
    // A number out of range means no reminder; it is not brought to the nearest limit.
    if (!n || *n < 0 || *n > kMaxMinutosAviso) return std::nullopt;
    return int(*n);
}

} // namespace

// A malformed hour is not a whole day: horaDe gives no time for it, so such an appointment does
// not remind at all.
bool todoElDia(const Registro& cita) {
    const json::value* v = cita.valor("hora");
    return !v || (v->is_string() && v->get_string().empty());
}

const QTimeZone& zonaAvisos() {
    // Read once, so starts and thresholds agree on one zone for the whole run, even if the
    // system's zone changes meanwhile.
    static const QTimeZone zona = QTimeZone::systemTimeZone();
    return zona;
}

const QList<OpcionAviso>& opcionesAviso() {
    static const QList<OpcionAviso> l = {
        {kNo, std::nullopt},
        {QStringLiteral("A la hora"), 0},
        {QStringLiteral("5 minutos antes"), 5},
        {QStringLiteral("15 minutos antes"), 15},
        {QStringLiteral("30 minutos antes"), 30},
        {QStringLiteral("1 hora antes"), 60},
        {QStringLiteral("1 día antes"), 24 * 60},
    };
    return l;
}

QStringList textosAviso() {
    QStringList t;
    for (const OpcionAviso& o : opcionesAviso())
        t << o.texto;
    return t;
}

// The hour is checked first: without a readable start there is nothing to count back from,
// whatever "aviso" says.
std::optional<int> minutosAviso(const Registro& cita) {
    if (!horaDe(cita).isValid()) return std::nullopt;
    return minutosDe(cita.valor("aviso"));
}

// Minutes that are not among the options still get a text: 45 gives "45 minutos antes", which
// textosAviso does not list.
QString textoAviso(const json::value* valor) {
    const std::optional<int> m = minutosDe(valor);
    if (!m) return kNo;
    for (const OpcionAviso& o : opcionesAviso())
        if (o.minutos == m) return o.texto;
    return *m == 0 ? QStringLiteral("A la hora") : minutosEnTexto(*m);
}

json::object avisoAlFormulario(json::object datos) {
    datos["aviso"] = aJ(textoAviso(datos.if_contains("aviso")));
    return datos;
}

json::object avisoDelFormulario(json::object respuesta, const json::object& inicial) {
    const json::value* dado = respuesta.if_contains("aviso");
    const QString texto = dado && dado->is_string() ? aQ(dado->get_string()) : kNo;
    // Both sides are compared as the form shows them. A stored 45 comes back as "45 minutos
    // antes", equals the initial text and is kept as 45, though no option has it.
    const QString textoInicial = textoAviso(inicial.if_contains("aviso"));
    if (texto == textoInicial) {
        // Untouched: exactly what it was, also a value this computer cannot read.
        if (const json::value* v = inicial.if_contains("aviso"))
            respuesta["aviso"] = *v;
        else
            respuesta.erase("aviso");
        return respuesta;
    }
    // Changed by the user: the field returns only for an option with minutes, so "1 hora antes"
    // stores 60 and "No" leaves the field out.
    respuesta.erase("aviso");
    for (const OpcionAviso& o : opcionesAviso())
        if (o.texto == texto && o.minutos) respuesta["aviso"] = *o.minutos;
    return respuesta;
}

// The start is part of the key, so each occurrence of a series is discarded on its own, and an
// appointment moved to another time has a new key.
QString claveAviso(const QString& id, const QDateTime& inicio) {
    return id + QLatin1Char('|') + inicio.toString(QStringLiteral("yyyy-MM-ddTHH:mm"));
}

QString AvisoCita::clave() const {
    return claveAviso(id, inicio);
}

// The start found is strictly after the threshold. Giving an occurrence's own start therefore
// yields the following one, which is how tomarVencidos advances a series.
std::optional<QDateTime> ocurrenciaTras(const Registro& cita, const QDateTime& umbral) {
    const QDate fecha = cita.f("fecha");
    const QTime hora = horaDe(cita);
    if (!fecha.isValid() || !hora.isValid() || !umbral.isValid()) return std::nullopt;
    const Rep rep = repeticionDe(cita);
    const QTimeZone& zona = zonaAvisos();
    const auto inicio = [&](const QDate& d) { return QDateTime(d, hora, zona); };
    // Days are compared before times: any time of a later day is after the threshold, any time
    // of an earlier one before it, so only the threshold's own day needs a time made (the plan
    // reads every appointment at start).
    const QDate dia = umbral.toTimeZone(zona).date();
    const auto despues = [&](const QDate& d) { return d > dia || (d == dia && inicio(d) > umbral); };
    if (rep == Rep::no) return despues(fecha) ? std::optional<QDateTime>(inicio(fecha)) : std::nullopt;
    QSet<qint64> fuera;
    if (cita.valor("excepciones"))
        for (const QDate& d : excepcionesCita(cita))
            fuera.insert(d.toJulianDay());
    // The search begins at the later of the first date and the threshold's day, so steps are not
    // spent on the past of an old series.
    const QDate desde = std::max(fecha, dia);
    const auto vale = [&](const QDate& d) {
        return d.isValid() && d >= desde && !fuera.contains(d.toJulianDay()) && despues(d);
    };
    switch (rep) {
    case Rep::semana: {
        // Rounds up to the first weekly step not before desde: 10 days after the first date gives
        // (10 + 6) / 7 = 2, day 14; exactly 7 days gives 1.
        qint64 k = (fecha.daysTo(desde) + 6) / 7;
        for (int paso = 0; paso < kPasosMaximos; ++paso, ++k)
            if (const QDate d = fecha.addDays(7 * k); vale(d)) return inicio(d);
        break;
    }
    case Rep::mes: {
        // Months are counted from their first day, because addMonths would shorten a 31 to fit.
        // The real day is put back below, and a month without it gives an invalid date that is
        // skipped: a series on the 31st goes from January to March.
        const QDate primero(desde.year(), desde.month(), 1);
        for (int paso = 0; paso < kPasosMaximos; ++paso) {
            const QDate mes = primero.addMonths(paso);
            if (const QDate d(mes.year(), mes.month(), fecha.day()); vale(d)) return inicio(d);
        }
        break;
    }
    case Rep::anio:
        // An appointment of 29 February is found only in leap years, as the date is invalid in the
        // others.
        for (int paso = 0; paso < kPasosMaximos; ++paso)
            if (const QDate d(desde.year() + paso, fecha.month(), fecha.day()); vale(d)) return inicio(d);
        break;
    case Rep::no:
        break;
    }
    return std::nullopt;
}

// --- PlanAvisos -------------------------------------------------------------------------------

PlanAvisos::PlanAvisos(qint64 desdeMs) : m_cursor(desdeMs) {}

void PlanAvisos::quitar(size_t pos) {
    const auto it = m_entradas.find(pos);
    if (it == m_entradas.end()) return;
    // The due time stored in the entry is needed to find its pair in m_orden, so the pair goes
    // first. Both containers must always change together.
    m_orden.erase({it->vence, pos});
    m_entradas.erase(it);
}

// The position must have no entry when this is called: a second one would replace the first in
// m_entradas but leave its old pair in m_orden. A start at 10:00 with 15 minutes is due at 9:45.
// With no occurrence left, nothing is planned.
void PlanAvisos::plantar(size_t pos, const Registro& r, int minutos, const QDateTime& umbral) {
    const std::optional<QDateTime> s = ocurrenciaTras(r, umbral);
    if (!s) return;
    Entrada e{s->toMSecsSinceEpoch() - qint64(minutos) * 60000, *s, minutos};
    m_orden.insert({e.vence, pos});
    m_entradas.insert(pos, std::move(e));
}

// A reminder due after the cursor belongs to a start after cursor plus minutes. The limit at the
// present also lets in appointments not yet begun whose reminder time has passed: with the cursor
// at 9:00, now 9:05 and 30 minutes, the threshold is 9:05, so a 9:20 start is still planned, due
// at 8:50.
QDateTime PlanAvisos::umbral(int minutos, qint64 ahoraMs) const {
    return QDateTime::fromMSecsSinceEpoch(std::min(m_cursor + qint64(minutos) * 60000, ahoraMs),
                                          zonaAvisos());
}

std::optional<int> PlanAvisos::minutosDe(const Registro& r) {
    if (r.borrado || r.tipo != QLatin1String("cita") || !r.valor("aviso")) return std::nullopt;
    return minutosAviso(r);
}

void PlanAvisos::reconstruir(qint64 ahoraMs) {
    m_entradas.clear();
    m_orden.clear();
    // Few different reminders: one threshold for each.
    QHash<int, QDateTime> umbrales;
    const auto& regs = Almacen::yo().registros();
    for (size_t pos = 0; pos < regs.size(); ++pos) {
        const Registro& r = *regs[pos];
        const std::optional<int> m = minutosDe(r);
        if (!m) continue;
        auto u = umbrales.find(*m);
        if (u == umbrales.end()) u = umbrales.insert(*m, umbral(*m, ahoraMs));
        plantar(pos, r, *m, *u);
    }
}

void PlanAvisos::actualizar(qint64 ahoraMs) {
    const Almacen& a = Almacen::yo();
    std::vector<SeguidorAlmacen::Cambio> cambios;
    // When the follower cannot give the list of changes, the whole plan is made again from the
    // records.
    if (!m_seguidor.seguir(a, cambios)) {
        reconstruir(ahoraMs);
        return;
    }
    const auto& regs = a.registros();
    for (const auto& c : cambios) {
        // The old entry goes first in every case: the record may have moved, been deleted or
        // stopped reminding.
        quitar(c.pos);
        const Registro& r = *regs[c.pos];
        // An appointment that has not begun reminds, even when its time to remind went by
        // before the change (another computer put it in the next ten minutes).
        if (const std::optional<int> m = minutosDe(r)) plantar(c.pos, r, *m, umbral(*m, ahoraMs));
    }
}

std::optional<qint64> PlanAvisos::proximo() const {
    if (m_orden.empty()) return std::nullopt;
    return m_orden.begin()->first;
}

QList<AvisoCita> PlanAvisos::tomarVencidos(qint64 hastaMs) {
    QList<AvisoCita> res;
    const auto& regs = Almacen::yo().registros();
    // An entry planted inside the loop may be due as well, so a series that fell behind gives its
    // overdue occurrences one after another in the same call.
    while (!m_orden.empty() && m_orden.begin()->first <= hastaMs) {
        const size_t pos = m_orden.begin()->second;
        // Copied before quitar erases the entry, since its start and minutes are used below.
        const Entrada e = m_entradas.value(pos);
        quitar(pos);
        if (pos >= regs.size()) continue;
        const Registro& r = *regs[pos];
        res.append({r.id, r.s("titulo"), e.inicio, e.vence, todoElDia(r)});
        // The next occurrence of a series.
        if (minutosDe(r)) plantar(pos, r, e.minutos, e.inicio);
    }
    // The cursor does not go back when an earlier time is given.
    m_cursor = std::max(m_cursor, hastaMs);
    return res;
}

// Works the due time out again from the record as it is now. A reminder of 15 minutes changed to
// 30 no longer matches its old due time and is dropped, as is one whose hour or day changed.
bool PlanAvisos::sigueVigente(const AvisoCita& a) const {
    const RegistroPtr r = Almacen::yo().porId(a.id);
    if (!r || r->borrado || r->tipo != QLatin1String("cita")) return false;
    const std::optional<int> m = minutosAviso(*r);
    if (!m || horaDe(*r) != a.inicio.time() || !citaEnDia(*r, a.inicio.date())) return false;
    return a.inicio.toMSecsSinceEpoch() - qint64(*m) * 60000 == a.venceMs;
}

// --- AvisosCitas ------------------------------------------------------------------------------

AvisosCitas::AvisosCitas(QObject* padre)
    : QObject(padre), m_temporizador(Reloj::actual().crearTemporizador(false)) {
    connect(m_temporizador.get(), &Temporizador::disparado, this, &AvisosCitas::revisar);
    connect(&Almacen::yo(), &Almacen::cambio, this, &AvisosCitas::alCambiarAlmacen);
}

AvisosCitas::~AvisosCitas() = default;

void AvisosCitas::empezar() {
    if (m_plan) return;
    // The discarded keys must be read before the first check, or reminders already dismissed would
    // appear again.
    leerDescartados();
    // The plan starts in the past, so reminders that fell due while the program was closed are
    // still found.
    m_plan = std::make_unique<PlanAvisos>(Reloj::actual().ahoraMs() - kMsAtrasAlEmpezar);
    revisar();
}

void AvisosCitas::alCambiarAlmacen() {
    // Changes are ignored before empezar, while the discarded keys are being saved and during a
    // check, so a check cannot set off another through its own work.
    if (!m_plan || m_escribiendo || m_revisando) return;
    // Once per burst of changes (a synchronisation merge), after the change is complete.
    if (m_revisionPedida) return;
    m_revisionPedida = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_revisionPedida = false;
            revisar();
        },
        Qt::QueuedConnection);
}

void AvisosCitas::revisar() {
    if (!m_plan) return;
    m_revisando = true;
    const qint64 ahora = Reloj::actual().ahoraMs();
    m_plan->actualizar(ahora);
    bool cambio = false;
    // A moved or deleted appointment takes its reminder with it.
    for (QList<AvisoCita>* lista : {&m_pendientes, &m_pospuestos}) {
        const qsizetype antes = lista->size();
        lista->removeIf([&](const AvisoCita& a) {
            // A postponed reminder carries its new time, which would never match the record; it is
            // checked with the due time it had at first.
            AvisoCita original = a;
            if (lista == &m_pospuestos) original.venceMs = m_vencimientoOriginal.value(a.clave(), a.venceMs);
            return !m_plan->sigueVigente(original);
        });
        cambio = cambio || lista->size() != antes;
    }
    QList<AvisoCita> llegados;
    QSet<QString> presentes;
    for (const AvisoCita& a : std::as_const(m_pendientes))
        presentes.insert(a.clave());
    for (const AvisoCita& a : std::as_const(m_pospuestos))
        presentes.insert(a.clave());
    // The plan can give the same reminder twice, as when a record is edited between its reminder
    // and its start. Those already pending, postponed or discarded are recognised by key and left
    // out.
    for (const AvisoCita& a : m_plan->tomarVencidos(ahora)) {
        const QString c = a.clave();
        // Missed for longer than a day (the computer slept): too late to be of use.
        if (a.venceMs < ahora - kMsAtrasAlEmpezar || m_descartados.contains(c) || presentes.contains(c))
            continue;
        presentes.insert(c);
        llegados.append(a);
    }
    // Postponed ones whose time has come back.
    for (qsizetype k = 0; k < m_pospuestos.size();) {
        if (m_pospuestos[k].venceMs <= ahora) {
            AvisoCita a = m_pospuestos.takeAt(k);
            // The original due time returns, and leaves the table, because later checks compare a
            // pending reminder with its record.
            a.venceMs = m_vencimientoOriginal.take(a.clave());
            llegados.append(a);
        } else {
            ++k;
        }
    }
    if (!llegados.isEmpty()) {
        m_pendientes.append(llegados);
        // Ordered by start; reminders with the same start keep their order of arrival.
        std::stable_sort(m_pendientes.begin(), m_pendientes.end(),
                         [](const AvisoCita& x, const AvisoCita& y) { return x.inicio < y.inicio; });
        cambio = true;
    }
    programar();
    m_revisando = false;
    // Signals go out last, when lists and timer are settled, so a listener may call posponer or
    // descartar at once.
    if (cambio) emit cambiados();
    if (!llegados.isEmpty()) emit nuevos(llegados);
}

void AvisosCitas::programar() {
    const qint64 ahora = Reloj::actual().ahoraMs();
    qint64 siguiente = std::numeric_limits<qint64>::max();
    if (m_plan)
        if (const std::optional<qint64> p = m_plan->proximo()) siguiente = *p;
    for (const AvisoCita& a : std::as_const(m_pospuestos))
        siguiente = std::min(siguiente, a.venceMs);
    // The wait is at least 1 ms, also for a time already past, and at most kMsEsperaMaxima. Waking
    // too early does no harm: revisar finds nothing due and sets the timer again.
    const qint64 espera = siguiente == std::numeric_limits<qint64>::max()
                              ? kMsEsperaMaxima
                              : std::clamp<qint64>(siguiente - ahora, 1, kMsEsperaMaxima);
    m_temporizador->iniciar(int(espera));
}

// Only a pending reminder can be postponed; an unknown key does nothing.
void AvisosCitas::posponer(const QString& clave) {
    for (qsizetype k = 0; k < m_pendientes.size(); ++k) {
        if (m_pendientes[k].clave() != clave) continue;
        AvisoCita a = m_pendientes.takeAt(k);
        // Saved before being overwritten, because revisar needs it to check the reminder and to
        // bring it back. The delay counts from now, not from the old due time.
        m_vencimientoOriginal.insert(clave, a.venceMs);
        a.venceMs = Reloj::actual().ahoraMs() + kMsPosponer;
        m_pospuestos.append(a);
        programar();
        emit cambiados();
        return;
    }
}

void AvisosCitas::descartar(const QString& clave) {
    const auto fuera = [&](const AvisoCita& a) { return a.clave() == clave; };
    // The counts are added, not joined with a logical or, so that both lists are always searched.
    const bool estaba = m_pendientes.removeIf(fuera) + m_pospuestos.removeIf(fuera) > 0;
    m_vencimientoOriginal.remove(clave);
    if (!m_descartados.contains(clave)) {
        m_descartados.insert(clave);
        escribirDescartados();
    }
    if (estaba) emit cambiados();
}

// The setting is a text holding a JSON array of keys. When it is absent or unreadable, the set is
// left empty.
void AvisosCitas::leerDescartados() {
    m_descartados.clear();
    const json::value* v = Almacen::yo().local().if_contains(aStd(kClaveLocal));
    if (!v || !v->is_string()) return;
    const QJsonDocument doc = QJsonDocument::fromJson(aQ(v->get_string()).toUtf8());
    for (const QJsonValue& e : doc.array())
        if (e.isString()) m_descartados.insert(e.toString());
}

void AvisosCitas::escribirDescartados() {
    // Only what can still come back: a reminder is looked at up to a day after its time, which
    // is never after the start.
    const QDateTime limite = Reloj::actual().ahoraLocal().addDays(-2);
    QStringList claves;
    for (const QString& c : std::as_const(m_descartados)) {
        // Takes what follows the last bar, so an id that contains a bar itself does no harm. Keys
        // without a readable start are dropped.
        const QDateTime inicio =
            QDateTime::fromString(c.section(QLatin1Char('|'), -1), QStringLiteral("yyyy-MM-ddTHH:mm"));
        if (inicio.isValid() && inicio >= limite) claves << c;
    }
    // Sorted because a set has no fixed order: the same keys always give the same text.
    claves.sort();
    m_descartados = QSet<QString>(claves.begin(), claves.end());
    m_escribiendo = true;
    Almacen::yo().guardarLocal(
        kClaveLocal,
        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(claves)).toJson(QJsonDocument::Compact)));
    m_escribiendo = false;
}
