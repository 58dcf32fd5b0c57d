// Redraw of the whole desk after one record change, on an agenda with 10,000 clients (100,000
// records), per tab. Target: at most 16 ms, one frame at 60 Hz.
//
//   build/bin/bench_pantallas_carpeta [--benchmark_...]   (AGENDA_BENCH_REGISTROS=N, 100000 by default)
//
// One iteration: a record is saved (the store announces it), the desk refreshes the top bar, the
// tab strip and the tab's screen, and the whole window is painted synchronously. The reference is
// the same paint without any change, timed in turn with each change.
#include "datos/almacen.h"
#include "main/pantallas/agenda_app.h"
#include "main/pantallas/carpeta.h"
#include "main/pantallas/pestanas.h"
#include "marco/nav.h"
#include "medianas.h"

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
        if (!generarAgenda(fichero, n, 7)) return m;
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
// Per tab: painting the desk unchanged, then a change of one record and its repaint.
std::map<std::string, Alternadas> g_pares;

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
    Alternadas& pares = g_pares[id];
    int k = 0;
    for (auto _ : state)
        state.SetIterationTime(pares.medir([c] { c->repaint(); },
                                           [c, &k] {
                                               Almacen::yo().guardar(
                                                   QStringLiteral("cita"),
                                                   {{"titulo", aJ(QStringLiteral("Visita %1").arg(++k))},
                                                    {"fecha", "2026-06-01"}},
                                                   QStringLiteral("cita-bench"));
                                               QApplication::sendPostedEvents();
                                               c->repaint();
                                           }));
    state.SetLabel(id);
}

BENCHMARK(BM_RedibujoTrasUnCambio)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir datos;
    qputenv("APPDATA", QFile::encodeName(datos.path()));
    QApplication app(argc, argv);
    correrBancos(&argc, argv, [](const Medianas&) {
        for (const auto& [id, p] : g_pares)
            std::printf("%-13s redibujo tras un cambio %.2f ms (objetivo <= 16 ms, %.0f %% del objetivo); "
                        "pintar sin cambios %.2f ms (medianas de %zu pares alternados)\n",
                        id.c_str(), p.medidaMs(), p.medidaMs() / 16 * 100, p.referenciaMs(), p.pares());
    });
    mesa().app.reset();
    Almacen::reiniciar();
    return 0;
}
