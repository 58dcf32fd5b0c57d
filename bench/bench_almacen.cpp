// Loading and saving the local agenda, against references measured in the same run:
// - load (read + parse + build the store) vs a raw boost::json::parse of the same bytes;
// - the UI-thread part of a save (the snapshot);
// - serialise + write + fsync + rename vs a raw write + fsync of the same number of bytes;
// - peak resident memory of a process that loads the agenda vs the file size.
#include "datos/almacen.h"
#include "datos/escritor_agenda.h"
#include "medianas.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

QTemporaryDir* g_dir = nullptr;

QString agendaDe(int n) {
    const QString ruta = g_dir->path() + QStringLiteral("/agenda_%1.json").arg(n);
    generarAgenda(ruta, n, 11);
    return ruta;
}

QByteArray leer(const QString& ruta) {
    QFile f(ruta);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Per size: the reference of loading, Boost.JSON's own parse of the same bytes into a bump
// allocator (as the loader's values go into one arena), then the load of the file.
std::map<int, Alternadas> g_carga;
// Per size: the reference of saving, the same bytes written raw with fsync, then a full save.
std::map<int, Alternadas> g_guardado;

void BM_Cargar(benchmark::State& st) {
    const QString ruta = agendaDe(int(st.range(0)));
    const QByteArray bytes = leer(ruta);
    Alternadas& pares = g_carga[int(st.range(0))];
    for (auto _ : st) {
        Almacen::reiniciar();
        st.SetIterationTime(pares.medir(
            [&] {
                json::monotonic_resource mr;
                json::value v = json::parse(json::string_view(bytes.constData(), size_t(bytes.size())), &mr);
                benchmark::DoNotOptimize(v);
            },
            [&] {
                Almacen::yo().cargarDe(ruta);
                benchmark::DoNotOptimize(Almacen::yo().registros().size());
            }));
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * bytes.size());
    Almacen::reiniciar();
}

void BM_Instantanea(benchmark::State& st) {
    const QString ruta = agendaDe(int(st.range(0)));
    QTemporaryDir destino;
    QFile::copy(ruta, destino.path() + "/agenda.json");
    Almacen::reiniciar();
    Almacen::yo().cargarDe(destino.path() + "/agenda.json");
    for (auto _ : st) {
        Almacen::yo().guardarYa();
        st.PauseTiming();
        Almacen::yo().esperarGuardado();
        st.ResumeTiming();
    }
    Almacen::reiniciar();
}

void BM_GuardarCompleto(benchmark::State& st) {
    const QString ruta = agendaDe(int(st.range(0)));
    const QByteArray bytes = leer(ruta);
    QTemporaryDir destino;
    const QByteArray crudo = QFile::encodeName(destino.path() + "/crudo.json");
    Almacen::reiniciar();
    Almacen::yo().cargarDe(ruta);
    InstantaneaAgenda a;
    a.fichero = destino.path() + "/agenda.json";
    a.dispositivo = Almacen::yo().dispositivo();
    a.registros = Almacen::yo().registros();
    Alternadas& pares = g_guardado[int(st.range(0))];
    for (auto _ : st) {
        bool ok = true;
        st.SetIterationTime(pares.medir(
            [&] {
                const int fd = ::open(crudo.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                size_t hecho = 0;
                while (hecho < size_t(bytes.size()))
                    hecho += size_t(::write(fd, bytes.constData() + hecho, size_t(bytes.size()) - hecho));
                ::fsync(fd);
                ::close(fd);
            },
            [&] {
                QString error;
                ok = guardarInstantanea(a, &error);
            }));
        if (!ok) st.SkipWithError("escritura fallida");
    }
    Almacen::reiniciar();
}

// Several repetitions of several iterations each; every ratio is one of the medians of the pairs.
BENCHMARK(BM_Cargar)->Arg(10000)->Arg(100000)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Instantanea)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(30)
    ->Repetitions(3)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GuardarCompleto)
    ->Arg(10000)
    ->Arg(100000)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Peak memory must be measured in a process that does nothing else: a child loads the file.
int memoriaHijo(const char* ruta) {
    Almacen::yo().cargarDe(QString::fromLocal8Bit(ruta));
    // VmHWM, not getrusage: ru_maxrss carries the parent's peak across fork + exec.
    QFile estado(QStringLiteral("/proc/self/status"));
    estado.open(QIODevice::ReadOnly);
    long kb = 0;
    for (const QByteArray& l : estado.readAll().split('\n'))
        if (l.startsWith("VmHWM:")) kb = l.mid(6).trimmed().split(' ').first().toLong();
    std::printf("%ld\n", kb);
    std::fflush(stdout);
    std::_Exit(0);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "--memoria") return memoriaHijo(argv[2]);
    QTemporaryDir dir;
    g_dir = &dir;
    qputenv("HOME", QFile::encodeName(dir.path()));
    correrBancos(&argc, argv, [](const Medianas& informe) {
        auto t = [&](const std::string& n) { return informe.mediana(n).value_or(0); };
        for (const char* n : {"10000", "100000"}) {
            const std::string s(n);
            std::printf("\n== %s registros (medianas) ==\n", n);
            const Alternadas& carga = g_carga[std::stoi(s)];
            const Alternadas& guardado = g_guardado[std::stoi(s)];
            std::printf("cargar / parseo crudo          = %.2f  (%.1f / %.1f ms; objetivo <= 2.5)\n",
                        carga.razon(), carga.medidaMs(), carga.referenciaMs());
            std::printf("instantánea (hilo de la UI)    = %.3f ms  (objetivo <= 2 ms a 100k)\n",
                        t("BM_Instantanea/" + s + "/iterations:30") / 1000.0);
            std::printf("guardar / escritura cruda      = %.2f  (%.1f / %.1f ms; objetivo <= 3)\n",
                        guardado.razon(), guardado.medidaMs(), guardado.referenciaMs());
        }
        const QString ruta = agendaDe(100000);
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {"--memoria", ruta});
        p.waitForFinished(120000);
        const double picoKb = p.readAllStandardOutput().trimmed().toDouble();
        const double ficheroKb = double(QFileInfo(ruta).size()) / 1024.0;
        std::printf(
            "memoria pico tras cargar 100k  = %.0f MiB, fichero %.0f MiB, razón %.2f  (objetivo <= 4)\n",
            picoKb / 1024, ficheroKb / 1024, picoKb / ficheroKb);
    });
    return 0;
}
