// The clients tab on an agenda of 100,000 records (10,000 clients, 30,000 policies), in the real
// desk at 1360x860. Targets: a keystroke in the list's search field, from the key to the painted
// window, the opening of a client's file (the same one again and again, and another client's each
// time) and the return from a file to the list, each within one frame (16 ms); the list scrolls by
// painting only the rows in view; a copy of 20 files (500 MB) into a client's folder leaves the
// window answering within 50 ms throughout.
//
//   build/bin/bench_clientes [--benchmark_...]   (AGENDA_BENCH_REGISTROS=N, 100000 by default)
//
// References, each timed in pairs right before the measured thing in the same run: the plain
// algorithm for the same keystroke (the plain search of every client, sorted) and a paint of the
// window without any change; the keystrokes take them in turns, a round of the typed words each.
// The copy's reference is the same copy done on the UI thread (how long the window would stand
// still without the worker). Beside each median of wall time, the median CPU time of the UI thread
// over the same spans: on a busy machine the wall time also counts the turns the thread waited for
// a core.
#include "datos/almacen.h"
#include "escritorio/escritorio.h"
#include "main/pantallas/agenda_app.h"
#include "main/pantallas/carpeta.h"
#include "main/pantallas/pestanas.h"
#include "marco/nav.h"
#include "referencias.h"
#include "seguros/carpetas.h"
#include "seguros/clientes.h"
#include "seguros/pantallas/documentos_cliente.h"
#include "seguros/pantallas/ficha_cliente.h"
#include "seguros/pantallas/listado_clientes.h"
#include "seguros/pantallas/seccion_clientes.h"

#include "medianas.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

namespace {

// CPU time of the calling thread, in ms.
double msCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The CPU time of each timed span, by benchmark.
std::map<std::string, std::vector<double>>& cpus() {
    static std::map<std::string, std::vector<double>> m;
    return m;
}

// Each measure timed in pairs with its reference: "tecla/llano", "tecla/pintar", "ficha",
// "fichaNueva" and "pagina" (these three against the paint without changes).
std::map<std::string, Alternadas> g_pares;

double medianaCpu(const std::string& nombre) {
    std::vector<double> v = cpus()[nombre];
    if (v.empty()) return -1;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

struct Mesa {
    QTemporaryDir dir;
    std::unique_ptr<AgendaApp> app;
    bool ok = false;
};

Mesa& mesa() {
    static Mesa m = [] {
        Mesa m;
        const int n = qEnvironmentVariableIsSet("AGENDA_BENCH_REGISTROS")
                          ? qEnvironmentVariableIntValue("AGENDA_BENCH_REGISTROS")
                          : 100000;
        const QString fichero = m.dir.filePath(QStringLiteral("agenda.json"));
        if (!generarAgenda(fichero, n, 7)) return m;
        Almacen::yo().cargarDe(fichero);
        Almacen::yo().guardarConfig({{"avisoAlAbrir", false}});
        Almacen::yo().guardarLocal(QStringLiteral("carpetaBase"), m.dir.filePath(QStringLiteral("Clientes")));
        std::fprintf(stderr, "%d clientes, %zu registros\n", int(Almacen::yo().lista("cliente").size()),
                     size_t(Almacen::yo().registros().size()));
        m.app = std::make_unique<AgendaApp>();
        m.app->resize(1360, 860);
        m.app->show();
        QApplication::processEvents();
        m.ok = true;
        return m;
    }();
    return m;
}

Carpeta* carpeta() {
    return mesa().app->carpeta();
}

SeccionClientes* seccion() {
    return qobject_cast<SeccionClientes*>(carpeta()->pantalla());
}

void asentar() {
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    carpeta()->pestanas()->terminarAnimacion();
    QApplication::processEvents();
}

void alListado() {
    Nav::yo().buscar(QString());
    asentar();
}

// What a user types: a surname letter by letter, then rubbed out; a plate; digits of a phone.
const QStringList& teclas() {
    static const QStringList t = [] {
        QStringList r;
        for (const QString& palabra :
             {QStringLiteral("garcia"), QStringLiteral("1234"), QStringLiteral("ma lo")}) {
            for (const QChar c : palabra)
                r << QString(c);
            for (int i = 0; i < palabra.size(); ++i)
                r << QStringLiteral("\b");
        }
        return r;
    }();
    return t;
}

void pulsar(QWidget* w, const QString& tecla) {
    const bool borrar = tecla == QLatin1String("\b");
    const int k = borrar ? Qt::Key_Backspace : 0;
    QKeyEvent baja(QEvent::KeyPress, k, Qt::NoModifier, borrar ? QString() : tecla);
    QKeyEvent sube(QEvent::KeyRelease, k, Qt::NoModifier, borrar ? QString() : tecla);
    QApplication::sendEvent(w, &baja);
    QApplication::sendEvent(w, &sube);
}

// The reference of the file openings, the page scroll and (in turns) of the keystrokes: the window
// painted again without any change.
void pintarSinCambios() {
    const double cpu = msCpu();
    carpeta()->repaint();
    cpus()["pintar"].push_back(msCpu() - cpu);
}

// The plain algorithm for the same keystroke: search every client's text, sort by the key.
void teclaLlana(const QString& consulta) {
    QList<RegistroPtr> l = referencia::buscarClientes(consulta.trimmed());
    std::stable_sort(l.begin(), l.end(), [](const RegistroPtr& a, const RegistroPtr& b) {
        return claveOrdenCliente(*a) < claveOrdenCliente(*b);
    });
    benchmark::DoNotOptimize(l);
}

void BM_TeclaEnLaBusqueda(benchmark::State& state) {
    if (!mesa().ok) return state.SkipWithError("sin agenda");
    alListado();
    QLineEdit* campo = seccion()->listado()->busqueda();
    campo->setFocus();
    QString consulta;
    int k = 0;
    for (auto _ : state) {
        // A whole round of the typed words against one reference, the next round against the other.
        const bool contraLlano = (k / teclas().size()) % 2 == 0;
        const QString tecla = teclas()[k++ % teclas().size()];
        if (tecla == QLatin1String("\b"))
            consulta.chop(1);
        else
            consulta += tecla;
        const auto medida = [&] {
            const double cpu = msCpu();
            pulsar(campo, tecla);
            // The desk's refresh is queued: run it, then paint the whole window.
            QApplication::sendPostedEvents();
            carpeta()->repaint();
            cpus()["tecla"].push_back(msCpu() - cpu);
        };
        state.SetIterationTime(contraLlano
                                   ? g_pares["tecla/llano"].medir([&] { teclaLlana(consulta); }, medida)
                                   : g_pares["tecla/pintar"].medir(pintarSinCambios, medida));
        // The field lives on across refreshes of the list.
        if (!seccion() || !seccion()->listado() || seccion()->listado()->busqueda() != campo)
            return state.SkipWithError("el campo de búsqueda se ha rehecho");
    }
}

// The client with the most policies: its file has the most cards.
QString clienteMayor() {
    static const QString id = [] {
        QHash<QString, int> n;
        for (const RegistroPtr& p : Almacen::yo().lista(QStringLiteral("poliza")))
            ++n[p->s("clienteId")];
        QString mejor;
        int max = -1;
        for (auto it = n.cbegin(); it != n.cend(); ++it)
            if (it.value() > max && Almacen::yo().porId(it.key())) {
                max = it.value();
                mejor = it.key();
            }
        std::fprintf(stderr, "ficha de %d seguros\n", max);
        return mejor;
    }();
    return id;
}

// One timed opening of a client's file, up to the repainted window, and its closing (not timed);
// false (the benchmark stopped with an error) when no file was opened.
bool abrirFichaCronometrada(benchmark::State& state, const QString& id, const char* medida) {
    state.SetIterationTime(g_pares[medida].medir(pintarSinCambios, [&] {
        const double cpu = msCpu();
        Nav::yo().abrirCliente(id);
        QApplication::sendPostedEvents();
        carpeta()->repaint();
        cpus()[medida].push_back(msCpu() - cpu);
    }));
    if (!seccion()->ficha()) {
        state.SkipWithError("no se ha abierto la ficha");
        return false;
    }
    Nav::yo().cerrarCliente();
    asentar();
    return true;
}

void BM_AbrirFicha(benchmark::State& state) {
    if (!mesa().ok) return state.SkipWithError("sin agenda");
    alListado();
    const QString id = clienteMayor();
    for (auto _ : state)
        if (!abrirFichaCronometrada(state, id, "ficha")) return;
}

// Clients by their number of policies, most first: files never opened before in this run, so that
// nothing made for an earlier opening is found again.
const QStringList& clientesPorSeguros() {
    static const QStringList ids = [] {
        QHash<QString, int> n;
        for (const RegistroPtr& p : Almacen::yo().lista(QStringLiteral("poliza")))
            ++n[p->s("clienteId")];
        QList<std::pair<int, QString>> v;
        for (auto it = n.cbegin(); it != n.cend(); ++it)
            if (const RegistroPtr c = Almacen::yo().porId(it.key());
                c && !c->borrado && c->tipo == QLatin1String("cliente") && it.key() != clienteMayor())
                v.append({-it.value(), it.key()});
        std::sort(v.begin(), v.end());
        QStringList r;
        for (const auto& x : v)
            r << x.second;
        return r;
    }();
    return ids;
}

void BM_AbrirFichaNueva(benchmark::State& state) {
    if (!mesa().ok) return state.SkipWithError("sin agenda");
    alListado();
    static int siguiente = 0;
    for (auto _ : state) {
        if (siguiente >= clientesPorSeguros().size()) return state.SkipWithError("sin más clientes");
        if (!abrirFichaCronometrada(state, clientesPorSeguros()[siguiente++], "fichaNueva")) return;
    }
}

// Back from a client's file to the list (scrolled half way down), up to the repainted window; the
// file is opened again between the timed returns.
void BM_VolverAlListado(benchmark::State& state) {
    if (!mesa().ok) return state.SkipWithError("sin agenda");
    alListado();
    const QString id = clienteMayor();
    {
        QScrollBar* b = seccion()->listado()->lista()->verticalScrollBar();
        b->setValue(b->maximum() / 2);
    }
    for (auto _ : state) {
        Nav::yo().abrirCliente(id);
        asentar();
        if (!seccion()->ficha()) return state.SkipWithError("no se ha abierto la ficha");
        state.SetIterationTime(g_pares["volver"].medir(pintarSinCambios, [&] {
            const double cpu = msCpu();
            Nav::yo().cerrarCliente();
            QApplication::sendPostedEvents();
            carpeta()->repaint();
            cpus()["volver"].push_back(msCpu() - cpu);
        }));
        if (!seccion()->listado()) return state.SkipWithError("no se ha vuelto al listado");
    }
    asentar();
}

void BM_DesplazarUnaPagina(benchmark::State& state) {
    if (!mesa().ok) return state.SkipWithError("sin agenda");
    alListado();
    ListaClientes* l = seccion()->listado()->lista();
    QScrollBar* b = l->verticalScrollBar();
    b->setValue(0);
    for (auto _ : state)
        state.SetIterationTime(g_pares["pagina"].medir(pintarSinCambios, [&] {
            b->setValue(b->value() + b->pageStep() > b->maximum() ? 0 : b->value() + b->pageStep());
            carpeta()->repaint();
        }));
    state.counters["filas"] = l->numeroFilas();
    state.counters["widgetsEnLaLista"] = double(l->viewport()->findChildren<QWidget*>().size());
}

struct Copia {
    double esperaMaxMs = 0; // the longest gap between two turns of the event loop
    double duracionMs = 0;  // the whole copy
    double bloqueoMs = 0;   // the same copy on the UI thread
    int copiados = 0;
};

// 20 files of 25 MB dropped on an open client file; a 5 ms timer measures how late the event loop
// answers until the copy has finished.
Copia medirCopia() {
    Copia res;
    QTemporaryDir origen;
    QStringList rutas;
    const QByteArray trozo(1 << 20, 'q');
    for (int i = 0; i < 20; ++i) {
        const QString r = origen.filePath(QStringLiteral("escaneo_%1.pdf").arg(i));
        QFile f(r);
        if (!f.open(QIODevice::WriteOnly)) return res;
        for (int m = 0; m < 25; ++m)
            f.write(trozo);
        rutas << r;
    }
    Nav::yo().abrirCliente(clienteMayor());
    asentar();
    DocumentosCliente* panel = seccion()->ficha()->findChild<DocumentosCliente*>();
    if (!panel) return res;

    QElapsedTimer reloj;
    qint64 ultimo = 0;
    double espera = 0;
    QTimer latido;
    latido.setInterval(5);
    QObject::connect(&latido, &QTimer::timeout, [&] {
        const qint64 ahora = reloj.nsecsElapsed();
        espera = std::max(espera, (ahora - ultimo) / 1e6);
        ultimo = ahora;
    });
    QEventLoop bucle;
    QObject::connect(panel, &DocumentosCliente::copiaTerminada, &bucle, [&](int n, const QString&) {
        res.copiados = n;
        bucle.quit();
    });
    reloj.start();
    latido.start();
    emit Escritorio::yo().soltados(rutas);
    bucle.exec();
    res.duracionMs = reloj.nsecsElapsed() / 1e6;
    latido.stop();
    res.esperaMaxMs = espera;

    // The reference: the same copy where the window would have done it.
    QTemporaryDir destino;
    reloj.restart();
    copiarArchivos(destino.path(), rutas);
    res.bloqueoMs = reloj.nsecsElapsed() / 1e6;
    Nav::yo().cerrarCliente();
    asentar();
    return res;
}

BENCHMARK(BM_TeclaEnLaBusqueda)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(120)
    ->Repetitions(3)
    ->ReportAggregatesOnly();
BENCHMARK(BM_AbrirFicha)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40)
    ->Repetitions(3)
    ->ReportAggregatesOnly();
BENCHMARK(BM_AbrirFichaNueva)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40)
    ->Repetitions(3)
    ->ReportAggregatesOnly();
BENCHMARK(BM_VolverAlListado)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(3)
    ->ReportAggregatesOnly();
BENCHMARK(BM_DesplazarUnaPagina)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir datos;
    qputenv("APPDATA", QFile::encodeName(datos.path()));
    QApplication app(argc, argv);
    if (mesa().ok) {
        Nav::yo().ir(QStringLiteral("clientes"));
        asentar();
    }
    correrBancos(&argc, argv, [](const Medianas&) {
        // The medians of each measure and of its reference, over the pairs.
        const Alternadas& llano = g_pares["tecla/llano"];
        const Alternadas& teclaPintar = g_pares["tecla/pintar"];
        const double tecla = teclaPintar.medidaMs();
        std::printf("\nMedianas (mismo proceso):\n");
        std::printf(
            "  tecla en la búsqueda, hasta la ventana pintada  %8.2f ms  (%.0f %% de 16 ms; algoritmo llano "
            "%.2f ms, x%.1f; pintar sin cambios %.2f ms, x%.2f)\n",
            tecla, tecla / 16 * 100, llano.referenciaMs(), llano.pares() ? 1 / llano.razon() : 0.0,
            teclaPintar.referenciaMs(), teclaPintar.razon());
        std::printf("      CPU del hilo de la ventana                  %8.2f ms  (pintar sin cambios %.2f "
                    "ms, x%.2f)\n",
                    medianaCpu("tecla"), medianaCpu("pintar"), medianaCpu("tecla") / medianaCpu("pintar"));
        // An opening of a file: its time to the painted window, then its window thread's CPU.
        const auto filaFicha = [&](const char* que, const char* cpu) {
            const Alternadas& p = g_pares[cpu];
            const double ms = p.medidaMs();
            std::printf("  %-47s %8.2f ms  (%.0f %% de 16 ms; x%.2f pintar sin cambios)\n", que, ms,
                        ms / 16 * 100, p.razon());
            std::printf(
                "      CPU del hilo de la ventana                  %8.2f ms  (x%.2f pintar sin cambios)\n",
                medianaCpu(cpu), medianaCpu(cpu) / medianaCpu("pintar"));
        };
        filaFicha("abrir una ficha, hasta la ventana pintada", "ficha");
        filaFicha("abrir la ficha de otro cliente cada vez", "fichaNueva");
        filaFicha("volver de una ficha al listado", "volver");
        std::printf(
            "  desplazar la lista una página                   %8.2f ms  (x%.2f pintar sin cambios)\n",
            g_pares["pagina"].medidaMs(), g_pares["pagina"].razon());
        if (mesa().ok) {
            const Copia c = medirCopia();
            std::printf(
                "  copia de 20 ficheros (500 MB): %d copiados en %.0f ms; espera máxima del bucle %.1f ms "
                "(objetivo <= 50 ms, %.0f %%); la misma copia en el hilo de la ventana %.0f ms (x%.0f)\n",
                c.copiados, c.duracionMs, c.esperaMaxMs, c.esperaMaxMs / 50 * 100, c.bloqueoMs,
                c.esperaMaxMs > 0 ? c.bloqueoMs / c.esperaMaxMs : 0.0);
        }
    });
    QThreadPool::globalInstance()->waitForDone();
    mesa().app.reset();
    Almacen::reiniciar();
    return 0;
}
