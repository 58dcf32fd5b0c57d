#pragma once

#include "base/json.h"
#include "datos/registro.h"
#include "datos/seguidor_almacen.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimeZone>
#include <memory>
#include <optional>
#include <set>

class Temporizador;

// --- The "aviso" value of an appointment ------------------------------------------------------
// An appointment reminds `aviso` minutes before it starts (0: at its time); one without a time
// starts, for this, at the beginning of its day. A missing value means no reminder. Any other
// value (another computer's newer choice, text, a negative or huge number) is kept as it is.

// The choices of the form's "Avisar" and their minutes; "No" has none.
struct OpcionAviso {
    QString texto;
    std::optional<int> minutos;
};
const QList<OpcionAviso>& opcionesAviso();
QStringList textosAviso();
// The minutes of a new appointment with a time.
constexpr int kMinutosAvisoNuevaCita = 15;
// The longest reminder taken (a year); a longer one is no reminder.
constexpr int kMaxMinutosAviso = 366 * 24 * 60;

// The minutes before the start that the appointment reminds, when it does: a whole number
// between 0 and kMaxMinutosAviso, and "hora" a time of day "HH:mm" or empty.
std::optional<int> minutosAviso(const Registro& cita);
// How the form shows a stored value: its choice, a readable text for other minutes ("45 minutos
// antes"), "No" for a missing or unreadable one.
QString textoAviso(const json::value* valor);
// The form's values from an appointment's: "aviso" as its text.
json::object avisoAlFormulario(json::object datos);
// The values to save from the form's answer: "aviso" back as minutes (absent for "No"). A text
// left as the form showed it keeps the value the appointment came with, whatever it was.
// (A new appointment's form shows the default reminder itself once it is given a time.)
json::object avisoDelFormulario(json::object respuesta, const json::object& inicial);

// The zone that reminders are worked out in: the computer's, read once. A time in local time asks
// the system for its zone at every conversion, most of the cost of reading every appointment.
const QTimeZone& zonaAvisos();

// --- One reminder -----------------------------------------------------------------------------
struct AvisoCita {
    QString id;             // the appointment
    QString titulo;         // its subject
    QDateTime inicio;       // the occurrence it is about (local time)
    qint64 venceMs = 0;     // when it is due
    bool todoElDia = false; // the appointment has no time
    // Stable name of the occurrence: the id and the start, so that a moved appointment reminds
    // again and a dismissed one is known.
    QString clave() const;
};
QString claveAviso(const QString& id, const QDateTime& inicio);
// Whether the appointment has no time ("hora" missing or empty).
bool todoElDia(const Registro& cita);
// The start of the first occurrence of `cita` strictly after `umbral` (days taken out of its
// series skipped), or nothing (an unreadable time or date, no later occurrence).
std::optional<QDateTime> ocurrenciaTras(const Registro& cita, const QDateTime& umbral);

// --- The plan: the next due reminder, kept by an index ----------------------------------------
// Follows the store through SeguidorAlmacen: a change re-reads only the records that changed,
// and the next due reminder is the first of an ordered set, never a walk over the store.
class PlanAvisos {
public:
    // Reminders due from `desdeMs` (exclusive) on are planned.
    explicit PlanAvisos(qint64 desdeMs);
    // Brings the plan up to date with the store; `ahoraMs` is now (a changed appointment that has
    // not begun reminds even when its time to remind is past).
    void actualizar(qint64 ahoraMs);
    // When the next reminder is due; none when there is none.
    std::optional<qint64> proximo() const;
    // Takes every reminder due up to `hastaMs` (inclusive), in order, and plans the next
    // occurrence of each repeating one.
    QList<AvisoCita> tomarVencidos(qint64 hastaMs);
    qint64 cursor() const { return m_cursor; }
    // Whether `clave` is still an occurrence of a live appointment with the same reminder.
    bool sigueVigente(const AvisoCita& a) const;
    size_t planificadas() const { return m_orden.size(); }

private:
    struct Entrada {
        qint64 vence = 0;
        QDateTime inicio;
        int minutos = 0;
    };
    // Plans the first occurrence of `r` (reminding `minutos` before) that starts after `umbral`.
    void plantar(size_t pos, const Registro& r, int minutos, const QDateTime& umbral);
    // The minutes of a live appointment that reminds.
    static std::optional<int> minutosDe(const Registro& r);
    // After it, an occurrence may still remind: its reminder is past the cursor, or it has not
    // begun yet.
    QDateTime umbral(int minutos, qint64 ahoraMs) const;
    void quitar(size_t pos);
    void reconstruir(qint64 ahoraMs);

    qint64 m_cursor;
    SeguidorAlmacen m_seguidor;
    QHash<size_t, Entrada> m_entradas;           // by place in the store
    std::set<std::pair<qint64, size_t>> m_orden; // (due, place)
};

// --- The reminders of this computer -----------------------------------------------------------
// Runs the plan on the clock's timers, keeps the reminders that are due (until opened, postponed
// or dismissed) and the dismissed ones in the local value "avisosDescartados" (of this computer
// only: other computers remind on their own). Reminders missed while the program was closed
// come once at start when less than a day old.
class AvisosCitas : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMsAtrasAlEmpezar = 24LL * 60 * 60 * 1000;
    static constexpr qint64 kMsPosponer = 5LL * 60 * 1000;
    // The longest wait of its timer: a change of the computer's clock is caught by then.
    static constexpr int kMsEsperaMaxima = 5 * 60 * 1000;
    static inline const QString kClaveLocal = QStringLiteral("avisosDescartados");

    explicit AvisosCitas(QObject* padre = nullptr);
    ~AvisosCitas() override;

    // Starts planning from a day ago (the store is loaded by now) and shows what is due.
    void empezar();
    bool empezado() const { return bool(m_plan); }
    // Due reminders, in order of their time.
    const QList<AvisoCita>& pendientes() const { return m_pendientes; }
    void posponer(const QString& clave);
    void descartar(const QString& clave);
    bool descartado(const QString& clave) const { return m_descartados.contains(clave); }
    const PlanAvisos* plan() const { return m_plan.get(); }

signals:
    // The list of due reminders changed.
    void cambiados();
    // Reminders that have just become due (for the system notification).
    void nuevos(const QList<AvisoCita>& avisos);

private:
    void alCambiarAlmacen();
    void revisar();
    void programar();
    void leerDescartados();
    void escribirDescartados();

    std::unique_ptr<PlanAvisos> m_plan;
    std::unique_ptr<Temporizador> m_temporizador;
    QList<AvisoCita> m_pendientes;
    QList<AvisoCita> m_pospuestos;                // due again at their venceMs
    QHash<QString, qint64> m_vencimientoOriginal; // of the postponed ones, by key
    QSet<QString> m_descartados;
    bool m_revisando = false;
    bool m_escribiendo = false;
    bool m_revisionPedida = false;
};
