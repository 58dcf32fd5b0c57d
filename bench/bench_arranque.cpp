// Start-up of the real program up to its first frame, against the load of the same agenda alone,
// both measured in this run. Target: start-up ≤ 2 × load; whole-program peak ≤ 4 × the file.
//
//   build/bin/bench_arranque [--benchmark_...]      (AGENDA_BENCH_REGISTROS=N, 100000 by default)
//
// The program is started with AGENDA_CERRAR_TRAS_MS=0 and timed from the moment it is launched
// until it reports its first frame on the debug log; the save at close is not timed.
//
// The load it is held against is made in a new process too: this benchmark started again as a
// loader, which takes the agenda and loads the local file exactly as the program does, timed from
// its launch until it says the store is complete. Each start of the program follows one start of
// the loader, and the ratio is the median of those pairs. A new process touches every page of its
// heap for the first time, and on a virtual machine what that costs swings by a factor of two or
// more from one second to the next (the host may have to back each page anew); a load repeated in
// this process reuses pages it already has, so against it alone the same build gave 1.3 and 2.5
// a minute apart. That in-process load is still measured and its ratio printed, for comparison.
#include "datos/almacen.h"
#include "main/arranque.h"
#include "medianas.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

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
        f.ok = generarAgenda(f.original, n, 7);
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

// Starts `programa` with posix_spawn, its output into a pipe, and gives the seconds until it
// writes `senal` (negative when it never does or fails). QProcess forks this process, whose page
// tables hold every agenda loaded above: copying them was timed as the program's.
double arrancarHasta(const QString& programa, const std::vector<std::string>& argumentos,
                     const std::string& senal) {
    int tubo[2];
    if (::pipe(tubo) != 0) return -1;
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    posix_spawn_file_actions_adddup2(&acciones, tubo[1], 1);
    posix_spawn_file_actions_adddup2(&acciones, tubo[1], 2);
    posix_spawn_file_actions_addclose(&acciones, tubo[0]);
    std::vector<std::string> entorno;
    for (char** e = environ; *e; ++e) {
        const std::string v(*e);
        if (!v.starts_with("APPDATA=") && !v.starts_with("QT_QPA_PLATFORM=") &&
            !v.starts_with("AGENDA_CERRAR_TRAS_MS="))
            entorno.push_back(v);
    }
    entorno.push_back("APPDATA=" + fixture().dir.path().toStdString());
    entorno.push_back("QT_QPA_PLATFORM=offscreen");
    entorno.push_back("AGENDA_CERRAR_TRAS_MS=0");
    std::vector<char*> env;
    for (std::string& v : entorno)
        env.push_back(v.data());
    env.push_back(nullptr);
    std::string ruta = programa.toStdString();
    std::vector<std::string> args{ruta};
    args.insert(args.end(), argumentos.begin(), argumentos.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    const int r = posix_spawn(&pid, ruta.c_str(), &acciones, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&acciones);
    ::close(tubo[1]);
    if (r != 0) {
        ::close(tubo[0]);
        return -1;
    }
    std::string salida;
    double s = -1;
    char buf[4096];
    for (ssize_t n; (n = ::read(tubo[0], buf, sizeof buf)) > 0;) {
        salida.append(buf, size_t(n));
        if (s < 0 && salida.find(senal) != std::string::npos) s = t.nsecsElapsed() / 1e9;
    }
    ::close(tubo[0]);
    int estado = 0;
    ::waitpid(pid, &estado, 0);
    return WIFEXITED(estado) && WEXITSTATUS(estado) == 0 ? s : -1;
}

const std::string kCargaHecha = "carga hecha";

// The loader's side (`--carga-nueva`): the program's own preparation and load, and nothing else.
int cargaEnProcesoNuevo() {
    prepararArranque();
    if (Almacen::yo().registros().empty()) return 1;
    std::printf("%s\n", kCargaHecha.c_str());
    std::fflush(stdout);
    return 0;
}

std::vector<double> g_cargaNueva;

void BM_ArranqueHastaPrimerFotograma(benchmark::State& state) {
    if (!fixture().ok) return state.SkipWithError("sin agenda");
    for (auto _ : state) {
        reponer();
        const double c =
            arrancarHasta(QCoreApplication::applicationFilePath(), {"--carga-nueva"}, kCargaHecha);
        if (c < 0) return state.SkipWithError("el cargador no ha cargado la agenda");
        reponer();
        const double s = arrancarHasta(kBin + QStringLiteral("/agenda_quelmar"), {}, "primer fotograma");
        if (s < 0) return state.SkipWithError("el programa no ha llegado a su primer fotograma");
        state.SetIterationTime(s);
        g_cargaNueva.push_back(c);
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
BENCHMARK(BM_ArranqueHastaPrimerFotograma)->UseManualTime()->Iterations(11)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 2 && std::string(argv[1]) == "--carga-nueva") return cargaEnProcesoNuevo();
    if (argc == 3 && std::string(argv[1]) == "--pico") {
        qputenv("AGENDA_BENCH_FIXTURE", argv[2]);
        return picoDelPrograma();
    }
    correrBancos(&argc, argv, [](const Medianas&) {
        if (!g_cargaNueva.empty() && g_cargaNueva.size() == g_arranque.size()) {
            std::vector<double> razones;
            for (size_t k = 0; k < g_arranque.size(); ++k)
                razones.push_back(g_arranque[k] / g_cargaNueva[k]);
            std::sort(razones.begin(), razones.end());
            std::printf(
                "mediana de la carga en un proceso nuevo: %.1f ms; del arranque hasta el primer fotograma: "
                "%.1f ms; arranque/carga = %.2f (mediana de %zu pares, cuartiles %.2f y %.2f; objetivo <= "
                "2)\n",
                mediana(g_cargaNueva) * 1e3, mediana(g_arranque) * 1e3, mediana(razones), razones.size(),
                razones[razones.size() / 4], razones[razones.size() * 3 / 4]);
        }
        if (!g_carga.empty() && !g_arranque.empty())
            std::printf(
                "mediana de la carga repetida en este proceso: %.1f ms; arranque/esa carga = %.2f (solo "
                "como comparación)\n",
                mediana(g_carga) * 1e3, mediana(g_arranque) / mediana(g_carga));
        if (fixture().ok) {
            // Three runs; the median peak is reported.
            std::vector<double> picos;
            for (int k = 0; k < 3; ++k) {
                QProcess p;
                p.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--pico"), fixture().original});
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
    });
    return 0;
}
