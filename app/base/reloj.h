#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <memory>

// A one-shot or periodic timer made by the clock. Production timers are QTimers; the manual
// clock's timers fire only when a test advances time, so no test ever waits for real.
class Temporizador : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Temporizador() override = default;
    // Starts (or restarts) the timer: it fires `ms` from now, and every `ms` when periodic.
    virtual void iniciar(int ms) = 0;
    virtual void parar() = 0;
    virtual bool activo() const = 0;
    virtual int intervalo() const = 0;

signals:
    void disparado();
};

// The only source of "now" and of timers in the program.
class Reloj {
public:
    virtual ~Reloj() = default;
    // Milliseconds since 1970-01-01 00:00 UTC.
    virtual qint64 ahoraMs() const = 0;
    virtual std::unique_ptr<Temporizador> crearTemporizador(bool periodico) = 0;

    QDateTime ahoraLocal() const { return QDateTime::fromMSecsSinceEpoch(ahoraMs()); }
    QDate hoy() const { return ahoraLocal().date(); }

    // The clock in force; the system clock unless a test installed another one.
    static Reloj& actual();
    // Installs `r` (not owned) as the clock in force; nullptr goes back to the system clock.
    static void establecer(Reloj* r);
};

class RelojSistema : public Reloj {
public:
    qint64 ahoraMs() const override;
    std::unique_ptr<Temporizador> crearTemporizador(bool periodico) override;
};

// Test clock: time stands still until `avanzar`, which fires every due timer in order of its
// due time, with "now" set to that moment while it runs.
class RelojManual : public Reloj {
public:
    explicit RelojManual(qint64 inicioMs = 0);
    explicit RelojManual(const QDateTime& inicio) : RelojManual(inicio.toMSecsSinceEpoch()) {}
    ~RelojManual() override;

    qint64 ahoraMs() const override { return m_ahora; }
    std::unique_ptr<Temporizador> crearTemporizador(bool periodico) override;

    void fijar(qint64 ms) { m_ahora = ms; }
    void fijar(const QDateTime& t) { m_ahora = t.toMSecsSinceEpoch(); }
    void avanzar(qint64 ms);
    int temporizadoresActivos() const;

private:
    // Its timers: they follow this clock's time and are listed here while they live.
    class TemporizadorManual;
    qint64 m_ahora;
    QList<TemporizadorManual*> m_temporizadores;
};
