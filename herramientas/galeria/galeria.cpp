// galeria CARPETA: draws the common parts of the diary (book, pages, rulings, rings, placeholder,
// header buttons, the record form with every kind of field, the question, the pickers, the
// snack and the renewal reminder) at a wide and a narrow window width, and saves them as PNG
// files into CARPETA. Runs on the offscreen platform unless another one is asked for.
#include "comun/estilo.h"
#include "comun/glifos.h"
#include "comun/pantallas/aviso.h"
#include "comun/pantallas/boton_pagina.h"
#include "comun/pantallas/confirmar.h"
#include "comun/pantallas/elegir_fecha_hora.h"
#include "comun/pantallas/formulario.h"
#include "comun/pantallas/libro.h"
#include "comun/pantallas/pagina.h"
#include "comun/pantallas/recursos.h"
#include "comun/pantallas/renglon.h"
#include "comun/pantallas/vacio.h"
#include "seguros/pantallas/dialogo_renovaciones.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdio>

namespace {

// Set once in main before the first scene; guardar puts it in front of every file name.
QString g_carpeta;

// The dark desk under the book.
class Escritorio : public QWidget {
public:
    // The layout is installed on the widget itself, so callers add their content with
    // layout()->addWidget and it lands inside the desk margins.
    Escritorio() {
        auto* capa = new QVBoxLayout(this);
        capa->setContentsMargins(estilo::margenEscritorioLado, 16, estilo::margenEscritorioLado,
                                 estilo::margenEscritorioAbajo);
    }

protected:
    // The gradient runs from corner to corner of the current size, so the margins left free by the
    // layout show the desk at any window size.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, QColor(estilo::escritorioArriba));
        g.setColorAt(1, QColor(estilo::escritorioAbajo));
        p.fillRect(rect(), g);
    }
};

// The label is returned without a parent; it belongs to whoever receives it until a layout or
// another widget takes it in.
QLabel* texto(const QString& t, bool gris = false) {
    auto* l = new QLabel(t);
    l->setFont(fuentePx(estilo::textoNormal));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, QColor(gris ? estilo::gris : estilo::tinta));
    l->setPalette(pal);
    return l;
}

// One row per appointment, closed by an arrow icon. The entry with an empty hour still gets an
// hour label, with no text, which shows how an appointment without a time looks.
QWidget* cuerpoAgenda() {
    auto* w = new QWidget;
    auto* capa = new QVBoxLayout(w);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    const QList<std::pair<QString, QString>> citas = {
        {"09:00", "Llamar a Marta Ruiz por la póliza del coche"},
        {"10:30", "Visita: comunidad Calle Mayor 12"},
        {"12:00", "Renovación hogar — Pedro Salas"},
        {"", "Enviar presupuesto de salud a la familia Gómez"},
        {"17:15", "Firma del seguro de comercio (Ferretería Lozano)"},
    };
    for (const auto& [hora, que] : citas) {
        auto* extremo = new QLabel;
        extremo->setPixmap(pixmapIcono(glifo::siguiente, QColor(estilo::gris), 18));
        capa->addWidget(new Renglon(
            texto(hora, true), texto(que), [] {}, extremo));
    }
    // Takes up the spare height, so the rows stay together at the top instead of spreading down
    // the page.
    capa->addStretch(1);
    return w;
}

Pagina* paginaAgenda(bool izquierda) {
    const QColor c(estilo::colorAgenda);
    QList<QWidget*> acciones = {
        botonPagina(glifo::anterior, "Día anterior", {}), botonPagina(glifo::hoy, "Hoy", {}, c),
        botonPagina(glifo::siguiente, "Día siguiente", {}), botonPagina(glifo::anadir, "Nueva cita", {}, c)};
    return new Pagina("Viernes, 7 mar 2025", c, cuerpoAgenda(), acciones, izquierda);
}

Pagina* paginaVacia(bool izquierda) {
    return new Pagina("Clientes", QColor(estilo::colorClientes),
                      new Vacio("No hay clientes que coincidan con la búsqueda."),
                      {botonPagina(glifo::anadirPersona, "Nuevo cliente", {}, QColor(estilo::colorClientes))},
                      izquierda);
}

// The format follows from the ".png" ending. A failed save is only reported on stderr and the run
// goes on; each path that was written goes to stdout.
void guardar(const QImage& img, const QString& nombre) {
    const QString ruta = g_carpeta + '/' + nombre + ".png";
    if (!img.save(ruta))
        std::fprintf(stderr, "no se pudo guardar %s\n", qPrintable(ruta));
    else
        std::printf("%s\n", qPrintable(ruta));
}

// The window with a dialog that lies over it, as the user sees them.
QImage componer(QWidget* ventana, QWidget* encima) {
    // grab() renders the window and its child widgets, but not a dialog, which is a window of its
    // own. That is why the dialog is grabbed separately and painted on top.
    QImage img = ventana->grab().toImage();
    if (encima) {
        QPainter p(&img);
        // The difference of the two global origins is the dialog's place inside the picture: with
        // the window at (100, 50) and the dialog at (450, 200), it is drawn at (350, 150).
        p.drawPixmap(encima->mapToGlobal(QPoint(0, 0)) - ventana->mapToGlobal(QPoint(0, 0)), encima->grab());
    }
    return img;
}

// Several passes, because handling one event may post others, such as a layout request after a
// show. It doesn't wait for time to pass.
void asentar() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Runs `abrir` (which opens a modal dialog and waits), captures the dialog and dismisses it.
void capturarModal(QWidget* ventana, const QString& nombre, const std::function<void()>& abrir) {
    // Queued before `abrir` blocks, so it runs inside the dialog's own event loop, when the dialog
    // is already the active modal widget. If no modal dialog is active at that moment, no picture
    // is saved.
    QTimer::singleShot(0, [=] {
        asentar();
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            guardar(componer(ventana, d), nombre);
            // Ends the dialog's event loop so that `abrir` returns; without it the run would stop
            // here waiting for a user.
            d->reject();
        }
    });
    abrir();
}

// The keys in `datos` match the names of the fields above them, and each kind of field gets a
// value that shows something.
OpcionesFormulario ejemplo() {
    OpcionesFormulario o;
    const QStringList ramos = {"Automóvil", "Hogar", "Salud", "Vida"};
    o.campos = {
        {"_s", "DATOS DEL SEGURO", TipoCampo::seccion, {}, false},
        {"numero", "Número de póliza", TipoCampo::texto, {}, true},
        {"ramo", "Ramo", TipoCampo::opciones, ramos, false},
        {"prima", "Prima anual (€)", TipoCampo::numero, {}, false},
        {"vencimiento", "Vencimiento", TipoCampo::fecha, {}, true},
        {"hora", "Hora de la cita", TipoCampo::hora, {}, false},
        {"domiciliada", "Recibo domiciliado", TipoCampo::check, {}, false},
        {"coberturas",
         "Coberturas",
         TipoCampo::multiple,
         {"Lunas", "Robo", "Asistencia", "Todo riesgo"},
         false},
        {"_s2", "ASEGURADOS", TipoCampo::seccion, {}, false},
        {"asegurados", "Asegurados", TipoCampo::personas, {}, false},
        {"notas", "Notas", TipoCampo::multilinea, {}, false},
    };
    json::object d;
    // Left empty on a field marked true in its last value, so that accepting the form in escena
    // brings up the error line.
    d["numero"] = "";
    d["ramo"] = "Salud";
    d["prima"] = "412,50";
    d["vencimiento"] = "2025-03-03";
    d["hora"] = "09:30";
    d["domiciliada"] = true;
    // "Defensa jurídica" is not among the field's four options, so the form is also drawn with a
    // stored value from outside its list.
    d["coberturas"] = json::array{"Robo", "Asistencia", "Defensa jurídica"};
    d["asegurados"] = json::array{json::object{{"nombre", "Lucía"},
                                               {"apellidos", "Pérez Gil"},
                                               {"dni", "12345678Z"},
                                               {"fechaNacimiento", "1984-06-02"},
                                               {"parentesco", "titular"}},
                                  json::object{{"nombre", "Mateo"},
                                               {"apellidos", "Pérez"},
                                               {"fechaNacimiento", "2015-11-20"},
                                               {"parentesco", "hijo"}}};
    d["notas"] = "Pide que le llamemos por la tarde.\nTiene otra póliza con la competencia.";
    o.datos = d;
    o.permitirBorrar = true;
    return o;
}

// The width goes into each file name, so the two runs don't overwrite each other: 1360 gives
// libro_1360.png and 560 gives libro_560.png.
void escena(int ancho, int alto) {
    const QString sufijo = QString::number(ancho);
    auto* ventana = new Escritorio;
    const bool dos = ancho >= estilo::anchoDosPaginas;
    // The layout makes the book a child of the window, so deleting the window at the end also
    // frees the book.
    ventana->layout()->addWidget(new Libro(dos, paginaAgenda(true), paginaVacia(false)));
    ventana->resize(ancho, alto);
    ventana->show();
    asentar();
    guardar(componer(ventana, nullptr), "libro_" + sufijo);

    {
        // Opened with show(), which returns at once, so it can be captured directly without
        // capturarModal's timer. It is deleted before the next dialog opens.
        auto* f = new Formulario(ventana, QColor(estilo::colorSalud), "Nuevo seguro", ejemplo());
        f->show();
        asentar();
        guardar(componer(ventana, f), "formulario_" + sufijo);
        f->aceptar(); // "Número de póliza" is empty: the error line shows
        asentar();
        guardar(componer(ventana, f), "formulario_error_" + sufijo);
        delete f;
    }
    // The lambdas here may capture by reference because capturarModal runs them before it returns.
    capturarModal(ventana, "confirmar_" + sufijo, [&] { confirmar(ventana, "¿Borrar esta entrada?"); });
    capturarModal(ventana, "fecha_" + sufijo,
                  [&] { elegirFecha(ventana, QDate(2025, 3, 7), QColor(estilo::colorAgenda)); });
    capturarModal(ventana, "hora_" + sufijo,
                  [&] { elegirHora(ventana, QTime(9, 30), QColor(estilo::colorAgenda)); });
    {
        QList<LineaRenovacion> lineas = {
            {glifo::coche, "Marta Ruiz Soler", "Automóvil · Mapfre · 1234-KLM", QDate(2025, 3, 8)},
            {glifo::casa, "Pedro Salas", "Hogar · Allianz · H-99812", QDate(2025, 3, 10)},
            {glifo::loto, "Comunidad Calle Mayor 12", "Decesos · Santalucía · 55-1", QDate(2025, 3, 14)},
        };
        auto* d = new DialogoRenovaciones(ventana, 7, lineas);
        d->show();
        asentar();
        guardar(componer(ventana, d), "renovaciones_" + sufijo);
        delete d;
    }
    // No dialog is passed to componer this time: the picture holds just what grab() finds within
    // the window.
    aviso(ventana, "No se ha podido exportar: la carpeta Documentos no existe");
    asentar();
    guardar(componer(ventana, nullptr), "aviso_" + sufijo);
    delete ventana;
}

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform when it is built. A value already in
    // the environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle("Fusion");
    instalarTraducciones();
    // QApplication has already removed the Qt options it knows from argv, so with "-platform xcb
    // salida" argv[1] is "salida". The default is relative to the working directory.
    g_carpeta = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("galeria");
    // mkpath also succeeds when the folder exists, so a second run writes into the same one.
    if (!QDir().mkpath(g_carpeta)) {
        std::fprintf(stderr, "no se puede crear %s\n", qPrintable(g_carpeta));
        return 1;
    }
    escena(1360, 860);
    escena(560, 700);

    // A narrow page with three header buttons: the header takes two lines.
    auto* w = new Escritorio;
    const QList<QWidget*> acciones{botonPagina(glifo::anterior, "Anterior", {}),
                                   botonPagina(glifo::hoy, "Hoy", {}),
                                   botonPagina(glifo::siguiente, "Siguiente", {})};
    w->layout()->addWidget(new Pagina("Renovaciones de marzo de 2025", QColor(estilo::colorRenovaciones),
                                      new Vacio("Nada que renovar este mes."), acciones, true));
    // Adds back both side margins of the desk, so the page itself is 400 wide: with margins of 20,
    // the window would be 440.
    w->resize(400 + 2 * estilo::margenEscritorioLado, 400);
    w->show();
    asentar();
    guardar(componer(w, nullptr), "pagina_estrecha");
    delete w;
    return 0;
}
