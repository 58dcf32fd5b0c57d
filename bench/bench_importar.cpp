// The import of a brokerage's spreadsheet: 10,000 clients with 30,000 policies, one row per
// policy with its client's columns, from an .xlsx workbook and from a ";" text file: the file read,
// the changes worked out against an empty agenda and saved in the store in one go.
//
//   build/bin/bench_importar [--benchmark_...]
//
// Reference, timed in pairs right before each import in the same run: reading the same cells as
// plain text (the text file read, decoded and split into rows and cells), the least any import of
// these cells must do. The summary gives each import as a ratio to it.
#include "configuracion/importar.h"
#include "datos/almacen.h"
#include "entorno_prueba.h"

#include "medianas.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <xlsxwriter.h>

namespace {

// Three policies per client: rows c, c + 10000 and c + 20000 share client c. The import has to
// fold their repeated client columns into one client each, which importar checks against these two
// counts.
constexpr int kClientes = 10000;
constexpr int kPolizas = 30000;
// Column order shared with fila: heading k names the cell at position k of each row, so a column
// added or moved here must change there and in kColumnas too.
const char* kCabecera[] = {"Nombre", "Apellidos",   "DNI",      "Teléfono", "E-mail",
                           "C.P.",   "Población",   "Compañía", "Ramo",     "Nº póliza",
                           "Efecto", "Vencimiento", "Prima",    "Matrícula"};
constexpr int kColumnas = 14;

QString g_csv, g_xlsx;
// Kept outside the benchmark functions so that the pairs of separate repetitions accumulate and
// main can summarise them once the runs end.
Alternadas g_deCsv, g_deXlsx;

// Builds row i purely from its number, so both files and every run hold the same cells. Row 12345
// gives client 2345, Generali, Automóvil, policy 0012345, 26/10/2024 to 26/10/2025, premium 745,45
// and plate 4345 BCD. Days stop at 28 so that every month has them, and only Automóvil rows (i % 5
// == 0) carry a plate. No cell contains a semicolon, so the text file needs no quoting.
QStringList fila(int i) {
    const int c = i % kClientes;
    static const char* ramos[] = {"Automóvil", "Hogar", "Vida riesgo", "Salud", "Comercio"};
    static const char* companias[] = {"Mapfre", "Allianz", "Axa", "Generali", "Zurich", "Mutua Nueva"};
    return {QStringLiteral("Nombre%1").arg(c),
            QStringLiteral("Apellido%1 Pérez").arg(c),
            QStringLiteral("%1X").arg(10000000 + c),
            QStringLiteral("6%1").arg(10000000 + c),
            QStringLiteral("c%1@correo.es").arg(c),
            QStringLiteral("%1").arg(1000 + c % 50000, 5, 10, QLatin1Char('0')),
            QStringLiteral("Población %1").arg(c % 300),
            QString::fromUtf8(companias[i % 6]),
            QString::fromUtf8(ramos[i % 5]),
            QStringLiteral("%1").arg(i, 7, 10, QLatin1Char('0')),
            QStringLiteral("%1/%2/2024").arg(1 + i % 28).arg(1 + i % 12),
            QStringLiteral("%1/%2/2025").arg(1 + i % 28).arg(1 + i % 12),
            QStringLiteral("%1,%2").arg(100 + i % 900).arg(i % 100),
            i % 5 == 0 ? QStringLiteral("%1 BCD").arg(1000 + i % 9000) : QString()};
}

// Writes both files from the same fila call per row, which keeps their contents comparable. The
// headings take worksheet row 0, so policy i lands on row i + 1. An empty plate is left out of the
// workbook but remains an empty field in the text.
void escribirFicheros(const QString& carpeta) {
    g_csv = carpeta + "/cartera.csv";
    g_xlsx = carpeta + "/cartera.xlsx";
    QByteArray texto;
    QStringList cab;
    for (const char* t : kCabecera)
        cab << QString::fromUtf8(t);
    texto += cab.join(';').toUtf8() + "\r\n";
    lxw_workbook* libro = workbook_new(g_xlsx.toUtf8().constData());
    lxw_worksheet* hoja = workbook_add_worksheet(libro, "Seguros");
    for (int k = 0; k < kColumnas; ++k)
        worksheet_write_string(hoja, 0, lxw_col_t(k), kCabecera[k], nullptr);
    for (int i = 0; i < kPolizas; ++i) {
        const QStringList f = fila(i);
        texto += f.join(';').toUtf8() + "\r\n";
        for (int k = 0; k < kColumnas; ++k)
            if (!f[k].isEmpty())
                worksheet_write_string(hoja, lxw_row_t(i + 1), lxw_col_t(k), f[k].toUtf8().constData(),
                                       nullptr);
    }
    // The workbook is only put on disk here, and closing also frees it, so neither libro nor hoja
    // may be used afterwards.
    workbook_close(libro);
    QFile f(g_csv);
    if (!f.open(QIODevice::WriteOnly) || f.write(texto) != texto.size())
        std::fprintf(stderr, "no se escribe %s\n", qPrintable(g_csv));
}

// The same cells as plain text.
void leerComoTexto() {
    QFile f(g_csv);
    if (!f.open(QIODevice::ReadOnly)) return;
    const QString texto = QString::fromUtf8(f.readAll());
    qsizetype celdas = 0;
    // The text ends in a line break, so the split yields one last empty piece that counts as a
    // cell: 30001 × 14 + 1 = 420015. The total matters only as work the compiler cannot drop.
    for (const QStringView l : QStringView(texto).split(QLatin1Char('\n')))
        celdas += l.split(QLatin1Char(';')).size();
    benchmark::DoNotOptimize(celdas);
}

// Empties the store first, so that each run adds every client and policy instead of matching those
// left by the previous one. Setting BENCH_PARTES prints the time of each stage to stderr.
void importar(const QString& ruta) {
    Almacen::reiniciar();
    QString error;
    QElapsedTimer tl;
    tl.start();
    const std::optional<LibroHojas> l = leerParaImportar(ruta, &error);
    if (qEnvironmentVariableIsSet("BENCH_PARTES")) std::fprintf(stderr, "leer %lld ms\n", tl.elapsed());
    if (!l) {
        std::fprintf(stderr, "no se lee %s: %s\n", qPrintable(ruta), qPrintable(error));
        return;
    }
    QElapsedTimer t;
    t.start();
    const PlanImportacion p = planificar(*l, AgendaExistente::deAlmacen());
    // restart returns the planning time and sets the clock back to zero, so the later elapsed call
    // leaves planning out.
    const qint64 plan = t.restart();
    if (qEnvironmentVariableIsSet("BENCH_PARTES")) std::fprintf(stderr, "plan %lld ms\n", plan);
    if (p.clientesNuevos != kClientes || p.polizasNuevas != kPolizas)
        std::fprintf(stderr, "importación inesperada: %s\n", p.json().constData());
    aplicar(p);
    if (qEnvironmentVariableIsSet("BENCH_PARTES")) std::fprintf(stderr, "aplicar %lld ms\n", t.elapsed());
}

void BM_ImportarCsv(benchmark::State& state) {
    for (auto _ : state)
        state.SetIterationTime(g_deCsv.medir(leerComoTexto, [] { importar(g_csv); }));
}
void BM_ImportarXlsx(benchmark::State& state) {
    for (auto _ : state)
        state.SetIterationTime(g_deXlsx.medir(leerComoTexto, [] { importar(g_xlsx); }));
}
// One import per repetition, giving five pairs. Manual time reports what medir returns instead of
// the loop's own time, which would include the reference.
BENCHMARK(BM_ImportarCsv)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportarXlsx)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    EntornoPrueba entorno;
    // The files are made before the benchmarks start, so generating them is never timed.
    escribirFicheros(entorno.raiz());
    correrBancos(&argc, argv, [](const Medianas&) {
        std::printf("\n== %d clientes, %d seguros (medianas de %zu pares) ==\n", kClientes, kPolizas,
                    g_deCsv.pares());
        std::printf("leer las celdas como texto:  %8.1f ms\n", g_deCsv.referenciaMs());
        std::printf("importar el .csv:            %8.1f ms  (x%.1f; x%.1f en los mejores)\n",
                    g_deCsv.medidaMs(), g_deCsv.razon(), g_deCsv.razonMinimos());
        std::printf("importar el .xlsx:           %8.1f ms  (x%.1f; x%.1f en los mejores)\n",
                    g_deXlsx.medidaMs(), g_deXlsx.razon(), g_deXlsx.razonMinimos());
    });
    return 0;
}
