// Start-up of the real program up to its first frame, against the load of the same agenda alone,
// both measured in this run. Target: start-up ≤ 1.5 × load.
//
//   build/bin/bench_arranque [--benchmark_...]      (AGENDA_BENCH_REGISTROS=N, 100000 by default)
//
// The program is started with AGENDA_CERRAR_TRAS_MS=0 and timed from the moment it is launched
// until it reports its first frame on the debug log; the save at close is not timed.
#include "datos/almacen.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>

namespace {

const QString kBin = QStringLiteral(DIR_BIN);

struct Fixture {
    QTemporaryDir dir;
    QString original; // the generated agenda, never touched
    QString agenda;   // where the program and the store read it
    bool ok = false;
};

Fixture& fixture() {
    static Fixture f = [] {
        Fixture f;
        const int n = qEnvironmentVariableIsSet("AGENDA_BENCH_REGISTROS")
                          ? qEnvironmentVariableIntValue("AGENDA_BENCH_REGISTROS")
                          : 100000;
        QDir(f.dir.path()).mkpath(QStringLiteral("AgendaZizirivQuelmar"));
        f.original = f.dir.filePath(QStringLiteral("original.json"));
        f.agenda = f.dir.filePath(QStringLiteral("AgendaZizirivQuelmar/agenda.json"));
        QProcess g;
        g.start(kBin + QStringLiteral("/agenda_util"),
                {QStringLiteral("generar"), QString::number(n), f.original, QStringLiteral("--semilla"),
                 QStringLiteral("7")});
        f.ok = g.waitForFinished(600000) && g.exitCode() == 0;
        if (!f.ok) std::fprintf(stderr, "no se ha podido generar la agenda\n");
        return f;
    }();
    return f;
}

// Every run starts from the same file (the program rewrites it when it closes).
void reponer() {
    Fixture& f = fixture();
    QFile::remove(f.agenda);
    QFile::remove(f.agenda + QStringLiteral(".bak"));
    QFile::copy(f.original, f.agenda);
}

std::vector<double> g_carga, g_arranque;

double mediana(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_CargaSola(benchmark::State& state) {
    if (!fixture().ok) return state.SkipWithError("sin agenda");
    for (auto _ : state) {
        reponer();
        Almacen::reiniciar();
        QElapsedTimer t;
        t.start();
        Almacen::yo().cargarDe(fixture().agenda);
        const double s = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(s);
        g_carga.push_back(s);
        if (Almacen::yo().registros().empty()) return state.SkipWithError("agenda vacía");
    }
    Almacen::reiniciar();
}

void BM_ArranqueHastaPrimerFotograma(benchmark::State& state) {
    if (!fixture().ok) return state.SkipWithError("sin agenda");
    for (auto _ : state) {
        reponer();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("APPDATA"), fixture().dir.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("AGENDA_CERRAR_TRAS_MS"), QStringLiteral("0"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer t;
        t.start();
        p.start(kBin + QStringLiteral("/agenda_quelmar"), {});
        QByteArray salida;
        while (!salida.contains("primer fotograma") && p.waitForReadyRead(60000))
            salida += p.readAll();
        const double s = t.nsecsElapsed() / 1e9;
        p.waitForFinished(120000);
        if (!salida.contains("primer fotograma") || p.exitCode() != 0)
            return state.SkipWithError("el programa no ha llegado a su primer fotograma");
        state.SetIterationTime(s);
        g_arranque.push_back(s);
    }
}

BENCHMARK(BM_CargaSola)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArranqueHastaPrimerFotograma)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (!g_carga.empty() && !g_arranque.empty()) {
        const double carga = mediana(g_carga), arranque = mediana(g_arranque);
        std::printf("mediana de la carga sola: %.1f ms; del arranque hasta el primer fotograma: %.1f ms; "
                    "arranque/carga = %.2f (objetivo <= 1.5)\n",
                    carga * 1e3, arranque * 1e3, arranque / carga);
    }
    benchmark::Shutdown();
    return 0;
}
