// The five office tabs with 5 000 entries each (`agenda_util generar 0 F --secciones 5000`):
// showing a tab, redrawing it after one change, and the address book's search per keystroke,
// each computed and painted as the desk shows it. The reference, measured in the same run, is the
// plain algorithm of each list (every key computed again at every comparison, tests/apoyo for the
// address book) giving the same rows without any widget.
#include "comun/pantallas/recursos.h"
#include "datos/almacen.h"
#include "entorno_prueba.h"
#include "referencias.h"
#include "secciones/aniversarios.h"
#include "secciones/direcciones.h"
#include "secciones/llamadas.h"
#include "secciones/pantallas/seccion_aniversarios.h"
#include "secciones/pantallas/seccion_direcciones.h"
#include "secciones/pantallas/seccion_llamadas.h"
#include "secciones/pantallas/seccion_notas.h"
#include "secciones/pantallas/seccion_tareas.h"
#include "secciones/tareas.h"

#include "medianas.h"
#include <QApplication>
#include <QLineEdit>
#include <QProcess>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace {

constexpr int kPorSeccion = 5000;
const char* const kTipos[] = {"tarea", "llamada", "aniversario", "contacto", "nota"};
const char* const kPestanas[] = {"tareas", "llamadas", "aniversarios", "direcciones", "notas"};

std::unique_ptr<EntornoPrueba>& entorno() {
    static std::unique_ptr<EntornoPrueba> e;
    return e;
}

void cargar() {
    entorno() =
        std::make_unique<EntornoPrueba>(QDateTime(QDate(2026, 6, 1), QTime(9, 0)).toMSecsSinceEpoch());
    const QString fichero = QStringLiteral("/tmp/bench_secciones_%1.json").arg(kPorSeccion);
    generarAgenda(fichero, 0, 1, kPorSeccion);
    Almacen::yo().cargarDe(fichero);
    for (const char* t : kTipos)
        std::printf("%s: %lld\n", t, static_cast<long long>(Almacen::yo().lista(QLatin1String(t)).size()));
}

PantallaPestana* crear(int tab, bool ancho) {
    switch (tab) {
    case 0:
        return new SeccionTareas(ancho);
    case 1:
        return new SeccionLlamadas(ancho);
    case 2:
        return new SeccionAniversarios(ancho);
    case 3:
        return new SeccionDirecciones(ancho);
    default:
        return new SeccionNotas(ancho);
    }
}

// The size the desk gives a screen in a window of 1360x860 or 560x700.
QSize tamano(bool ancho) {
    return ancho ? QSize(1360 - 36, 860 - 120) : QSize(560 - 12, 700 - 100);
}

QImage& lienzo(const QSize& s) {
    static QImage img;
    if (img.size() != s) img = QImage(s, QImage::Format_ARGB32_Premultiplied);
    return img;
}

// ---- references: the plain orders, keys computed at every comparison

template <class Menor> qsizetype ordenarLlano(const char* tipo, Menor menor) {
    QList<RegistroPtr> l = Almacen::yo().lista(QLatin1String(tipo));
    std::stable_sort(l.begin(), l.end(), menor);
    return l.size();
}

// The plain list of a tab: its records in the tab's order, keys computed at every comparison.
qsizetype referenciaDe(int tab) {
    qsizetype n = 0;
    switch (tab) {
    case 0:
        n = ordenarLlano("tarea", [](const RegistroPtr& a, const RegistroPtr& b) {
            if (tareaPendiente(*a) != tareaPendiente(*b)) return tareaPendiente(*a);
            return tareaPendiente(*a) ? antesTarea(*a, *b) : a->s("hechaEl") > b->s("hechaEl");
        });
        break;
    case 1:
        n = ordenarLlano("llamada", [](const RegistroPtr& a, const RegistroPtr& b) {
            if (llamadaHecha(*a) != llamadaHecha(*b)) return !llamadaHecha(*a);
            return llamadaHecha(*a) ? claveLlamada(*a) > claveLlamada(*b)
                                    : claveLlamada(*a) < claveLlamada(*b);
        });
        break;
    case 2:
        n = ordenarLlano("aniversario", [](const RegistroPtr& a, const RegistroPtr& b) {
            return claveAniversario(*a) < claveAniversario(*b);
        });
        break;
    case 3:
        n = referencia::contactosListados(QString(), QString()).size();
        break;
    default:
        n = ordenarLlano("nota", [](const RegistroPtr& a, const RegistroPtr& b) { return a->mod > b->mod; });
    }
    benchmark::DoNotOptimize(n);
    return n;
}

const QStringList& pulsaciones() {
    static const QStringList p{"m", "ma", "mad", "madr", "madri", "madrid", "madri", "madr", "mad", "ma"};
    return p;
}

// Each measure is timed in pairs with its reference, right before it on the same store.
std::map<std::string, Alternadas> g_pares;

// The tab shown: its screen made, laid out and painted.
void BM_Mostrar(benchmark::State& st) {
    const int tab = int(st.range(0));
    const bool ancho = st.range(1) != 0;
    QImage& img = lienzo(tamano(ancho));
    Alternadas& pares = g_pares["BM_Mostrar/" + std::to_string(tab) + (ancho ? "/1" : "/0")];
    for (auto _ : st)
        st.SetIterationTime(pares.medir([tab] { referenciaDe(tab); },
                                        [&] {
                                            std::unique_ptr<PantallaPestana> s(crear(tab, ancho));
                                            s->resize(tamano(ancho));
                                            s->show();
                                            s->render(&img);
                                            benchmark::DoNotOptimize(img.constBits());
                                        }));
    st.SetLabel(std::string(kPestanas[tab]) + (ancho ? " dos páginas" : " una página"));
}

// One record of the tab's kind changed, then the desk's redraw of the screen.
void BM_Redibujar(benchmark::State& st) {
    const int tab = int(st.range(0));
    std::unique_ptr<PantallaPestana> s(crear(tab, true));
    s->resize(tamano(true));
    s->show();
    QImage& img = lienzo(s->size());
    s->render(&img);
    Almacen& a = Almacen::yo();
    const QString tipo = QLatin1String(kTipos[tab]);
    const RegistroPtr r = a.lista(tipo).value(1234);
    Alternadas& pares = g_pares["BM_Redibujar/" + std::to_string(tab)];
    for (auto _ : st)
        st.SetIterationTime(pares.medir([tab] { referenciaDe(tab); },
                                        [&] {
                                            json::object d = r->datos;
                                            d["notas"] = aJ(QString::number(a.generacion()));
                                            a.guardar(tipo, d, r->id);
                                            s->refrescar();
                                            s->render(&img);
                                            benchmark::DoNotOptimize(img.constBits());
                                        }));
    st.SetLabel(kPestanas[tab]);
}

// Typing in the address book's search: each keystroke filters and paints the list again.
void BM_BuscarDireccion(benchmark::State& st) {
    SeccionDirecciones s(true);
    s.resize(tamano(true));
    s.show();
    QImage& img = lienzo(s.size());
    Alternadas& pares = g_pares["BM_BuscarDireccion"];
    int k = 0;
    for (auto _ : st) {
        const QString texto = pulsaciones()[k++ % pulsaciones().size()];
        st.SetIterationTime(
            pares.medir([&] { benchmark::DoNotOptimize(referencia::contactosListados(QString(), texto)); },
                        [&] {
                            s.campoBusqueda()->setText(texto);
                            s.render(&img);
                            benchmark::DoNotOptimize(img.constBits());
                        }));
    }
}

BENCHMARK(BM_Mostrar)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->UseManualTime()
    ->ReportAggregatesOnly();
BENCHMARK(BM_Redibujar)
    ->DenseRange(0, 4)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->UseManualTime()
    ->ReportAggregatesOnly();
BENCHMARK(BM_BuscarDireccion)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->UseManualTime()
    ->ReportAggregatesOnly();

void ratios(const Medianas&) {
    std::printf("\nMedians (compute + paint) against the plain list of the same tab (timed in pairs):\n");
    for (const auto& [nombre, p] : g_pares)
        std::printf("  %-26s %8.2f ms   reference %8.2f ms   ratio %.3f   %s  (%zu pairs)\n", nombre.c_str(),
                    p.medidaMs(), p.referenciaMs(), p.razon(),
                    p.medidaMs() <= 16.0 ? "<= 16 ms" : "OVER 16 ms", p.pares());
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
