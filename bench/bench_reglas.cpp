// The rules that screens recompute at every redraw, on large synthetic agendas made by
// `agenda_util generar`: client search, the renewals of a month, and the 42 days of a month grid.
// Each is measured against the plain algorithm (tests/apoyo/referencias) in the same run, warm
// (the store unchanged since the last call) and right after a change of one record.
#include "datos/almacen.h"
#include "entorno_prueba.h"
#include "referencias.h"
#include "seccion_agenda/contenido_dia.h"
#include "seguros/clientes.h"
#include "seguros/renovaciones.h"

#include "medianas.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace {

struct Agenda {
    std::unique_ptr<EntornoPrueba> entorno;
    QString fichero;
};

// One agenda at a time in the store: loading another one replaces it.
Agenda& agenda() {
    static Agenda a;
    return a;
}

void cargar(int registros) {
    Agenda& a = agenda();
    const QString fichero = QStringLiteral("/tmp/bench_reglas_%1.json").arg(registros);
    if (a.fichero == fichero) return;
    a.entorno.reset();
    a.entorno =
        std::make_unique<EntornoPrueba>(QDateTime(QDate(2026, 6, 1), QTime(9, 0)).toMSecsSinceEpoch());
    generarAgenda(fichero, registros);
    Almacen::yo().cargarDe(fichero);
    a.fichero = fichero;
}

void cargarBusqueda() {
    cargar(100000);
} // 10 000 clients, 30 000 policies
void cargarRejilla() {
    cargar(142858);
} // 50 000 appointments, 42 857 policies

// Typical queries: a surname, a name and surname, a plate typed with a dash, three digits of a
// telephone. The plate and the digits are taken from the data.
QStringList consultas() {
    static QStringList q;
    if (!q.isEmpty()) return q;
    QString matricula, telefono;
    for (const RegistroPtr& p : Almacen::yo().lista(QStringLiteral("poliza")))
        if (!(matricula = p->s("matricula")).isEmpty()) break;
    telefono = Almacen::yo().lista(QStringLiteral("cliente")).value(17)->s("movil").mid(3, 3);
    q = {QStringLiteral("zubizarreta"), QStringLiteral("garcia ana"), matricula.toLower(), telefono};
    return q;
}

void cambiarUnCliente() {
    Almacen& a = Almacen::yo();
    const RegistroPtr c = a.lista(QStringLiteral("cliente")).value(123);
    json::object d = c->datos;
    d["notas"] = aJ(QString::number(a.generacion()));
    a.guardar(QStringLiteral("cliente"), d, c->id);
}

void cambiarUnaCita() {
    Almacen& a = Almacen::yo();
    const RegistroPtr c = a.lista(QStringLiteral("cita")).value(321);
    json::object d = c->datos;
    d["lugar"] = aJ(QString::number(a.generacion()));
    a.guardar(QStringLiteral("cita"), d, c->id);
}

// Each rule is timed in pairs with its plain algorithm (tests/apoyo/referencias) on the same
// store: the reference, then the rule (after a change of one record for the "TrasCambio" ones).
// The plain algorithms take up to thousands of times longer (the grid 1.5 s), so the number of
// pairs is fixed.
std::map<std::string, Alternadas> g_pares;
constexpr int kPares = 5; // per repetition: 15 pairs of each

template <typename F, typename R>
void enPares(benchmark::State& st, const std::string& nombre, F&& regla, R&& referencia, void (*cambio)()) {
    Alternadas& pares = g_pares[nombre];
    for (auto _ : st)
        st.SetIterationTime(pares.medir(referencia, [&] {
            if (cambio) cambio();
            regla();
        }));
}

void buscar(benchmark::State& st, bool cambiar) {
    cargarBusqueda();
    const QString q = consultas().value(int(st.range(0)));
    st.SetLabel(q.toStdString());
    qsizetype n = 0, m = 0;
    enPares(
        st, (cambiar ? "BM_BuscarTrasCambio/" : "BM_Buscar/") + std::to_string(st.range(0)),
        [&] { n = buscarClientes(q).size(); }, [&] { m = referencia::buscarClientes(q).size(); },
        cambiar ? cambiarUnCliente : nullptr);
    st.counters["clientes"] = double(n);
    if (n != m) st.SkipWithError("la búsqueda y su referencia no dan los mismos clientes");
}

void BM_Buscar(benchmark::State& st) {
    buscar(st, false);
}
void BM_BuscarTrasCambio(benchmark::State& st) {
    buscar(st, true);
}

void renovacionesMes(benchmark::State& st, bool cambiar) {
    cargarBusqueda();
    const QDate desde(2026, 7, 1), hasta(2026, 7, 31);
    qsizetype n = 0, m = 0;
    enPares(
        st, cambiar ? "BM_RenovacionesMesTrasCambio" : "BM_RenovacionesMes",
        [&] { n = renovacionesEntre(desde, hasta).size(); },
        [&] { m = referencia::renovacionesEntre(desde, hasta).size(); },
        cambiar ? cambiarUnCliente : nullptr);
    st.counters["renovaciones"] = double(n);
    if (n != m) st.SkipWithError("las renovaciones y su referencia no coinciden");
}

void BM_RenovacionesMes(benchmark::State& st) {
    renovacionesMes(st, false);
}
void BM_RenovacionesMesTrasCambio(benchmark::State& st) {
    renovacionesMes(st, true);
}

// The 42 days shown by the month grid of July 2026 (from Monday 29 June).
template <typename C, typename T, typename A, typename R>
qsizetype rejilla(C&& citas, T&& tareas, A&& aniversarios, R&& renovaciones) {
    const QDate primero(2026, 6, 29);
    qsizetype n = 0;
    for (int k = 0; k < 42; ++k) {
        const QDate d = primero.addDays(k);
        n += citas(d).size() + tareas(d).size() + aniversarios(d).size() + renovaciones(d, d).size();
    }
    return n;
}

// The full list of a day, not the overload that stops at a maximum.
QList<RegistroPtr> (*const citasDelDiaCompletas)(const QDate&) = citasDelDia;

void rejillaEnPares(benchmark::State& st, bool cambiar) {
    cargarRejilla();
    qsizetype n = 0, m = 0;
    enPares(
        st, cambiar ? "BM_RejillaTrasCambio" : "BM_Rejilla",
        [&] { n = rejilla(citasDelDiaCompletas, tareasDelDia, aniversariosDelDia, renovacionesEntre); },
        [&] {
            m = rejilla(referencia::citasDelDia, referencia::tareasDelDia, referencia::aniversariosDelDia,
                        referencia::renovacionesEntre);
        },
        cambiar ? cambiarUnaCita : nullptr);
    st.counters["entradas"] = double(n);
    if (n != m) st.SkipWithError("la rejilla y su referencia no coinciden");
}

void BM_Rejilla(benchmark::State& st) {
    rejillaEnPares(st, false);
}
void BM_RejillaTrasCambio(benchmark::State& st) {
    rejillaEnPares(st, true);
}

BENCHMARK(BM_Buscar)->DenseRange(0, 3)->Iterations(kPares)->Repetitions(3)->UseManualTime()->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_BuscarTrasCambio)
    ->DenseRange(0, 3)
    ->Iterations(kPares)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenovacionesMes)
    ->Iterations(kPares)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenovacionesMesTrasCambio)
    ->Iterations(kPares)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rejilla)->Iterations(kPares)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RejillaTrasCambio)
    ->Iterations(kPares)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Medians of the pairs and their ratios, printed at the end.
void ratios(const Medianas&) {
    std::printf("\nMedians and ratios to the plain algorithm (timed in pairs, same run):\n");
    for (const auto& [nombre, p] : g_pares)
        std::printf("  %-34s %9.3f ms   reference %9.3f ms   x%.0f  (%zu pairs)\n", nombre.c_str(),
                    p.medidaMs(), p.referenciaMs(), p.referenciaMs() / p.medidaMs(), p.pares());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    {
        // The first search after loading builds every client's texts: once per run of the program.
        cargarBusqueda();
        QElapsedTimer t;
        t.start();
        buscarClientes(QStringLiteral("x"));
        const qint64 busqueda = t.elapsed();
        t.restart();
        renovacionesEntre(QDate(2026, 7, 1), QDate(2026, 7, 31));
        std::printf("First search after loading: %lld ms; first month of renewals: %lld ms\n",
                    static_cast<long long>(busqueda), static_cast<long long>(t.elapsed()));
    }
    correrBancos(&argc, argv, ratios);
    agenda().entorno.reset();
    return 0;
}
