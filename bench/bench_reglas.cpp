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

template <typename F> void buscar(benchmark::State& st, F&& f, bool cambiar) {
    cargarBusqueda();
    const QString q = consultas().value(int(st.range(0)));
    st.SetLabel(q.toStdString());
    qsizetype n = 0;
    for (auto _ : st) {
        if (cambiar) cambiarUnCliente();
        n = f(q).size();
    }
    st.counters["clientes"] = double(n);
}

void BM_Buscar(benchmark::State& st) {
    buscar(st, buscarClientes, false);
}
void BM_BuscarTrasCambio(benchmark::State& st) {
    buscar(st, buscarClientes, true);
}
void BM_BuscarReferencia(benchmark::State& st) {
    buscar(st, referencia::buscarClientes, false);
}

template <typename F> void renovacionesMes(benchmark::State& st, F&& f, bool cambiar) {
    cargarBusqueda();
    qsizetype n = 0;
    for (auto _ : st) {
        if (cambiar) cambiarUnCliente();
        n = f(QDate(2026, 7, 1), QDate(2026, 7, 31)).size();
    }
    st.counters["renovaciones"] = double(n);
}

void BM_RenovacionesMes(benchmark::State& st) {
    renovacionesMes(st, renovacionesEntre, false);
}
void BM_RenovacionesMesTrasCambio(benchmark::State& st) {
    renovacionesMes(st, renovacionesEntre, true);
}
void BM_RenovacionesMesReferencia(benchmark::State& st) {
    renovacionesMes(st, referencia::renovacionesEntre, false);
}

// The 42 days shown by the month grid of July 2026 (from Monday 29 June).
template <typename C, typename T, typename A, typename R>
void rejilla(benchmark::State& st, C&& citas, T&& tareas, A&& aniversarios, R&& renovaciones, bool cambiar) {
    cargarRejilla();
    const QDate primero(2026, 6, 29);
    qsizetype n = 0;
    for (auto _ : st) {
        if (cambiar) cambiarUnaCita();
        n = 0;
        for (int k = 0; k < 42; ++k) {
            const QDate d = primero.addDays(k);
            n += citas(d).size() + tareas(d).size() + aniversarios(d).size() + renovaciones(d, d).size();
        }
    }
    st.counters["entradas"] = double(n);
}

// The full list of a day, not the overload that stops at a maximum.
QList<RegistroPtr> (*const citasDelDiaCompletas)(const QDate&) = citasDelDia;

void BM_Rejilla(benchmark::State& st) {
    rejilla(st, citasDelDiaCompletas, tareasDelDia, aniversariosDelDia, renovacionesEntre, false);
}
void BM_RejillaTrasCambio(benchmark::State& st) {
    rejilla(st, citasDelDiaCompletas, tareasDelDia, aniversariosDelDia, renovacionesEntre, true);
}
void BM_RejillaReferencia(benchmark::State& st) {
    rejilla(st, referencia::citasDelDia, referencia::tareasDelDia, referencia::aniversariosDelDia,
            referencia::renovacionesEntre, false);
}

BENCHMARK(BM_Buscar)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_BuscarTrasCambio)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_BuscarReferencia)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly();
BENCHMARK(BM_RenovacionesMes)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_RenovacionesMesTrasCambio)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_RenovacionesMesReferencia)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly();
BENCHMARK(BM_Rejilla)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_RejillaTrasCambio)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_RejillaReferencia)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();

// Medians and their ratios to the plain algorithms, printed at the end.
void ratios(const Medianas& m) {
    std::printf("\nMedians and ratios to the plain algorithm (same run):\n");
    auto linea = [&](const std::string& rapido, const std::string& ref) {
        const auto a = m.mediana(rapido), b = m.mediana(ref);
        if (!a || !b) return;
        std::printf("  %-34s %9.3f ms   reference %9.3f ms   x%.0f\n", rapido.c_str(), *a, *b, *b / *a);
    };
    for (int k = 0; k < 4; ++k) {
        linea("BM_Buscar/" + std::to_string(k), "BM_BuscarReferencia/" + std::to_string(k));
        linea("BM_BuscarTrasCambio/" + std::to_string(k), "BM_BuscarReferencia/" + std::to_string(k));
    }
    linea("BM_RenovacionesMes", "BM_RenovacionesMesReferencia");
    linea("BM_RenovacionesMesTrasCambio", "BM_RenovacionesMesReferencia");
    linea("BM_Rejilla", "BM_RejillaReferencia");
    linea("BM_RejillaTrasCambio", "BM_RejillaReferencia");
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
