// Opening a 20 MB note in the notepad, as a user does with a click in the index: one note of a
// single line of 20 MB, and one of 20 MB in lines of 80 characters. What counts is how long the
// window stops answering: the longest wait of the event loop from the click until the note is in
// its editor and painted (target: 100 ms at most). The reference, measured in a pair right before
// each opening, is what a plain QPlainTextEdit takes to show the 80-character version of the same
// 20 MB with setPlainText and paint it, all of which the window waits for. (With the single line a plain
// editor does not end within minutes, which is the fault this screen avoids.)
#include "comun/pantallas/recursos.h"
#include "datos/almacen.h"
#include "entorno_prueba.h"
#include "secciones/pantallas/seccion_notas.h"

#include "medianas.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <map>

namespace {

constexpr qsizetype kTamano = qsizetype(20) << 20;

QString textoDe(bool enLineas) {
    QString t;
    t.reserve(kTamano);
    for (qsizetype i = 0; i < kTamano; ++i)
        t += (enLineas && i % 81 == 80) ? QChar(u'\n') : QChar(char16_t(u'a' + i % 26));
    return t;
}

// Runs `empezar` from inside the event loop and turns the loop until `listo` holds, then once
// more for a full repaint of `ventana`; gives the longest time, in seconds, that the loop spent
// in one go without coming back (the window's longest wait).
double esperaMasLarga(QWidget* ventana, const std::function<void()>& empezar,
                      const std::function<bool()>& listo) {
    QElapsedTimer reloj;
    qint64 ultimo = 0, peor = 0;
    QTimer latido;
    latido.setInterval(0);
    QObject::connect(&latido, &QTimer::timeout, [&] {
        const qint64 t = reloj.nsecsElapsed();
        peor = std::max(peor, t - ultimo);
        ultimo = t;
    });
    bool pintado = false;
    reloj.start();
    latido.start();
    QTimer::singleShot(0, [&] { empezar(); });
    while (!listo())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    QTimer::singleShot(0, [&] {
        ventana->repaint();
        pintado = true;
    });
    while (!pintado)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    // One more turn, so that the last handler's time is counted.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    latido.stop();
    return double(peor) / 1e9;
}

struct Escena {
    std::unique_ptr<EntornoPrueba> entorno;
    std::unique_ptr<QWidget> ventana;
    SeccionNotas* seccion = nullptr;
    QString idUnaLinea, idLineas;
};

Escena& escena() {
    static Escena e;
    if (!e.entorno) {
        e.entorno = std::make_unique<EntornoPrueba>();
        auto nota = [](const QString& titulo, const QString& texto) {
            json::object d;
            d["titulo"] = aJ(titulo);
            d["texto"] = aJ(texto);
            d["fecha"] = "2026-06-01";
            return Almacen::yo().guardar(QStringLiteral("nota"), d)->id;
        };
        e.idUnaLinea = nota(QStringLiteral("una línea"), textoDe(false));
        e.idLineas = nota(QStringLiteral("en líneas"), textoDe(true));
        e.ventana = std::make_unique<QWidget>();
        e.ventana->resize(1360, 860);
        e.seccion = new SeccionNotas(true, e.ventana.get());
        e.seccion->resize(1360 - 36, 860 - 120);
        e.ventana->show();
        QCoreApplication::processEvents();
    }
    return e;
}

// The reference: the longest wait while a plain editor shows the same 20 MB in lines of 80.
double esperaEditorLlano(Escena& e) {
    static const QString texto = textoDe(true);
    auto* editor = new QPlainTextEdit(e.ventana.get());
    editor->setGeometry(700, 60, 600, 700);
    editor->show();
    const double s = esperaMasLarga(
        e.ventana.get(), [&] { editor->setPlainText(texto); },
        [&] { return editor->document()->characterCount() > texto.size(); });
    delete editor;
    QCoreApplication::processEvents();
    return s;
}

// Each opening in a pair with the plain editor, right before it.
std::map<std::string, Alternadas> g_pares;

void BM_AbrirNota(benchmark::State& st) {
    Escena& e = escena();
    const QString id = st.range(0) ? e.idLineas : e.idUnaLinea;
    Alternadas& pares = g_pares["BM_AbrirNota/" + std::to_string(st.range(0)) + "/iterations:1"];
    for (auto _ : st) {
        const double referencia = esperaEditorLlano(e);
        const double s = esperaMasLarga(
            e.ventana.get(), [&] { e.seccion->seleccionar(id); },
            [&] { return e.seccion->editor() && !e.seccion->editor()->cargando(); });
        st.SetIterationTime(pares.anotar(referencia * 1000, s * 1000));
        if (e.seccion->editor()->texto().size() != kTamano) st.SkipWithError("la nota no se abrió entera");
        st.PauseTiming();
        e.seccion->seleccionar(QString());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        st.ResumeTiming();
    }
    st.SetLabel(st.range(0) ? "20 MB en líneas de 80" : "20 MB en una línea");
}

BENCHMARK(BM_AbrirNota)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

void ratios(const Medianas&) {
    std::printf("\nLongest wait of the event loop (median) against the plain editor (same run):\n");
    for (const char* nombre : {"BM_AbrirNota/0/iterations:1", "BM_AbrirNota/1/iterations:1"}) {
        const auto it = g_pares.find(nombre);
        if (it == g_pares.end() || !it->second.pares()) continue;
        const Alternadas& p = it->second;
        std::printf("  %-44s %8.1f ms   reference %8.1f ms   ratio %.3f   %s\n", nombre, p.medidaMs(),
                    p.referenciaMs(), p.razon(), p.medidaMs() <= 100.0 ? "<= 100 ms" : "OVER 100 ms");
    }
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    instalarTraducciones();
    cargarFuenteIconos();
    correrBancos(&argc, argv, ratios);
    escena().ventana.reset();
    escena().entorno.reset();
    return 0;
}
