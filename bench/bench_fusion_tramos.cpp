// A first download of the whole agenda merged in slices beside the same reply merged whole, in
// pairs: how long the event loop is held at most (the longest gap between two turns of a timer
// that fires on every turn, the snapshot's own cost included) and how long the merge takes in all.
// Then the whole first pass against a real agenda_servidor (reply read, merged), as the program
// does it now beside everything on the UI thread as it was.
// AGENDA_BANCO_REGISTROS sets the size (100000 by default; 1000000 for the large agenda).
#include "datos/almacen.h"
#include "datos/sincronizacion.h"
#include "medianas.h"
#include "publicar.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>

namespace {

qint64 g_registros = 100000;
ResultadoSync g_respuesta;
Alternadas g_espera;                  // longest hold of the event loop: whole merge, then sliced
Alternadas g_total;                   // time to the end of the merge: whole, then sliced
Alternadas g_pasoEspera, g_pasoTotal; // the first pass: all on the UI thread, then as now
QString g_url;
QProcess* g_servicio = nullptr;

// A fresh agenda_servidor holding every record of the reply, as after one computer's first pass.
bool arrancarServicio(const QString& carpeta) {
    QFile clave(carpeta + QStringLiteral("/clave"));
    if (!clave.open(QIODevice::WriteOnly)) return false;
    clave.write("clave-de-banco");
    clave.close();
    g_servicio = new QProcess;
    g_servicio->start(QStringLiteral(DIR_BIN "/agenda_servidor"),
                      {"--puerto", "0", "--base", carpeta + "/base.sqlite", "--clave-fichero",
                       clave.fileName(), "--max-mb", "4096"});
    if (!g_servicio->waitForReadyRead(10000)) return false;
    const auto m =
        QRegularExpression(QStringLiteral("en (\\S+)")).match(QString::fromUtf8(g_servicio->readLine()));
    if (!m.hasMatch()) return false;
    g_url = m.captured(1);
    json::array cambios;
    for (const RegistroPtr& r : g_respuesta.registros)
        cambios.emplace_back(r->aServidor());
    json::object o;
    o["clave"] = "clave-de-banco";
    o["cursor"] = 0;
    o["dispositivo"] = "banco";
    o["cambios"] = std::move(cambios);
    return !publicar(g_url, QByteArray::fromStdString(json::serialize(o))).isEmpty();
}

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

// Runs `empezar`, then the event loop until the store's pass ends, with a timer turning on every
// turn of the loop: the longest turn (the window's longest hold) and the whole time.
Medida hastaSincronizado(const std::function<void()>& empezar) {
    Almacen& a = Almacen::yo();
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
    empezar();
    sonda.start();
    bucle.exec();
    espera = std::max(espera, double(vuelta.nsecsElapsed()) / 1e6);
    return {espera, double(total.nsecsElapsed()) / 1e6};
}

Medida porTramos() {
    Almacen::reiniciar();
    ResultadoSync res = g_respuesta;
    return hastaSincronizado([&] { Almacen::yo().aplicarSyncEnTramos(std::move(res)); });
}

// A new computer's first pass, from the request to the end of the merge.
Medida primerPaso(bool comoAntes) {
    PasoSync::minBytesLecturaAparte =
        comoAntes ? std::numeric_limits<qint64>::max() : PasoSync::kMinLecturaAparte;
    Almacen::minFusionPorTramos = comoAntes ? std::numeric_limits<size_t>::max() : 2000;
    Almacen::reiniciar();
    return hastaSincronizado([] { Almacen::yo().cambiarServidor(g_url, QStringLiteral("clave-de-banco")); });
}

void BM_PrimerPaso(benchmark::State& st) {
    for (auto _ : st) {
        const Medida ref = primerPaso(true);
        const bool refBien = Almacen::yo().registros().size() == size_t(g_registros);
        const Medida m = primerPaso(false);
        if (!refBien || Almacen::yo().registros().size() != size_t(g_registros)) {
            st.SkipWithError("el primer paso no trae la agenda entera");
            break;
        }
        g_pasoTotal.anotar(ref.totalMs, m.totalMs);
        st.SetIterationTime(g_pasoEspera.anotar(ref.esperaMs, m.esperaMs));
    }
    PasoSync::minBytesLecturaAparte = PasoSync::kMinLecturaAparte;
    Almacen::minFusionPorTramos = 2000;
    Almacen::reiniciar();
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
BENCHMARK(BM_PrimerPaso)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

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
    PasoSync::maxBytesRespuesta = qint64(4) << 30;
    if (!arrancarServicio(dir.path())) {
        std::fprintf(stderr, "no se ha podido arrancar agenda_servidor\n");
        return 1;
    }
    correrBancos(&argc, argv, [](const Medianas&) {
        std::printf("\n%lld registros, medianas de %zu pares (entera, luego por tramos):\n"
                    "  espera más larga del bucle: por tramos %.1f ms, entera %.1f ms (razón %.3f)\n"
                    "  tiempo total:               por tramos %.0f ms, entera %.0f ms (razón %.2f)\n",
                    static_cast<long long>(g_registros), g_espera.pares(), g_espera.medidaMs(),
                    g_espera.referenciaMs(), g_espera.razon(), g_total.medidaMs(), g_total.referenciaMs(),
                    g_total.razon());
        if (g_pasoEspera.pares())
            std::printf("primer paso entero (%zu pares: todo en el hilo de la ventana, luego como ahora):\n"
                        "  espera más larga del bucle: ahora %.1f ms, antes %.1f ms (razón %.3f)\n"
                        "  tiempo total:               ahora %.0f ms, antes %.0f ms (razón %.2f)\n",
                        g_pasoEspera.pares(), g_pasoEspera.medidaMs(), g_pasoEspera.referenciaMs(),
                        g_pasoEspera.razon(), g_pasoTotal.medidaMs(), g_pasoTotal.referenciaMs(),
                        g_pasoTotal.razon());
    });
    g_servicio->terminate();
    g_servicio->waitForFinished(10000);
    delete g_servicio;
    return 0;
}
