// The renewals of 90 days on the agenda of 100 000 records (about 15 000 renewals) printed to a
// PDF, against writing the same lines as plain text, timed in pairs in the same run. Also what of
// it stays on the window's thread: making the document from the store (the painting runs on a
// thread of its own in the program).
#include "datos/almacen.h"
#include "datos/escritura_segura.h"
#include "entorno_prueba.h"
#include "impresion/documentos.h"

#include "medianas.h"
#include <QGuiApplication>

#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

std::unique_ptr<EntornoPrueba>& entorno() {
    static std::unique_ptr<EntornoPrueba> e;
    return e;
}

const Periodo& periodo() {
    static const Periodo p = periodoEntre(QDate(2026, 6, 1), QDate(2026, 8, 29));
    return p;
}

QDateTime ahora() {
    return entorno()->reloj().ahoraLocal();
}

void cargar() {
    entorno() =
        std::make_unique<EntornoPrueba>(QDateTime(QDate(2026, 6, 1), QTime(9, 0)).toMSecsSinceEpoch());
    const QString fichero = QStringLiteral("/tmp/bench_imprimir_100000.json");
    generarAgenda(fichero, 100000, 1);
    Almacen::yo().cargarDe(fichero);
    const DocumentoImpreso d = documentoRenovaciones(periodo(), ahora());
    int paginas = 0;
    pdfDe(d, &paginas);
    std::printf("renovaciones en 90 días: %d, páginas: %d\n", d.filas(), paginas);
}

// The reference: the document's rows as lines of plain text, written whole.
void texto(const DocumentoImpreso& d, const QString& ruta) {
    QByteArray out;
    for (const BloqueImpreso& b : d.bloques)
        for (const FilaImpresa& f : b.filas)
            out += f.celdas.join(QLatin1Char(';')).toUtf8() + '\n';
    escribirEntero(ruta, out);
}

std::map<std::string, Alternadas> g_pares;

void BM_PdfRenovaciones(benchmark::State& st) {
    const QString dir = entorno()->raiz();
    Alternadas& pares = g_pares["BM_PdfRenovaciones"];
    for (auto _ : st) {
        st.SetIterationTime(pares.medir(
            [&] { texto(documentoRenovaciones(periodo(), ahora()), dir + QStringLiteral("/r.txt")); },
            [&] { escribirPdf(documentoRenovaciones(periodo(), ahora()), dir + QStringLiteral("/r.pdf")); }));
    }
}

// What the window waits for: the document made from the store, then handed to the thread.
void BM_DocumentoEnLaVentana(benchmark::State& st) {
    const QString dir = entorno()->raiz();
    Alternadas& pares = g_pares["BM_DocumentoEnLaVentana"];
    for (auto _ : st) {
        st.SetIterationTime(pares.medir(
            [&] { texto(documentoRenovaciones(periodo(), ahora()), dir + QStringLiteral("/r.txt")); },
            [&] { benchmark::DoNotOptimize(documentoRenovaciones(periodo(), ahora()).filas()); }));
    }
}

BENCHMARK(BM_PdfRenovaciones)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->ReportAggregatesOnly();
BENCHMARK(BM_DocumentoEnLaVentana)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->ReportAggregatesOnly();

void ratios(const Medianas&) {
    std::printf("\nMedians against the same rows written as plain text (timed in pairs):\n");
    for (const auto& [nombre, p] : g_pares)
        std::printf("  %-26s %9.2f ms   reference %8.2f ms   ratio %.2f  (%zu pairs)\n", nombre.c_str(),
                    p.medidaMs(), p.referenciaMs(), p.razon(), p.pares());
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    cargar();
    correrBancos(&argc, argv, ratios);
    entorno().reset();
    return 0;
}
