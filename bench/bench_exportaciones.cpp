// The files written for other programs from the 100k agenda, against references measured in the
// same run, in pairs:
// - the calendar (.ics): the whole export (reading the store, building and writing the file)
//   vs writing the same number of lines of plain text, of the same total size;
// - the workbook (.xlsx): writing both sheets vs writing the same cells as plain text (one line
//   per row, cells separated by tabs).
// Also the part of each that runs on the window's thread (reading the store into plain tables).
#include "datos/almacen.h"
#include "datos/escritura_segura.h"
#include "medianas.h"
#include "seccion_agenda/calendario.h"
#include "seguros/exportar.h"
#include "seguros/libro_excel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

QTemporaryDir* g_dir = nullptr;
Alternadas g_calendario;
Alternadas g_libro;
std::vector<double> g_uiCalendario, g_uiLibro;
qsizetype g_lineas = 0, g_celdas = 0;

const QDate kDesde(2025, 3, 7);

void cargar() {
    static bool hecho = false;
    if (hecho) return;
    const QString ruta = g_dir->path() + QStringLiteral("/agenda_100k.json");
    if (!generarAgenda(ruta, 100000, 11, 2000)) std::exit(1);
    Almacen::yo().cargarDe(ruta);
    hecho = true;
}

// `n` lines of plain text, `bytes` in all.
QByteArray lineasDeTexto(qsizetype n, qsizetype bytes) {
    const qsizetype largo = std::max<qsizetype>(1, bytes / std::max<qsizetype>(1, n) - 2);
    QByteArray linea(largo, 'x');
    linea += "\r\n";
    QByteArray t;
    t.reserve(linea.size() * n);
    for (qsizetype i = 0; i < n; ++i)
        t += linea;
    return t;
}

void BM_Calendario(benchmark::State& st) {
    cargar();
    const QString docs = g_dir->path() + QStringLiteral("/Documents");
    QDir().mkpath(docs);
    const QByteArray muestra = textoCalendario(prepararCalendario(kDesde, kMesesCalendario));
    g_lineas = muestra.count('\n');
    const QByteArray texto = lineasDeTexto(g_lineas, muestra.size());
    const QString crudo = docs + QStringLiteral("/lineas.txt");
    for (auto _ : st) {
        bool ok = true;
        st.SetIterationTime(g_calendario.medir([&] { ok = escribirEntero(crudo, texto) && ok; },
                                               [&] {
                                                   QElapsedTimer t;
                                                   t.start();
                                                   DatosCalendario d =
                                                       prepararCalendario(kDesde, kMesesCalendario);
                                                   g_uiCalendario.push_back(double(t.nsecsElapsed()) / 1e6);
                                                   d.carpeta = docs;
                                                   ok = escribirCalendario(d).ok() && ok;
                                               }));
        if (!ok) st.SkipWithError("escritura fallida");
    }
}

void BM_Libro(benchmark::State& st) {
    cargar();
    QElapsedTimer t;
    t.start();
    const DatosExportacion d = prepararExportacion();
    g_uiLibro.push_back(double(t.nsecsElapsed()) / 1e6);
    // The same cells, as plain text.
    QByteArray texto;
    g_celdas = 0;
    for (const TablaExportada* tabla : {&d.clientes, &d.seguros}) {
        texto += tabla->titulos.join(QLatin1Char('\t')).toUtf8() + '\n';
        for (const QStringList& fila : tabla->filas) {
            texto += fila.join(QLatin1Char('\t')).toUtf8() + '\n';
            g_celdas += fila.size();
        }
    }
    const QString crudo = g_dir->path() + QStringLiteral("/celdas.txt");
    const QString libro = g_dir->path() + QStringLiteral("/cartera.xlsx");
    for (auto _ : st) {
        bool ok = true;
        st.SetIterationTime(g_libro.medir([&] { ok = escribirEntero(crudo, texto) && ok; },
                                          [&] {
                                              ok = escribirLibro(libro, {&d.clientes, &d.seguros}) && ok;
                                          }));
        if (!ok) st.SkipWithError("escritura fallida");
    }
}

BENCHMARK(BM_Calendario)->Iterations(3)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libro)->Iterations(2)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    qputenv("HOME", QFile::encodeName(dir.path()));
    qputenv("USERPROFILE", QFile::encodeName(dir.path()));
    correrBancos(&argc, argv, [](const Medianas&) {
        std::printf("\n== agenda de 100k registros (medianas) ==\n");
        std::printf("calendario .ics / %lld líneas de texto = %.2f  (%.0f / %.0f ms)\n", (long long)g_lineas,
                    g_calendario.razon(), g_calendario.medidaMs(), g_calendario.referenciaMs());
        std::printf("  de ello en el hilo de la ventana     = %.0f ms\n", medianaDe(g_uiCalendario));
        std::printf("libro .xlsx / %lld celdas en texto    = %.2f  (%.0f / %.0f ms)\n", (long long)g_celdas,
                    g_libro.razon(), g_libro.medidaMs(), g_libro.referenciaMs());
        std::printf("  leer las tablas (hilo de la ventana) = %.0f ms\n", medianaDe(g_uiLibro));
    });
    return 0;
}
