// Switching the agenda's day, week and month pages (compute + paint) on a synthetic agenda of
// about 50 000 appointments and 43 000 policies made by `agenda_util generar 143000`, each turn
// timed in a pair with its reference, right before it in the same run: the plain algorithms
// (tests/apoyo/referencias) asked for the contents of the same days, without painting anything.
//
// With AGENDA_CAPTURAS=CARPETA it first saves the three views, at 1360x860 and 900x700, as the
// desk shows them.
#include "comun/pantallas/recursos.h"
#include "datos/almacen.h"
#include "entorno_prueba.h"
#include "main/pantallas/carpeta.h"
#include "referencias.h"
#include "seccion_agenda/celda_mes.h"
#include "seccion_agenda/filas_dia.h"
#include "seccion_agenda/lineas_semana.h"
#include "seccion_agenda/pantallas/seccion_agenda.h"
#include "seccion_agenda/vista_agenda.h"
#include "seguros/renovaciones.h"

#include "medianas.h"
#include <QApplication>
#include <QDir>
#include <QProcess>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace {

const QDate kHoy(2026, 6, 1);
constexpr int kRegistros = 143000;

std::unique_ptr<EntornoPrueba>& entorno() {
    static std::unique_ptr<EntornoPrueba> e;
    return e;
}

void cargar() {
    entorno() = std::make_unique<EntornoPrueba>(QDateTime(kHoy, QTime(9, 0)).toMSecsSinceEpoch());
    const QString fichero = QStringLiteral("/tmp/bench_agenda_%1.json").arg(kRegistros);
    generarAgenda(fichero, kRegistros);
    Almacen::yo().cargarDe(fichero);
    // One handled renewal today, so that the pictures show a struck-through line.
    const QList<Renovacion> hoy = renovacionesEntre(kHoy, kHoy);
    if (!hoy.isEmpty()) marcarGestionada(hoy.value(1), true);
    std::printf("Agenda: %lld citas, %lld pólizas\n",
                static_cast<long long>(Almacen::yo().lista("cita").size()),
                static_cast<long long>(Almacen::yo().lista("poliza").size()));
}

// The size the desk gives the screen in a window of that width (bar, tab strip and margins off).
QSize tamanoPantalla(bool ancho) {
    return ancho ? QSize(1360 - 36, 860 - 120) : QSize(900 - 36, 700 - 120);
}

QImage& lienzo(const QSize& s) {
    static QImage img;
    if (img.size() != s) img = QImage(s, QImage::Format_ARGB32_Premultiplied);
    return img;
}

// The reference: the contents of the days a page turn to `dia` shows, by the plain algorithms.
void contenidoLlano(Vista vista, const QDate& dia, bool ancho) {
    QList<QDate> dias;
    if (vista == Vista::dia)
        dias = ancho ? QList<QDate>{dia, dia.addDays(1)} : QList<QDate>{dia};
    else if (vista == Vista::semana)
        dias = diasSemana(dia);
    else
        dias = diasMes(dia) << dia;
    qsizetype total = 0;
    for (const QDate& d : dias)
        total += referencia::citasDelDia(d).size() + referencia::tareasDelDia(d).size() +
                 referencia::aniversariosDelDia(d).size() + referencia::renovacionesEntre(d, d).size();
    benchmark::DoNotOptimize(total);
}

// Each page turn is timed in a pair with its reference, on the days the turn shows.
std::map<std::string, Alternadas> g_pares;

// One page turn forward, as a user pages through the diary: every iteration shows days not shown
// before (so per-record caches do not flatter it), and new months come along as they would.
void pasar(benchmark::State& st, Vista vista, const char* nombre) {
    const bool ancho = st.range(0) != 0;
    SeccionAgenda s(ancho);
    s.resize(tamanoPantalla(ancho));
    s.fijarVista(vista);
    s.show();
    QApplication::processEvents();
    QImage& img = lienzo(s.size());
    Alternadas& pares = g_pares[std::string(nombre) + (ancho ? "/1" : "/0")];
    QDate dia = kHoy;
    for (auto _ : st)
        st.SetIterationTime(pares.medir(
            [&] {
                dia = moverDia(vista, dia, +1, ancho);
                contenidoLlano(vista, dia, ancho);
            },
            [&] {
                s.mover(+1);
                s.render(&img);
                benchmark::DoNotOptimize(img.constBits());
            }));
    st.SetLabel(ancho ? "dos páginas" : "una página");
}

void BM_PasarDia(benchmark::State& st) {
    pasar(st, Vista::dia, "BM_PasarDia");
}
void BM_PasarSemana(benchmark::State& st) {
    pasar(st, Vista::semana, "BM_PasarSemana");
}
void BM_PasarMes(benchmark::State& st) {
    pasar(st, Vista::mes, "BM_PasarMes");
}

// After a change of one appointment, the whole screen recomputed and painted (the desk's redraw).
void BM_RedibujarTrasCambio(benchmark::State& st) {
    SeccionAgenda s(true);
    s.resize(tamanoPantalla(true));
    s.fijarVista(Vista(st.range(0)));
    s.show();
    QApplication::processEvents();
    QImage& img = lienzo(s.size());
    Almacen& a = Almacen::yo();
    const RegistroPtr c = a.lista(QStringLiteral("cita")).value(321);
    for (auto _ : st) {
        json::object d = c->datos;
        d["lugar"] = aJ(QString::number(a.generacion()));
        a.guardar(QStringLiteral("cita"), d, c->id);
        s.refrescar();
        s.render(&img);
        benchmark::DoNotOptimize(img.constBits());
    }
}

// The rules alone: what the pages of a page turn show, without widgets or painting.
void calcular(benchmark::State& st, Vista vista) {
    const bool ancho = st.range(0) != 0;
    QDate dia = kHoy;
    for (auto _ : st) {
        dia = moverDia(vista, dia, +1, ancho);
        qsizetype total = 0;
        if (vista == Vista::dia) {
            total += filasDia(dia, kHoy, false).size();
            if (ancho) total += filasDia(dia.addDays(1), kHoy, false).size();
        } else if (vista == Vista::semana) {
            for (const QDate& d : diasSemana(dia))
                total += lineasBloque(d, kHoy, false).size();
        } else {
            for (const QDate& d : diasMes(dia))
                total += celda(d, dia, dia, kHoy).citas.size();
            if (ancho) total += filasDia(dia, kHoy, false).size();
        }
        benchmark::DoNotOptimize(total);
    }
}
void BM_CalcularDia(benchmark::State& st) {
    calcular(st, Vista::dia);
}
void BM_CalcularSemana(benchmark::State& st) {
    calcular(st, Vista::semana);
}
void BM_CalcularMes(benchmark::State& st) {
    calcular(st, Vista::mes);
}

BENCHMARK(BM_PasarDia)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->UseManualTime()
    ->ReportAggregatesOnly();
BENCHMARK(BM_PasarSemana)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->UseManualTime()
    ->ReportAggregatesOnly();
BENCHMARK(BM_PasarMes)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->UseManualTime()
    ->ReportAggregatesOnly();
BENCHMARK(BM_CalcularDia)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly();
BENCHMARK(BM_CalcularSemana)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly();
BENCHMARK(BM_CalcularMes)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly();
BENCHMARK(BM_RedibujarTrasCambio)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly();
void ratios(const Medianas&) {
    std::printf("\nMedian page turn (compute + paint) against the plain contents of the same days:\n");
    for (const char* vista : {"Dia", "Semana", "Mes"})
        for (const char* arg : {"1", "0"}) {
            const std::string a = std::string("BM_Pasar") + vista + "/" + arg;
            const auto it = g_pares.find(a);
            if (it == g_pares.end() || !it->second.pares()) continue;
            const Alternadas& p = it->second;
            std::printf("  %-20s %8.2f ms   reference %8.2f ms   ratio %.3f   %s\n", a.c_str(), p.medidaMs(),
                        p.referenciaMs(), p.razon(), p.medidaMs() <= 16.0 ? "<= 16 ms" : "OVER 16 ms");
        }
}

void capturas(const QString& carpeta) {
    QDir().mkpath(carpeta);
    for (const QSize& t : {QSize(1360, 860), QSize(900, 700)}) {
        Carpeta c;
        c.resize(t);
        c.show();
        QApplication::processEvents();
        auto* s = qobject_cast<SeccionAgenda*>(c.pantalla());
        if (!s) return;
        const std::pair<Vista, const char*> vistas[] = {
            {Vista::dia, "dia"}, {Vista::semana, "semana"}, {Vista::mes, "mes"}};
        for (const auto& [v, nombre] : vistas) {
            s->fijarVista(v);
            QApplication::processEvents();
            c.grab().save(QStringLiteral("%1/agenda_%2_%3.png").arg(carpeta).arg(t.width()).arg(nombre));
        }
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
    if (qEnvironmentVariableIsSet("AGENDA_CAPTURAS")) capturas(qEnvironmentVariable("AGENDA_CAPTURAS"));
    correrBancos(&argc, argv, ratios);
    entorno().reset();
    return 0;
}
