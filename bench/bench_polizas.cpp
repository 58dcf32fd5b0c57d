// The policy tabs and the renewals tab on a synthetic agenda made by `agenda_util generar 100000`
// (about 30 000 policies): from the event (tab shown, key typed, filter chosen, box ticked) to the
// repainted page, each timed in pairs with its reference, right before it in the same run: the plain
// filter of the policy tabs over the store (tests/apoyo/referencias_polizas), without painting
// anything.
#include "comun/pantallas/recursos.h"
#include "datos/almacen.h"
#include "entorno_prueba.h"
#include "referencias_polizas.h"
#include "seguros/pantallas/desplegable.h"
#include "seguros/pantallas/lista_renovaciones.h"
#include "seguros/pantallas/seccion_polizas.h"
#include "seguros/pantallas/seccion_renovaciones.h"
#include "seguros/periodos_renovacion.h"

#include "medianas.h"
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace {

const QDate kHoy(2026, 6, 1);
constexpr int kRegistros = 100000;

std::unique_ptr<EntornoPrueba>& entorno() {
    static std::unique_ptr<EntornoPrueba> e;
    return e;
}

void cargar() {
    entorno() = std::make_unique<EntornoPrueba>(QDateTime(kHoy, QTime(9, 0)).toMSecsSinceEpoch());
    const QString fichero = QStringLiteral("/tmp/bench_agenda_%1.json").arg(kRegistros);
    generarAgenda(fichero, kRegistros);
    Almacen::yo().cargarDe(fichero);
    Almacen::yo().guardarConfig({{"diasAviso", 90}});
    std::printf("Agenda: %lld clientes, %lld pólizas\n",
                static_cast<long long>(Almacen::yo().lista("cliente").size()),
                static_cast<long long>(Almacen::yo().lista("poliza").size()));
}

// The size the desk gives a tab's screen in a 1360x860 window.
const QSize kTamano(1360 - 36, 860 - 120);

QImage& lienzo(const QSize& s) {
    static QImage img;
    if (img.size() != s) img = QImage(s, QImage::Format_ARGB32_Premultiplied);
    return img;
}

void pintar(QWidget& w) {
    QImage& img = lienzo(w.size());
    w.render(&img);
    benchmark::DoNotOptimize(img.constBits());
}

QString grupoDe(benchmark::State& st) {
    return st.range(0) ? QStringLiteral("autos") : QString();
}

// The reference: the plain filter over the store, for the initial filters of the tab `grupo`.
void referenciaDe(const QString& grupo) {
    FiltroPolizas f;
    f.grupo = grupo;
    benchmark::DoNotOptimize(referencia::filtradas(f).size());
}

// Each measure is timed in pairs with its reference, right before it on the same store. Screens
// of the tab "autos" against the filter of that tab; the others against that of "polizas".
std::map<std::string, Alternadas> g_pares;

Alternadas& paresDe(benchmark::State& st, const char* nombre) {
    return g_pares[std::string(nombre) + "/" + std::to_string(st.range(0))];
}

// The tab shown: its screen made, laid out and painted.
void BM_MostrarPestana(benchmark::State& st) {
    const QString g = grupoDe(st);
    Alternadas& pares = paresDe(st, "BM_MostrarPestana");
    for (auto _ : st)
        st.SetIterationTime(pares.medir([&] { referenciaDe(g); },
                                        [&] {
                                            SeccionPolizas s(true, g);
                                            s.resize(kTamano);
                                            s.show();
                                            QApplication::sendPostedEvents();
                                            pintar(s);
                                        }));
    st.SetLabel(g.isEmpty() ? "polizas" : "autos");
}

// One key typed into the search field, as a user types a query and clears it again.
void BM_Tecla(benchmark::State& st) {
    const QString g = grupoDe(st);
    SeccionPolizas s(true, g);
    s.resize(kTamano);
    s.show();
    QApplication::sendPostedEvents();
    const QString consulta = g.isEmpty() ? QStringLiteral("garcia mar") : QStringLiteral("garcia 12 ab");
    Alternadas& pares = paresDe(st, "BM_Tecla");
    qsizetype k = 0;
    for (auto _ : st)
        st.SetIterationTime(pares.medir([&] { referenciaDe(g); },
                                        [&] {
                                            if (k == consulta.size()) {
                                                QTest::keyClick(s.busqueda(), Qt::Key_A, Qt::ControlModifier);
                                                QTest::keyClick(s.busqueda(), Qt::Key_Backspace);
                                                k = 0;
                                            } else {
                                                QTest::keyClicks(s.busqueda(), consulta.mid(k++, 1));
                                            }
                                            pintar(s);
                                        }));
    st.SetLabel(g.isEmpty() ? "polizas" : "autos");
}

// One filter chosen from a drop-down: the state, then a company, then back.
void BM_Filtro(benchmark::State& st) {
    const QString g = grupoDe(st);
    SeccionPolizas s(true, g);
    s.resize(kTamano);
    s.show();
    QApplication::sendPostedEvents();
    const QString compania = s.desplegableCompania()->entradas().value(2).first;
    Alternadas& pares = paresDe(st, "BM_Filtro");
    int paso = 0;
    for (auto _ : st)
        st.SetIterationTime(pares.medir([&] { referenciaDe(g); },
                                        [&] {
                                            switch (paso++ % 4) {
                                            case 0:
                                                s.desplegableEstado()->elegir(QStringLiteral("todas"));
                                                break;
                                            case 1:
                                                s.desplegableCompania()->elegir(compania);
                                                break;
                                            case 2:
                                                s.desplegableCompania()->elegir(QString());
                                                break;
                                            default:
                                                s.desplegableEstado()->elegir(QStringLiteral("activas"));
                                            }
                                            pintar(s);
                                        }));
    st.SetLabel(g.isEmpty() ? "polizas" : "autos");
}

// The renewals tab shown on "proximos" with `diasAviso` 90.
void BM_MostrarRenovaciones(benchmark::State& st) {
    Alternadas& pares = g_pares["BM_MostrarRenovaciones"];
    for (auto _ : st)
        st.SetIterationTime(pares.medir([] { referenciaDe(QString()); },
                                        [] {
                                            SeccionRenovaciones s(true);
                                            s.resize(kTamano);
                                            s.show();
                                            QApplication::sendPostedEvents();
                                            pintar(s);
                                        }));
}

// A renewal ticked (and unticked at the next turn) up to both lists repainted, as the desk does
// after the store's announcement.
void BM_Marcar(benchmark::State& st) {
    SeccionRenovaciones s(true);
    s.resize(kTamano);
    s.show();
    QApplication::sendPostedEvents();
    const Renovacion r = renovacionesPeriodo(s.rango()).pendientes.value(5);
    Alternadas& pares = g_pares["BM_Marcar"];
    bool marcar = true;
    for (auto _ : st)
        st.SetIterationTime(pares.medir([] { referenciaDe(QString()); },
                                        [&] {
                                            marcarGestionada(r, marcar);
                                            marcar = !marcar;
                                            s.refrescar();
                                            pintar(s);
                                        }));
}

BENCHMARK(BM_MostrarPestana)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->UseManualTime()
    ->ReportAggregatesOnly();
BENCHMARK(BM_Tecla)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->UseManualTime()
    ->ReportAggregatesOnly();
BENCHMARK(BM_Filtro)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->UseManualTime()
    ->ReportAggregatesOnly();
BENCHMARK(BM_MostrarRenovaciones)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->UseManualTime()
    ->ReportAggregatesOnly();
BENCHMARK(BM_Marcar)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseManualTime()->ReportAggregatesOnly();

void ratios(const Medianas&) {
    std::printf("\nMedians against the plain filter over the store (same run):\n");
    for (const char* n : {"BM_MostrarPestana/0", "BM_MostrarPestana/1", "BM_Tecla/0", "BM_Tecla/1",
                          "BM_Filtro/0", "BM_Filtro/1", "BM_MostrarRenovaciones", "BM_Marcar"}) {
        const auto it = g_pares.find(n);
        if (it == g_pares.end() || !it->second.pares()) continue;
        const Alternadas& p = it->second;
        std::printf("  %-24s %8.2f ms   reference %8.2f ms   ratio %.3f   %s\n", n, p.medidaMs(),
                    p.referenciaMs(), p.razon(), p.medidaMs() <= 16.0 ? "<= 16 ms" : "OVER 16 ms");
    }
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    instalarTraducciones();
    cargarFuenteIconos();
    cargar();
    correrBancos(&argc, argv, ratios);
    entorno().reset();
    return 0;
}
