/*
 * Provides the current time and timers, either from the system or from a clock moved by hand.
 * Reloj::actual() picks the clock at each call, but a timer stays bound to the clock that made it.
 * The manual clock and its timers point at each other: a timer enters the clock's list when built
 * and leaves it when destroyed, and a dying clock cuts the link, so either may go first.
 */
#include "base/reloj.h"

#include <QTimer>
#include <limits>

namespace {

RelojSistema& relojSistema() {
    static RelojSistema r;
    return r;
}

Reloj* g_reloj = nullptr;

class TemporizadorQt : public Temporizador {
public:
    explicit TemporizadorQt(bool periodico) {
        m_timer.setSingleShot(!periodico);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &Temporizador::disparado);
    }
    void iniciar(int ms) override { m_timer.start(ms); }
    void parar() override { m_timer.stop(); }
    bool activo() const override { return m_timer.isActive(); }
    int intervalo() const override { return m_timer.interval(); }

private:
    QTimer m_timer;
};

} // namespace

Reloj& Reloj::actual() {
    return g_reloj ? *g_reloj : relojSistema();
}

void Reloj::establecer(Reloj* r) {
    g_reloj = r;
}

qint64 RelojSistema::ahoraMs() const {
    return QDateTime::currentMSecsSinceEpoch();
}

std::unique_ptr<Temporizador> RelojSistema::crearTemporizador(bool periodico) {
    return std::make_unique<TemporizadorQt>(periodico);
}

class RelojManual::TemporizadorManual : public Temporizador {
public:
    TemporizadorManual(RelojManual* reloj, bool periodico) : m_reloj(reloj), m_periodico(periodico) {
        m_reloj->m_temporizadores.append(this);
    }
    ~TemporizadorManual() override {
        if (m_reloj) m_reloj->m_temporizadores.removeOne(this);
    }
    void iniciar(int ms) override {
        m_intervalo = ms;
        m_vence = m_reloj ? m_reloj->m_ahora + ms : 0;
        m_activo = true;
    }
    void parar() override { m_activo = false; }
    bool activo() const override { return m_activo; }
    int intervalo() const override { return m_intervalo; }

    RelojManual* m_reloj;
    bool m_periodico;
    bool m_activo = false;
    int m_intervalo = 0;
    qint64 m_vence = 0;
};

RelojManual::RelojManual(qint64 inicioMs) : m_ahora(inicioMs) {}

RelojManual::~RelojManual() {
    for (auto* t : m_temporizadores)
        t->m_reloj = nullptr;
}

std::unique_ptr<Temporizador> RelojManual::crearTemporizador(bool periodico) {
    return std::make_unique<TemporizadorManual>(this, periodico);
}

int RelojManual::temporizadoresActivos() const {
    int n = 0;
    for (auto* t : m_temporizadores)
        n += t->m_activo ? 1 : 0;
    return n;
}

void RelojManual::avanzar(qint64 ms) {
    const qint64 fin = m_ahora + ms;
    for (;;) {
        // The earliest due timer fires first; timers that fire may start or stop others.
        TemporizadorManual* siguiente = nullptr;
        // The list is searched afresh for each firing because a slot may have changed it. With the
        // strict comparison, timers due at the same moment fire in the order they were created.
        for (auto* t : m_temporizadores)
            if (t->m_activo && t->m_vence <= fin && (!siguiente || t->m_vence < siguiente->m_vence))
                siguiente = t;
        if (!siguiente) break;
        // After fijar a due time may already lie in the past; max keeps the clock from running
        // backwards.
        m_ahora = std::max(m_ahora, siguiente->m_vence);
        // The state is settled before the signal, so a slot that stops or restarts this timer has
        // the last word. A 100 ms periodic timer started at 0 fires at 100 and 200 during
        // avanzar(250). The minimum step of 1 keeps an interval of 0 from looping forever at one
        // moment.
        if (siguiente->m_periodico)
            siguiente->m_vence = m_ahora + std::max(1, siguiente->m_intervalo);
        else
            siguiente->m_activo = false;
        emit siguiente->disparado();
    }
    m_ahora = fin;
}
