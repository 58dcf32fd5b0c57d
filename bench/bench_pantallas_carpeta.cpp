// Redraw of the whole desk after one record change, on an agenda with 10,000 clients (100,000
// records), per tab. Target: at most 16 ms, one frame at 60 Hz.
//
//   build/bin/bench_pantallas_carpeta [--benchmark_...]   (AGENDA_BENCH_REGISTROS=N, 100000 by default)
//
// One iteration: a record is saved (the store announces it), the desk refreshes the top bar, the
// tab strip and the tab's screen, and the whole window is painted synchronously. The reference is
// the same paint without any change, measured in the same run.
#include "datos/almacen.h"
#include "main/pantallas/agenda_app.h"
#include "main/pantallas/carpeta.h"
#include "main/pantallas/pestanas.h"
#include "marco/nav.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

namespace {

struct Mesa {
    QTemporaryDir dir;
    std::unique_ptr<AgendaApp> app;
    bool ok = false;
};

Mesa& mesa() {
    static Mesa m = [] {
        Mesa m;
        const int n = qEnvironmentVariableIsSet("AGENDA_BENCH_REGISTROS")
                          ? qEnvironmentVariableIntValue("AGENDA_BENCH_REGISTROS")
                          : 100000;
        const QString fichero = m.dir.filePath(QStringLiteral("agenda.json"));
        QProcess g;
        g.start(QStringLiteral(DIR_BIN) + QStringLiteral("/agenda_util"),
                {QStringLiteral("generar"), QString::number(n), fichero, QStringLiteral("--semilla"),
                 QStringLiteral("7")});
        if (!g.waitForFinished(600000) || g.exitCode() != 0) {
            std::fprintf(stderr, "no se ha podido generar la agenda\n");
            return m;
        }
        Almacen::yo().cargarDe(fichero);
        // No reminder dialog may stand in front of the desk while it is measured.
        Almacen::yo().guardarConfig({{"avisoAlAbrir", false}});
        std::fprintf(stderr, "%d clientes, %zu registros\n", int(Almacen::yo().lista("cliente").size()),
                     size_t(Almacen::yo().registros().size()));
        m.app = std::make_unique<AgendaApp>();
        m.app->resize(1360, 860);
        m.app->show();
        QApplication::processEvents();
        m.ok = true;
        return m;
    }();
    return m;
}

const char* kPestanas[] = {"agenda", "clientes", "polizas", "renovaciones"};
std::map<std::string, double> g_cambio, g_referencia;

void irA(const char* id) {
    Nav::yo().ir(QString::fromUtf8(id));
    QApplication::processEvents();
    mesa().app->carpeta()->pestanas()->terminarAnimacion();
    QApplication::processEvents();
}

void BM_RedibujoTrasUnCambio(benchmark::State& state) {
    if (!mesa().ok) return state.SkipWithError("sin agenda");
    const char* id = kPestanas[state.range(0)];
    irA(id);
    Carpeta* c = mesa().app->carpeta();
    int k = 0;
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        Almacen::yo().guardar(QStringLiteral("cita"),
                              {{"titulo", aJ(QStringLiteral("Visita %1").arg(++k))}, {"fecha", "2026-06-01"}},
                              QStringLiteral("cita-bench"));
        QApplication::sendPostedEvents();
        c->repaint();
        const double s = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(s);
        total += s;
    }
    g_cambio[id] = total / double(state.iterations());
    state.SetLabel(id);
}

void BM_PintarSinCambios(benchmark::State& state) {
    if (!mesa().ok) return state.SkipWithError("sin agenda");
    const char* id = kPestanas[state.range(0)];
    irA(id);
    Carpeta* c = mesa().app->carpeta();
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        c->repaint();
        const double s = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(s);
        total += s;
    }
    g_referencia[id] = total / double(state.iterations());
    state.SetLabel(id);
}

BENCHMARK(BM_PintarSinCambios)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedibujoTrasUnCambio)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir datos;
    qputenv("APPDATA", QFile::encodeName(datos.path()));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const auto& [id, s] : g_cambio)
        std::printf("%-13s redibujo tras un cambio %.2f ms (objetivo <= 16 ms, %.0f %% del objetivo); "
                    "pintar sin cambios %.2f ms\n",
                    id.c_str(), s * 1e3, s * 1e3 / 16 * 100, g_referencia[id] * 1e3);
    mesa().app.reset();
    Almacen::reiniciar();
    benchmark::Shutdown();
    return 0;
}
