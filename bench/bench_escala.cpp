// The whole program on a large agenda (1,000,000 records by default), in the real desk at
// 1360x860: for each action a user takes, the longest time the event loop was held while it ran,
// beside the same figure for a repaint of the unchanged window, taken right before it in the same
// run. Targets: at 1,000,000 records no action holds the loop for more than 100 ms; at 100,000
// (AGENDA_BENCH_REGISTROS=100000) every redraw after a change fits a 16 ms frame. The renewal
// reminder of the opening and a "Quitar" of a 2 GB document are measured too.
//
//   build/bin/bench_escala [--rondas N] [--tecla-inmediata]   (AGENDA_BENCH_REGISTROS=N)
//
// The loop's holds are measured by a 1 ms timer that notes how late each of its turns comes: the
// action is posted to the loop, and the longest gap between two turns of the timer, from the
// moment the action starts until everything it queued (refreshes, paints, a worker's answer) has
// run, is what the user waited for. The clients' tab is first shown, and its search first typed
// in, once the indexes that the desk starts on other threads after its first frame are ready
// (what a user who looks at the window a few seconds first meets), or with --tecla-inmediata
// right after the first frame; beside them, the search index built on the UI thread, as it was
// built at the first search before. The agenda is made once as /tmp/bench_escala_N_7.json
// (`agenda_util generar N --semilla 7`). Not run by ctest: it takes a minute and some gigabytes.
#include "comun/estilo.h"
#include "comun/pantallas/formulario.h"
#include "configuracion/pantallas/panel_sincronizacion.h"
#include "datos/almacen.h"
#include "main/pantallas/agenda_app.h"
#include "main/pantallas/carpeta.h"
#include "main/pantallas/pestanas.h"
#include "marco/nav.h"
#include "seccion_agenda/contenido_dia.h"
#include "seccion_agenda/pantallas/seccion_agenda.h"
#include "seguros/carpetas.h"
#include "seguros/documentos.h"
#include "seguros/indice_busqueda.h"
#include "seguros/indice_polizas.h"
#include "seguros/pantallas/aviso_al_abrir.h"
#include "seguros/pantallas/documentos_cliente.h"
#include "seguros/pantallas/ficha_cliente.h"
#include "seguros/pantallas/listado_clientes.h"
#include "seguros/pantallas/seccion_clientes.h"

#include "formulario_cuarenta.h"
#include "medianas.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<AgendaApp> g_app;

Carpeta* carpeta() {
    return g_app->carpeta();
}

// The longest wait of the event loop from the start of `accion` until it and what it queued are
// done (`hecho`, when given, says when an answer from elsewhere has come), in ms.
double retencion(const std::function<void()>& accion, const std::function<bool()>& hecho = {}) {
    QElapsedTimer reloj;
    reloj.start();
    qint64 ultimo = 0, quieto = -1;
    double maxima = 0;
    bool empezada = false, terminada = false;
    QEventLoop bucle;
    QTimer latido;
    latido.setTimerType(Qt::PreciseTimer);
    latido.setInterval(1);
    QObject::connect(&latido, &QTimer::timeout, [&] {
        const qint64 ahora = reloj.nsecsElapsed();
        if (empezada) maxima = std::max(maxima, double(ahora - ultimo) / 1e6);
        ultimo = ahora;
        // Done, then 40 ms of turns to let queued refreshes and paints run.
        if (!terminada || (hecho && !hecho())) return;
        if (quieto < 0) quieto = ahora;
        if (ahora - quieto > 40'000'000) bucle.quit();
    });
    QTimer::singleShot(0, &bucle, [&] {
        empezada = true;
        ultimo = reloj.nsecsElapsed();
        accion();
        terminada = true;
    });
    latido.start();
    bucle.exec();
    return maxima;
}

double repintar() {
    return retencion([] { carpeta()->repaint(); });
}

// Each action's pairs: the unchanged repaint, then the action.
std::map<std::string, Alternadas> g_pares;
std::vector<std::string> g_orden;
std::map<std::string, double> g_mayor;

void anotar(const std::string& nombre, double referencia, double medida) {
    if (!g_pares.count(nombre)) g_orden.push_back(nombre);
    g_pares[nombre].anotar(referencia, medida);
    g_mayor[nombre] = std::max(g_mayor[nombre], medida);
}

void medirAccion(const std::string& nombre, const std::function<void()>& accion,
                 const std::function<bool()>& hecho = {}) {
    const double ref = repintar();
    anotar(nombre, ref, retencion(accion, hecho));
}

void ir(const char* pestana) {
    retencion([pestana] { Nav::yo().ir(QString::fromLatin1(pestana)); });
    carpeta()->pestanas()->terminarAnimacion();
    retencion([] {});
}

SeccionClientes* clientes() {
    return qobject_cast<SeccionClientes*>(carpeta()->pantalla());
}

void pulsar(QWidget* w, QChar c) {
    const bool borrar = c == QLatin1Char('\b');
    const int k = borrar ? Qt::Key_Backspace : 0;
    const QString t = borrar ? QString() : QString(c);
    QKeyEvent baja(QEvent::KeyPress, k, Qt::NoModifier, t);
    QKeyEvent sube(QEvent::KeyRelease, k, Qt::NoModifier, t);
    QApplication::sendEvent(w, &baja);
    QApplication::sendEvent(w, &sube);
}

// A change of one appointment, as an edit elsewhere makes it.
void cambiarCita(int n) {
    Almacen::yo().guardar(QStringLiteral("cita"),
                          {{"titulo", aJ(QStringLiteral("Visita %1").arg(n))}, {"fecha", "2026-06-01"}},
                          QStringLiteral("cita-escala"));
}

QString clienteConMasSeguros() {
    QHash<QString, int> n;
    for (const RegistroPtr& p : Almacen::yo().lista(QStringLiteral("poliza")))
        ++n[p->s("clienteId")];
    QString mejor;
    int max = -1;
    for (auto it = n.cbegin(); it != n.cend(); ++it)
        if (const RegistroPtr c = Almacen::yo().porId(it.key());
            c && !c->borrado && c->tipo == QLatin1String("cliente") && it.value() > max) {
            max = it.value();
            mejor = it.key();
        }
    return mejor;
}

double msDesde(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int rondas = 5;
    bool teclaInmediata = false;
    for (int k = 1; k < argc; ++k) {
        const QByteArray a(argv[k]);
        if (a == "--rondas" && k + 1 < argc)
            rondas = std::max(1, std::atoi(argv[++k]));
        else if (a == "--tecla-inmediata")
            teclaInmediata = true;
        else {
            std::fprintf(stderr, "uso: bench_escala [--rondas N] [--tecla-inmediata]\n");
            return 2;
        }
    }
    const qint64 registros = qEnvironmentVariableIsSet("AGENDA_BENCH_REGISTROS")
                                 ? qEnvironmentVariableIntValue("AGENDA_BENCH_REGISTROS")
                                 : 1000000;
    // The user's folders, copies included, in a folder of this run.
    QTemporaryDir casa;
    for (const char* v : {"HOME", "USERPROFILE", "APPDATA", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        qputenv(v, QFile::encodeName(casa.path()));
    QDir(casa.path()).mkpath(QStringLiteral("Documents"));
    QApplication app(argc, argv);

    // The same name always holds the same agenda: made once, then copied, as the program's saves
    // replace the file they load.
    const QString generada = QStringLiteral("/tmp/bench_escala_%1_7.json").arg(registros);
    if (!generarAgenda(generada, registros, 7)) return 1;
    const QString fichero = casa.filePath(QStringLiteral("agenda.json"));
    if (!QFile::copy(generada, fichero)) return 1;

    QElapsedTimer t;
    t.start();
    Almacen::yo().cargarDe(fichero);
    const double carga = msDesde(t);
    Almacen::yo().guardarConfig({{"avisoAlAbrir", false}});
    t.restart();
    prepararIndicesDia();
    const double indicesDia = msDesde(t);
    std::printf("%lld registros, %lld clientes, %lld seguros; carga %.0f ms, índices del día %.0f ms\n",
                static_cast<long long>(Almacen::yo().registros().size()),
                static_cast<long long>(Almacen::yo().lista(QStringLiteral("cliente")).size()),
                static_cast<long long>(Almacen::yo().lista(QStringLiteral("poliza")).size()), carga,
                indicesDia);

    g_app = std::make_unique<AgendaApp>();
    g_app->resize(1360, 860);
    t.restart();
    g_app->show();
    // The first frame, then the turn that starts the index's build on the worker.
    retencion([] {});
    const double primerFotograma = msDesde(t);
    std::printf("primer fotograma %.0f ms\n", primerFotograma);
    if (!teclaInmediata) {
        t.restart();
        const auto listo = [](const auto& indice) { return !indice.enPreparacion() || indice.preparado(); };
        retencion([] {}, [&] { return listo(indiceBusqueda()) && listo(indicePolizas()); });
        std::printf("índices de búsqueda y de seguros hechos en otros hilos %.0f ms después\n", msDesde(t));
    }

    // The clients' tab shown for the first time, then the first keystroke in its search.
    medirAccion("pestaña Clientes por primera vez", [] { Nav::yo().ir(QStringLiteral("clientes")); });
    carpeta()->pestanas()->terminarAnimacion();
    if (SeccionClientes* s = clientes(); s && s->listado()) {
        QLineEdit* campo = s->listado()->busqueda();
        campo->setFocus();
        medirAccion("primera tecla en la búsqueda de clientes", [campo] { pulsar(campo, QLatin1Char('g')); });
        retencion([campo] { pulsar(campo, QLatin1Char('\b')); });
    }
    {
        // The same index made on the UI thread, as a first search without the worker does.
        IndiceBusqueda propio;
        const double ref = repintar();
        anotar("índice de búsqueda hecho en el hilo de la ventana", ref,
               retencion([&] { propio.buscar(QStringLiteral("g")); }));
    }

    // Keystrokes in the list's search field: a surname typed and rubbed out.
    for (int r = 0; r < rondas; ++r) {
        SeccionClientes* s = clientes();
        if (!s || !s->listado()) break;
        QLineEdit* campo = s->listado()->busqueda();
        campo->setFocus();
        for (const QChar c : QStringLiteral("garcia\b\b\b\b\b\b"))
            medirAccion("tecla en la búsqueda de clientes", [campo, c] { pulsar(campo, c); });
    }

    // From a client's file back to the list; the first return on its own.
    const QString id = clienteConMasSeguros();
    for (int r = 0; r <= rondas; ++r) {
        retencion([&] { Nav::yo().abrirCliente(id); });
        medirAccion(r == 0 ? "primera vuelta de una ficha al listado" : "vuelta de una ficha al listado",
                    [] { Nav::yo().cerrarCliente(); });
    }

    int n = 0;
    // The first change adds a record (the store and every index grow by one), the next ones
    // replace it.
    for (int r = 0; r <= rondas; ++r)
        medirAccion(r == 0 ? "pestaña Clientes: un registro nuevo"
                           : "pestaña Clientes: redibujo tras un cambio",
                    [&] { cambiarCita(++n); });
    // Every other tab shown for the first time (the optional ones turned on).
    Almacen::yo().guardarConfig(
        {{"pestanasExtra", json::array{"tareas", "llamadas", "aniversarios", "notas", "direcciones"}}});
    for (const char* pestana : {"autos", "hogar", "renovaciones", "tareas", "llamadas", "aniversarios",
                                "notas", "direcciones", "configuracion", "polizas"}) {
        medirAccion(std::string("pestaña ") + pestana + " por primera vez",
                    [pestana] { Nav::yo().ir(QString::fromLatin1(pestana)); });
        carpeta()->pestanas()->terminarAnimacion();
        retencion([] {});
    }
    for (int r = 0; r < rondas; ++r)
        medirAccion("pestaña Pólizas: redibujo tras un cambio", [&] { cambiarCita(++n); });

    ir("agenda");
    if (auto* agenda = qobject_cast<SeccionAgenda*>(carpeta()->pantalla())) {
        retencion([agenda] { agenda->fijarVista(Vista::mes); });
        for (int r = 0; r < rondas; ++r)
            medirAccion("mes a dos páginas: pasar página", [agenda] { agenda->mover(+1); });
        for (int r = 0; r < rondas; ++r)
            medirAccion("mes a dos páginas: redibujo tras un cambio", [&] { cambiarCita(++n); });
    }

    const OpcionesFormulario cuarenta = cuarentaCampos();
    for (int r = 0; r < rondas; ++r) {
        std::unique_ptr<Formulario> f;
        medirAccion("formulario de 40 campos al abrirse", [&] {
            f = std::make_unique<Formulario>(carpeta(), QColor(estilo::colorAutos),
                                             QStringLiteral("Nuevo seguro"), cuarenta);
            f->show();
        });
        f.reset();
    }

    {
        // The renewals' reminder of the opening, as its timer brings it: from the moment it starts
        // until its dialog is painted, then closed.
        Almacen::yo().guardarConfig({{"avisoAlAbrir", true}});
        bool pintado = false;
        medirAccion(
            "aviso de renovaciones al abrir",
            [&] {
                QTimer cierre;
                QObject::connect(&cierre, &QTimer::timeout, [&] {
                    if (QWidget* d = QApplication::activeModalWidget()) {
                        pintado = true;
                        d->close();
                    }
                });
                cierre.start(30);
                Almacen::yo().guardarLocal(QStringLiteral("ultimoAviso"), QString());
                avisoRenovacionesAlAbrir(carpeta());
            },
            [&] { return pintado; });
        Almacen::yo().guardarConfig({{"avisoAlAbrir", false}});
    }

    {
        // "Quitar" of a scan of 2 GB (sparse: it costs no disk) whose name is taken in
        // "Eliminados", from the question answered until the panel has read its folder again.
        const RegistroPtr cliente = Almacen::yo().porId(id);
        const QString ruta = cliente ? asegurarCarpeta(*cliente) : QString();
        QFile grande(ruta + QStringLiteral("/escaneo.pdf"));
        if (!ruta.isEmpty() && QDir(ruta).mkpath(QStringLiteral("Eliminados")) &&
            grande.open(QIODevice::WriteOnly) && grande.resize(qint64(2) << 30)) {
            grande.close();
            QFile ocupado(ruta + QStringLiteral("/Eliminados/escaneo.pdf"));
            if (ocupado.open(QIODevice::WriteOnly)) ocupado.write("otro");
            ocupado.close();
            auto panel = std::make_unique<DocumentosCliente>(cliente);
            panel->resize(600, 500);
            panel->show();
            retencion([] {}, [&] { return !panel->leyendo(); });
            bool quitado = false;
            QObject::connect(panel.get(), &DocumentosCliente::quitado, [&] { quitado = true; });
            QTimer si;
            QObject::connect(&si, &QTimer::timeout, [&] {
                if (QWidget* d = QApplication::activeModalWidget())
                    if (auto* b = d->findChild<QAbstractButton*>(QStringLiteral("si"))) b->click();
            });
            si.start(20);
            const QList<Documento> docs = panel->lista()->documentos();
            const auto escaneo = std::find_if(docs.cbegin(), docs.cend(), [](const Documento& d) {
                return d.nombre == QLatin1String("escaneo.pdf");
            });
            if (escaneo != docs.cend())
                medirAccion(
                    "Quitar un documento de 2 GB con su nombre ya en Eliminados",
                    [&] { panel->quitar(*escaneo); }, [&] { return quitado && !panel->leyendo(); });
            else
                std::printf("Quitar: no se ha visto el documento\n");
        } else {
            std::printf("Quitar: no se ha podido preparar la carpeta del cliente\n");
        }
    }

    {
        PanelSincronizacion panel;
        QElapsedTimer duracion;
        duracion.start();
        medirAccion(
            "Hacer copia de seguridad", [&] { panel.hacerCopia(); },
            [&] { return panel.mensajeCopia().has_value(); });
        std::printf("copia de seguridad: %s (%.0f ms en total)\n",
                    qPrintable(panel.mensajeCopia().value_or(QString()).simplified()), msDesde(duracion));
    }

    std::printf(
        "\nEspera más larga del bucle de eventos (mediana de las rondas; entre corchetes la mayor), junto a "
        "un repintado de la ventana sin cambios en la misma ronda:\n");
    const double objetivo = registros >= 1000000 ? 100 : 16;
    for (const std::string& nombre : g_orden) {
        const Alternadas& p = g_pares[nombre];
        std::printf(
            "  %-46s %8.1f ms [%7.1f]  (%3.0f %% de %.0f ms; repintar sin cambios %.1f ms, x%.1f; %zu "
            "medidas)\n",
            nombre.c_str(), p.medidaMs(), g_mayor[nombre], p.medidaMs() / objetivo * 100, objetivo,
            p.referenciaMs(), p.razon(), p.pares());
    }
    QThreadPool::globalInstance()->waitForDone();
    g_app.reset();
    Almacen::yo().esperarGuardado();
    Almacen::reiniciar();
    return 0;
}
