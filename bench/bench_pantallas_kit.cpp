// Cost of the paper kit: painting a long ruled page and opening a large record form, each next
// to a reference measured in the same run (an empty widget of the same size; a plain dialog of
// 40 line edits).
#include "comun/estilo.h"
#include "comun/glifos.h"
#include "comun/pantallas/boton_pagina.h"
#include "comun/pantallas/formulario.h"
#include "comun/pantallas/pagina.h"
#include "comun/pantallas/rayado.h"
#include "comun/pantallas/recursos.h"
#include "formulario_cuarenta.h"
#include "medianas.h"

#include <QApplication>
#include <QFormLayout>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <benchmark/benchmark.h>

namespace {

constexpr int kAncho = 640;
constexpr int kLineas = 200;
// Header + 200 ruled lines (the last one needs one more pixel of body) + the shadow's room.
const int kAlto = estilo::cabecera + kLineas * estilo::renglon + 1 + estilo::sombraPagina;

QImage& lienzo() {
    static QImage img(kAncho, kAlto, QImage::Format_ARGB32_Premultiplied);
    return img;
}

void BM_PaginaRayada(benchmark::State& st) {
    Pagina p(QStringLiteral("Renovaciones de marzo de 2025"), QColor(estilo::colorRenovaciones), new QWidget,
             {botonPagina(glifo::anterior, "Anterior", {}), botonPagina(glifo::siguiente, "Siguiente", {})});
    p.resize(kAncho, kAlto);
    p.show();
    if (lineasRayado(p.rayado()->height()) != kLineas) st.SkipWithError("la página no tiene 200 renglones");
    for (auto _ : st) {
        p.render(&lienzo());
        benchmark::DoNotOptimize(lienzo().constBits());
    }
}
BENCHMARK(BM_PaginaRayada)->Unit(benchmark::kMillisecond);

void BM_ReferenciaWidgetVacio(benchmark::State& st) {
    QWidget w;
    w.resize(kAncho, kAlto);
    w.show();
    for (auto _ : st) {
        w.render(&lienzo());
        benchmark::DoNotOptimize(lienzo().constBits());
    }
}
BENCHMARK(BM_ReferenciaWidgetVacio)->Unit(benchmark::kMillisecond);

// The painter alone, as a list delegate uses it for the rows it shows.
void BM_PintarRayado(benchmark::State& st) {
    const QRect cuerpo(0, 0, kAncho, kLineas * estilo::renglon + 1);
    for (auto _ : st) {
        QPainter p(&lienzo());
        pintarRayado(p, cuerpo);
    }
}
BENCHMARK(BM_PintarRayado)->Unit(benchmark::kMillisecond);

QWidget& ventana() {
    static QWidget* w = [] {
        auto* v = new QWidget;
        v->resize(1360, 860);
        v->show();
        return v;
    }();
    return *w;
}

void BM_AbrirFormulario40(benchmark::State& st) {
    const OpcionesFormulario o = cuarentaCampos();
    for (auto _ : st) {
        auto* f = new Formulario(&ventana(), QColor(estilo::colorAutos), QStringLiteral("Nuevo seguro"), o);
        f->show();
        benchmark::DoNotOptimize(f->grab());
        delete f;
    }
}
BENCHMARK(BM_AbrirFormulario40)->Unit(benchmark::kMillisecond);

void BM_ReferenciaDialogo40Lineas(benchmark::State& st) {
    for (auto _ : st) {
        auto* d = new QDialog(&ventana());
        auto* capa = new QFormLayout(d);
        for (int i = 0; i < 40; ++i)
            capa->addRow(QStringLiteral("Campo número %1").arg(i),
                         new QLineEdit(QStringLiteral("Texto de ejemplo")));
        d->show();
        benchmark::DoNotOptimize(d->grab());
        delete d;
    }
}
BENCHMARK(BM_ReferenciaDialogo40Lineas)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    instalarTraducciones();
    cargarFuenteIconos();
    correrBancos(&argc, argv);
    return 0;
}
