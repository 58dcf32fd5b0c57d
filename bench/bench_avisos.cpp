// The plan of appointment reminders on the 100 000-record agenda made by `agenda_util generar`,
// every appointment given a reminder: a re-plan after another computer changes one appointment,
// and the first plan at start, each timed in pairs with the plain way (every appointment's next
// occurrence worked out again, the earliest kept) in the same run.
#include "base/reloj.h"
#include "datos/almacen.h"
#include "entorno_prueba.h"
#include "seccion_agenda/avisos_citas.h"

#include "medianas.h"
#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

namespace {

// These globals outlive a single benchmark call: each function is called again for every
// repetition, so the loaded agenda and the plan are built once and reused.
std::unique_ptr<EntornoPrueba> g_entorno;
std::unique_ptr<PlanAvisos> g_plan;
std::map<std::string, Alternadas> g_pares;
// Iterations per repetition. Each iteration makes one call to medir, so 3 repetitions give 30
// calls per benchmark.
constexpr int kPares = 10;

void cargar() {
    // g_entorno doubles as the "already loaded" mark, so edits made by cambiarUnaCita stay in the
    // store for whatever runs next.
    if (g_entorno) return;
    g_entorno =
        std::make_unique<EntornoPrueba>(QDateTime(QDate(2026, 6, 1), QTime(9, 0)).toMSecsSinceEpoch());
    const QString fichero = QStringLiteral("/tmp/bench_avisos_100000.json");
    generarAgenda(fichero, 100000);
    Almacen& a = Almacen::yo();
    a.cargarDe(fichero);
    int k = 0;
    for (const RegistroPtr& c : a.lista(QStringLiteral("cita"))) {
        json::object d = c->datos;
        // Cycles through 0, 15 and 30 minutes: k = 0, 1, 2, 3 gives 0, 15, 30, 0.
        d["aviso"] = (k++ % 3) * 15;
        // operator[] inserts a null when the key is missing, so the first test covers both an
        // absent and a null time; the second covers empty text.
        if (d["hora"].is_null() || c->s("hora").isEmpty()) d["hora"] = "10:00";
        a.guardar(QStringLiteral("cita"), d, c->id);
    }
    std::printf("appointments with a reminder: %d\n", k);
}

qint64 ahora() {
    return Reloj::actual().ahoraMs();
}

// The plain way: every appointment read again.
std::optional<qint64> referencia() {
    std::optional<qint64> mejor;
    const QDateTime umbral = QDateTime::fromMSecsSinceEpoch(ahora());
    for (const RegistroPtr& c : Almacen::yo().lista(QStringLiteral("cita"))) {
        const std::optional<int> m = minutosAviso(*c);
        // Tests presence, not value: a reminder of 0 minutes still counts.
        if (!m) continue;
        if (const std::optional<QDateTime> s = ocurrenciaTras(*c, umbral)) {
            // The reminder falls m minutes before the occurrence: 10:00 with m = 15 gives 9:45,
            // that is 900000 ms earlier.
            const qint64 v = s->toMSecsSinceEpoch() - qint64(*m) * 60000;
            mejor = mejor ? std::min(*mejor, v) : v;
        }
    }
    return mejor;
}

void cambiarUnaCita() {
    Almacen& a = Almacen::yo();
    // Needs at least 322 appointments, since the entry at index 321 is dereferenced below.
    const RegistroPtr c = a.lista(QStringLiteral("cita")).value(321);
    json::object d = c->datos;
    // The parity of the store's generation picks the time: 7 gives 11:00, 8 gives 12:30.
    d["hora"] = a.generacion() % 2 ? "11:00" : "12:30";
    a.guardar(QStringLiteral("cita"), d, c->id);
}

void BM_ReplanTrasCambio(benchmark::State& st) {
    cargar();
    // The first planning happens here, outside the timed pairs, so the measured side holds just
    // the edit, the update and the query.
    if (!g_plan) {
        g_plan = std::make_unique<PlanAvisos>(ahora());
        g_plan->actualizar(ahora());
    }
    Alternadas& pares = g_pares["BM_ReplanTrasCambio"];
    std::optional<qint64> r, m;
    for (auto _ : st)
        st.SetIterationTime(pares.medir([&] { r = referencia(); },
                                        [&] {
                                            cambiarUnaCita();
                                            g_plan->actualizar(ahora());
                                            m = g_plan->proximo();
                                        }));
    st.counters["planificadas"] = double(g_plan->planificadas());
    // Compares what the last iteration left in r and m; two empty results count as equal.
    if (r != m) st.SkipWithError("el plan y su referencia no dan el mismo próximo aviso");
}

void BM_PlanInicial(benchmark::State& st) {
    cargar();
    Alternadas& pares = g_pares["BM_PlanInicial"];
    std::optional<qint64> r, m;
    for (auto _ : st)
        st.SetIterationTime(pares.medir([&] { r = referencia(); },
                                        [&] {
                                            // A fresh plan per iteration keeps earlier work from
                                            // being reused; its destruction also falls inside the
                                            // measured lambda.
                                            PlanAvisos p(ahora());
                                            p.actualizar(ahora());
                                            m = p.proximo();
                                        }));
    if (r != m) st.SkipWithError("el plan y su referencia no dan el mismo próximo aviso");
}

BENCHMARK(BM_ReplanTrasCambio)
    ->Iterations(kPares)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanInicial)->Iterations(kPares)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Runs through g_pares in name order. A ratio below 1 means the plan beat the plain walk.
void ratios(const Medianas&) {
    std::printf("\nMedians and ratios to the plain walk over every appointment (pairs, same run):\n");
    for (const auto& [nombre, p] : g_pares)
        std::printf("  %-24s %9.3f ms   reference %9.3f ms   x%.3f  (%zu pairs)\n", nombre.c_str(),
                    p.medidaMs(), p.referenciaMs(), p.razon(), p.pares());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    correrBancos(&argc, argv, ratios);
    // Released by hand, plan before environment, while the QCoreApplication still exists; as
    // globals they would otherwise outlive it.
    g_plan.reset();
    g_entorno.reset();
    return 0;
}
