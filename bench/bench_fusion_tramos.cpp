// A first download of the whole agenda merged in slices beside the same reply merged whole, in
// pairs: how long the event loop is held at most (the longest gap between two turns of a timer
// that fires on every turn, the snapshot's own cost included) and how long the merge takes in all.
// AGENDA_BANCO_REGISTROS sets the size (100000 by default; 1000000 for the large agenda).
#include "datos/almacen.h"
#include "datos/sincronizacion.h"
#include "medianas.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

qint64 g_registros = 100000;
ResultadoSync g_respuesta;
Alternadas g_espera; // longest hold of the event loop: whole merge, then sliced
Alternadas g_total;  // time to the end of the merge: whole, then sliced

bool prepararRespuesta(const QString& carpeta) {
    const QString agenda = carpeta + QStringLiteral("/agenda.json");
    if (!generarAgenda(agenda, g_registros, 11)) return false;
    Almacen::yo().cargarDe(agenda);
    json::array registros;
    for (const RegistroPtr& r : Almacen::yo().registros())
        registros.emplace_back(r->aServidor());
    Almacen::reiniciar();
    json::object o;
    o["ok"] = true;
    o["cursor"] = 123;
    o["registros"] = std::move(registros);
    const QByteArray cuerpo = QByteArray::fromStdString(json::serialize(o));
    return leerRespuesta(cuerpo, &g_respuesta) && g_respuesta.registros.size() == size_t(g_registros);
}

struct Medida {
    double esperaMs = 0;
    double totalMs = 0;
};

Medida entera() {
    Almacen::reiniciar();
    ResultadoSync res = g_respuesta;
    QElapsedTimer t;
    t.start();
    Almacen::yo().aplicarSync(res);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    return {ms, ms};
}

Medida porTramos() {
    Almacen::reiniciar();
    Almacen& a = Almacen::yo();
    ResultadoSync res = g_respuesta;
    QElapsedTimer total, vuelta;
    double espera = 0;
    QEventLoop bucle;
    QTimer sonda;
    sonda.setInterval(0);
    QObject::connect(&sonda, &QTimer::timeout, [&] {
        espera = std::max(espera, double(vuelta.nsecsElapsed()) / 1e6);
        vuelta.restart();
    });
    QObject::connect(&a, &Almacen::sincronizado, &bucle, &QEventLoop::quit);
    total.start();
    vuelta.start();
    a.aplicarSyncEnTramos(std::move(res));
    sonda.start();
    bucle.exec();
    espera = std::max(espera, double(vuelta.nsecsElapsed()) / 1e6);
    return {espera, double(total.nsecsElapsed()) / 1e6};
}

void BM_FusionPorTramos(benchmark::State& st) {
    for (auto _ : st) {
        const Medida ref = entera();
        const Medida m = porTramos();
        if (Almacen::yo().registros().size() != size_t(g_registros) || Almacen::yo().cursor() != 123) {
            st.SkipWithError("la fusión por tramos no deja la agenda entera");
            break;
        }
        g_total.anotar(ref.totalMs, m.totalMs);
        st.SetIterationTime(g_espera.anotar(ref.esperaMs, m.esperaMs));
    }
    Almacen::reiniciar();
}

BENCHMARK(BM_FusionPorTramos)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("HOME", QFile::encodeName(dir.path()));
    qputenv("APPDATA", QFile::encodeName(dir.path()));
    if (const qint64 n = qEnvironmentVariableIntValue("AGENDA_BANCO_REGISTROS"); n > 0) g_registros = n;
    if (!prepararRespuesta(dir.path())) {
        std::fprintf(stderr, "no se ha podido preparar la respuesta\n");
        return 1;
    }
    correrBancos(&argc, argv, [](const Medianas&) {
        std::printf("\n%lld registros, medianas de %zu pares (entera, luego por tramos):\n"
                    "  espera más larga del bucle: por tramos %.1f ms, entera %.1f ms (razón %.3f)\n"
                    "  tiempo total:               por tramos %.0f ms, entera %.0f ms (razón %.2f)\n",
                    static_cast<long long>(g_registros), g_espera.pares(), g_espera.medidaMs(),
                    g_espera.referenciaMs(), g_espera.razon(), g_total.medidaMs(), g_total.referenciaMs(),
                    g_total.razon());
    });
    return 0;
}
