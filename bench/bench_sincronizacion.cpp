// First synchronisation of a 100k-record agenda: the reply that agenda_servidor really sends for
// cursor 0 is merged into an empty store, against a raw boost::json::parse of the same bytes
// timed in turn with it (target: merge <= 3 x parse, medians).
#include "datos/almacen.h"
#include "datos/protocolo_sync.h"
#include "datos/sincronizacion.h"
#include "medianas.h"
#include "publicar.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>

namespace {

constexpr int kRegistros = 100000;
QByteArray g_respuesta;
Alternadas g_alternadas; // raw parse, then merge into an empty store

// Generates the agenda, hands every record to a fresh agenda_servidor as one computer's first
// pass, and keeps what the service answers to a new computer (cursor 0).
bool prepararRespuesta(const QString& carpeta) {
    const QString agenda = carpeta + QStringLiteral("/agenda.json");
    if (!generarAgenda(agenda, kRegistros, 11)) return false;
    QFile clave(carpeta + QStringLiteral("/clave"));
    clave.open(QIODevice::WriteOnly);
    clave.write("clave-de-banco");
    clave.close();
    QProcess srv;
    srv.start(QStringLiteral(DIR_BIN "/agenda_servidor"),
              {"--puerto", "0", "--base", carpeta + "/base.sqlite", "--clave-fichero", clave.fileName(),
               "--max-mb", "1024"});
    if (!srv.waitForReadyRead(10000)) return false;
    const auto m = QRegularExpression(QStringLiteral("en (\\S+)")).match(QString::fromUtf8(srv.readLine()));
    if (!m.hasMatch()) return false;
    const QString url = m.captured(1);

    Almacen::yo().cargarDe(agenda);
    json::array cambios;
    for (const RegistroPtr& r : Almacen::yo().registros())
        cambios.emplace_back(r->aServidor());
    Almacen::reiniciar();
    auto peticion = [](json::array cambios) {
        json::object o;
        o["clave"] = "clave-de-banco";
        o["cursor"] = 0;
        o["dispositivo"] = "banco";
        o["cambios"] = std::move(cambios);
        return QByteArray::fromStdString(json::serialize(o));
    };
    publicar(url, peticion(std::move(cambios)));
    g_respuesta = publicar(url, peticion({}));
    srv.terminate();
    srv.waitForFinished(10000);
    return !g_respuesta.isEmpty();
}

// Only the reading of the reply into records, which touches no store: the part of a merge that
// could be done away from the UI thread.
void BM_LeerRespuesta(benchmark::State& st) {
    for (auto _ : st) {
        auto res = std::make_unique<ResultadoSync>();
        const bool ok = leerRespuesta(g_respuesta, res.get());
        benchmark::DoNotOptimize(ok);
        st.PauseTiming(); // letting the records go is not part of reading them
        res.reset();
        st.ResumeTiming();
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * g_respuesta.size());
}

// The same reply merged into a store that already holds every one of its records, clean and
// alike: what a computer does with a reply that echoes back the records it has just sent.
void BM_EcoDeLoYaSabido(benchmark::State& st) {
    Almacen::reiniciar();
    QString error;
    if (!aplicarRespuesta(Almacen::yo(), g_respuesta, {}, &error)) {
        st.SkipWithError(("la fusión falla: " + error.toStdString()).c_str());
        return;
    }
    const quint64 antes = Almacen::yo().generacion();
    for (auto _ : st) {
        const bool ok = aplicarRespuesta(Almacen::yo(), g_respuesta, {}, &error);
        benchmark::DoNotOptimize(ok);
    }
    if (Almacen::yo().generacion() != antes) st.SkipWithError("el eco ha cambiado registros");
    st.SetBytesProcessed(int64_t(st.iterations()) * g_respuesta.size());
    Almacen::reiniciar();
}

// The merge into an empty store, each time right after the raw parse of the same bytes.
void BM_PrimeraSincronizacion(benchmark::State& st) {
    for (auto _ : st) {
        Almacen::reiniciar();
        Almacen& a = Almacen::yo();
        bool ok = false;
        QString error;
        st.SetIterationTime(g_alternadas.medir(
            [] {
                json::value v =
                    json::parse(json::string_view(g_respuesta.constData(), size_t(g_respuesta.size())));
                benchmark::DoNotOptimize(v);
            },
            [&] { ok = aplicarRespuesta(a, g_respuesta, {}, &error); }));
        if (!ok || a.registros().size() != size_t(kRegistros)) {
            st.SkipWithError(("la fusión falla: " + error.toStdString()).c_str());
            break;
        }
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * g_respuesta.size());
    Almacen::reiniciar();
}

BENCHMARK(BM_PrimeraSincronizacion)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LeerRespuesta)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_EcoDeLoYaSabido)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("HOME", QFile::encodeName(dir.path()));
    qputenv("APPDATA", QFile::encodeName(dir.path()));
    // AGENDA_BANCO_RESPUESTA=FICHERO keeps the prepared reply between runs (profiling).
    const QString guardada = qEnvironmentVariable("AGENDA_BANCO_RESPUESTA");
    if (QFile f(guardada); !guardada.isEmpty() && f.open(QIODevice::ReadOnly)) g_respuesta = f.readAll();
    if (g_respuesta.isEmpty() && !prepararRespuesta(dir.path())) {
        std::fprintf(stderr, "no se ha podido preparar la respuesta del servicio\n");
        return 1;
    }
    if (QFile f(guardada); !guardada.isEmpty() && !f.exists() && f.open(QIODevice::WriteOnly))
        f.write(g_respuesta);
    std::printf("respuesta del servicio para el cursor 0: %.1f MiB\n", g_respuesta.size() / 1048576.0);
    correrBancos(&argc, argv, [](const Medianas&) {
        std::printf("\nprimera sincronización / parseo crudo = %.2f  (medianas de %zu pares alternados: "
                    "%.0f ms / %.0f ms; de los mejores tiempos %.2f; objetivo <= 3)\n",
                    g_alternadas.razon(), g_alternadas.pares(), g_alternadas.medidaMs(),
                    g_alternadas.referenciaMs(), g_alternadas.razonMinimos());
    });
    return 0;
}
