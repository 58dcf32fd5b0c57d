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
#include <sys/resource.h>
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
        // The peak-memory child takes the agenda its parent made: no other child may run in it.
        if (qEnvironmentVariableIsSet("AGENDA_BENCH_FIXTURE")) {
            f.ok = QFile::copy(qEnvironmentVariable("AGENDA_BENCH_FIXTURE"), f.original);
            return f;
        }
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

// Peak memory of the whole program (start, first frame, close with its save) against the file:
// measured in a child of this benchmark whose only child is the program, so that its peak is
// the program's own.
int picoDelPrograma() {
    reponer();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("APPDATA"), fixture().dir.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("AGENDA_CERRAR_TRAS_MS"), QStringLiteral("0"));
    p.setProcessEnvironment(env);
    p.start(kBin + QStringLiteral("/agenda_quelmar"), {});
    if (!p.waitForFinished(180000) || p.exitCode() != 0) return 1;
    rusage uso{};
    getrusage(RUSAGE_CHILDREN, &uso);
    std::printf("%ld\n", uso.ru_maxrss);
    return 0;
}

BENCHMARK(BM_CargaSola)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArranqueHastaPrimerFotograma)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "--pico") {
        qputenv("AGENDA_BENCH_FIXTURE", argv[2]);
        return picoDelPrograma();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (!g_carga.empty() && !g_arranque.empty()) {
        const double carga = mediana(g_carga), arranque = mediana(g_arranque);
        std::printf("mediana de la carga sola: %.1f ms; del arranque hasta el primer fotograma: %.1f ms; "
                    "arranque/carga = %.2f (objetivo <= 1.5)\n",
                    carga * 1e3, arranque * 1e3, arranque / carga);
    }
    if (fixture().ok) {
        // Three runs; the median peak is reported.
        std::vector<double> picos;
        for (int k = 0; k < 3; ++k) {
            QProcess p;
            p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--pico"), fixture().original});
            p.waitForFinished(240000);
            const double kb = p.readAllStandardOutput().trimmed().toDouble();
            if (kb > 0) picos.push_back(kb);
        }
        const double ficheroKb = double(QFileInfo(fixture().original).size()) / 1024.0;
        if (!picos.empty())
            std::printf(
                "memoria pico del programa entero (arranque, primer fotograma, cierre con guardado) = "
                "%.0f MiB, fichero %.0f MiB, razón %.2f (objetivo <= 4)\n",
                mediana(picos) / 1024, ficheroKb / 1024, mediana(picos) / ficheroKb);
    }
    benchmark::Shutdown();
    return 0;
}
