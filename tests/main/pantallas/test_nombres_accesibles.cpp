// What a screen reader finds in the forms and screens of the program: every control the keyboard
// reaches has a name, a boxed field is named after its label, the dialogs have titles.

#include "comun/pantallas/caja.h"
#include "comun/pantallas/elegir_fecha_hora.h"
#include "comun/pantallas/filas_formulario.h"
#include "comun/pantallas/formulario.h"
#include "comun/pantallas/lista_pintada.h"
#include "comun/pantallas/modal.h"
#include "comun/traducciones.h"
#include "configuracion/opciones_generales.h"
#include "datos/almacen.h"
#include "entorno_prueba.h"
#include "main/pantallas/carpeta.h"
#include "main/pantallas/pestanas.h"
#include "marco/catalogo_pestanas.h"
#include "marco/nav.h"
#include "marco/pantallas/pantalla_pestana.h"
#include "mesa_prueba.h"
#include "seguros/pantallas/dialogo_renovaciones.h"
#include "seguros/pantallas/ficha_cliente.h"
#include "seguros/pantallas/seccion_clientes.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace {

// What a screen reader says a widget is called.
QString nombreLeido(QWidget* w) {
    // The interface belongs to Qt's accessibility cache, so it is not deleted here. A widget with
    // no interface gives an empty string, the same as one whose name is blank, and `faltas`
    // reports both alike.
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
    return i ? i->text(QAccessible::Name).trimmed() : QString();
}

// Builds the text that locates a faulty widget in a failure message: its class, then the object
// names from the outermost named ancestor down to itself. A QLineEdit "nombre" inside "datos"
// reads "QLineEdit [datos/nombre]".
QString describir(QWidget* w) {
    QStringList camino;
    // The climb stops at the window, whose own name stays out of the path. Unnamed ancestors are
    // skipped, so two names side by side need not be direct parent and child.
    for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget())
        if (!p->objectName().isEmpty()) camino.prepend(p->objectName());
    return QStringLiteral("%1 [%2]").arg(QString::fromLatin1(w->metaObject()->className()),
                                         camino.join(QLatin1Char('/')));
}

// The controls of `raiz` that Tab reaches with nothing read out for them, and the boxed ones
// named otherwise than their box's label. The painted lists and the letter indexes are read
// through interfaces of their own, and tested with them. A drop-down is read out on Linux as
// its value, with its name beside it: the name set is what counts.
QStringList faltas(QWidget* raiz) {
    // One line per fault; an empty list means that `raiz` passes.
    QStringList res;
    for (QWidget* w : raiz->findChildren<QWidget*>()) {
        // TabFocus is one bit of the policy, so StrongFocus and WheelFocus pass this test too.
        // `isVisibleTo` asks whether the widget would show if `raiz` did, which leaves out the
        // pages hidden behind the current one.
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !w->isVisibleTo(raiz)) continue;
        bool enLista = false;
        // The walk starts at the widget itself, so a list is skipped as well as what it contains.
        // Two of the classes are matched by name, which needs no header of theirs but would
        // quietly stop matching if they were renamed.
        for (QWidget* p = w; p && p != raiz && !enLista; p = p->parentWidget())
            enLista = qobject_cast<ListaPintada*>(p) || p->inherits("Letras") || p->inherits("Abecedario");
        if (enLista) continue;
        // The name set on the widget wins; what the interface reads out is only the fallback, for
        // example the text of a button.
        const QString nombre = w->accessibleName().isEmpty() ? nombreLeido(w) : w->accessibleName();
        // Without a name there is nothing to compare with a label, so the widget is reported once
        // and the box check is skipped.
        if (nombre.isEmpty()) {
            res << describir(w);
            continue;
        }
        // The widget may be the box itself; otherwise its nearest boxed ancestor below `raiz`
        // counts.
        Caja* caja = qobject_cast<Caja*>(w);
        for (QWidget* p = w->parentWidget(); !caja && p && p != raiz; p = p->parentWidget())
            caja = qobject_cast<Caja*>(p);
        // Buttons inside a box are exempt from matching its label, since they are named for what
        // they do. They still need a name, as checked above.
        if (caja && !qobject_cast<QAbstractButton*>(w) && nombre != caja->etiqueta())
            res << describir(w) + QStringLiteral(" se lee «%1» en «%2»").arg(nombre, caja->etiqueta());
    }
    return res;
}

} // namespace

// Each test row runs against a fresh environment and agenda filled by `init`. A test opens the
// main screen with `mesa`, moves with `Nav`, and expects the list from `faltas` to be empty; forms
// and dialogs are examined from a handler registered before they open.
class TestNombresAccesibles : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;
    // Empty until a test calls `mesa`, so data or settings that the screen should start with are
    // saved before that call.
    std::unique_ptr<Carpeta> m_carpeta;
    // Id of the client saved in `init`; it links the policy to the client and opens the client's
    // file.
    QString m_cliente;

    Carpeta& mesa(int ancho = 1400, int alto = 900) {
        m_carpeta = mostrarMesa(ancho, alto);
        asentar();
        return *m_carpeta;
    }
    void asentar() { asentarMesa(m_carpeta.get()); }
    // Opens the next form, notes what it lacks and its title, and closes it.
    void revisarFormulario(QStringList* vistas, QStringList* sinTitulo) {
        // Must be called before the click that opens the form. The lists are captured by pointer
        // and filled later, so they have to outlive the handler.
        alAbrirse<Formulario>([vistas, sinTitulo](Formulario* f) {
            // Lets pending events run first, so that the form is examined once they have been
            // handled.
            QTest::qWait(0);
            for (const QString& s : faltas(f))
                *vistas << f->titulo() + QStringLiteral(": ") + s;
            if (f->windowTitle().isEmpty()) *sinTitulo << f->objectName();
            // Rejecting ends the form without accepting its data, and control returns to whoever
            // opened it.
            f->done(QDialog::Rejected);
        });
    }

private slots:
    void initTestCase() { instalarTraducciones(); }
    // Runs before each data row, not just each test function. The environment has to exist before
    // the store is loaded.
    void init() {
        m_entorno = std::make_unique<EntornoPrueba>();
        Almacen& a = Almacen::yo();
        a.cargar();
        m_cliente = a.guardar("cliente", {{"nombre", "Ana"},
                                          {"apellidos", "Gil"},
                                          {"tipoCliente", "Particular"},
                                          {"direccion", "Calle Mayor 1"}})
                        ->id;
        a.guardar("poliza", {{"clienteId", aJ(m_cliente)},
                             {"ramo", "Hogar"},
                             {"compania", "Mapfre"},
                             {"prima", "150000"},
                             {"vencimiento", "2020-03-09"}});
        // Every optional tab, so that every screen is reached.
        json::array extra;
        // Only the first member of each pair, the id, goes into the setting.
        for (const auto& p : pestanasOpcionales())
            extra.emplace_back(aJ(p.first));
        a.guardarConfig({{"pestanasExtra", extra}});
    }
    // The reverse of the order of creation: the screen goes while the environment it was built in
    // still exists.
    void cleanup() {
        m_carpeta.reset();
        m_entorno.reset();
    }

    // The forms of the program, opened as a user opens them (Ctrl+N on each tab that makes
    // records, "Nuevo seguro" in a client's file, "Añadir" in the settings).
    void formularios_data() {
        // An empty `boton` means the tab's own "new" command. For "ficha" it is the action looked
        // up in the client's file; for "configuracion" it is the object name of a button.
        QTest::addColumn<QString>("pestana");
        QTest::addColumn<QString>("boton");
        QTest::newRow("cliente") << "clientes"
                                 << "";
        QTest::newRow("cita") << "agenda"
                              << "";
        QTest::newRow("tarea") << "tareas"
                               << "";
        QTest::newRow("llamada") << "llamadas"
                                 << "";
        QTest::newRow("aniversario") << "aniversarios"
                                     << "";
        QTest::newRow("dirección") << "direcciones"
                                   << "";
        QTest::newRow("seguro") << "ficha"
                                << "Nuevo seguro";
        QTest::newRow("datos del cliente") << "ficha"
                                           << "Modificar los datos";
        QTest::newRow("compañía") << "configuracion"
                                  << "anadirCompania";
    }
    void formularios() {
        QFETCH(QString, pestana);
        QFETCH(QString, boton);
        Carpeta& c = mesa();
        if (pestana == QLatin1String("ficha"))
            Nav::yo().abrirCliente(m_cliente);
        else
            Nav::yo().ir(pestana);
        asentar();
        QStringList vistas, sinTitulo;
        // Without this flag a form that never opened would leave both lists empty and the test
        // would pass having checked nothing.
        bool abierto = false;
        alAbrirse<Formulario>([&](Formulario* f) {
            abierto = true;
            QTest::qWait(0);
            for (const QString& s : faltas(f))
                vistas << s;
            if (f->windowTitle().isEmpty()) sinTitulo << f->titulo();
            // The form of an insured person, from inside the policy form.
            if (auto* anadir = f->findChild<QPushButton*>(QStringLiteral("anadirAsegurado"))) {
                // Registered before the click, because the inner form is examined and closed while
                // the outer one is still open. Its faults join the same lists, prefixed with its
                // title.
                revisarFormulario(&vistas, &sinTitulo);
                anadir->click();
            }
            f->done(QDialog::Rejected);
        });
        if (boton.isEmpty()) {
            QVERIFY(c.pantalla()->nuevo());
        } else if (pestana == QLatin1String("ficha")) {
            auto* ficha = c.findChild<FichaCliente*>();
            QVERIFY(ficha);
            QToolButton* b = ficha->accion(boton);
            QVERIFY2(b, qPrintable(boton));
            b->click();
        } else {
            // The name may belong to either button class, and neither derives from the other, so
            // both are tried.
            auto* b = c.findChild<QPushButton*>(boton);
            QToolButton* t = b ? nullptr : c.findChild<QToolButton*>(boton);
            QVERIFY2(b || t, qPrintable(boton));
            b ? b->click() : t->click();
        }
        QVERIFY(abierto);
        QVERIFY2(vistas.isEmpty(), qPrintable(vistas.join(QLatin1Char('\n'))));
        QVERIFY2(sinTitulo.isEmpty(), qPrintable(sinTitulo.join(QLatin1Char('\n'))));
    }

    // The screens themselves: the search fields, the settings' fields and buttons, the headers.
    void pantallas_data() {
        // The rows come from the catalogue, so a tab added there is covered without touching this
        // test. The client's file is not a tab and gets its own row.
        QTest::addColumn<QString>("pestana");
        for (const Pestana& p : todasLasPestanas())
            QTest::newRow(qPrintable(p.id)) << p.id;
        QTest::newRow("ficha") << "ficha";
    }
    void pantallas() {
        QFETCH(QString, pestana);
        Carpeta& c = mesa();
        if (pestana == QLatin1String("ficha"))
            Nav::yo().abrirCliente(m_cliente);
        else
            Nav::yo().ir(pestana);
        asentar();
        // Confirms that the navigation arrived; otherwise another screen would be checked under
        // this row's name. The client's file is shown within the "clientes" screen, hence the
        // different id.
        QCOMPARE(c.idPantalla(), pestana == QLatin1String("ficha") ? QStringLiteral("clientes") : pestana);
        const QStringList f = faltas(&c);
        QVERIFY2(f.isEmpty(), qPrintable(f.join(QLatin1Char('\n'))));
    }

    void busquedasConNombre_data() {
        QTest::addColumn<QString>("pestana");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("nombre");
        QTest::newRow("barra") << "agenda"
                               << "busquedaGlobal"
                               << "Buscar cliente";
        QTest::newRow("clientes") << "clientes"
                                  << "busquedaClientes"
                                  << "Buscar cliente";
        QTest::newRow("seguros") << "polizas"
                                 << "buscarPolizas"
                                 << "Buscar seguro";
        QTest::newRow("direcciones") << "direcciones"
                                     << "buscarDireccion"
                                     << "Buscar contacto";
    }
    void busquedasConNombre() {
        QFETCH(QString, pestana);
        QFETCH(QString, campo);
        QFETCH(QString, nombre);
        Carpeta& c = mesa();
        Nav::yo().ir(pestana);
        asentar();
        auto* l = c.findChild<QLineEdit*>(campo);
        QVERIFY(l);
        // Compares what the accessibility interface answers, not the property set on the widget,
        // so it covers the whole way to the reader.
        QCOMPARE(nombreLeido(l), nombre);
    }

    // The buttons of a company's row say which company they act on.
    void botonesDeFilaNombranSuObjeto() {
        // Saved before `mesa`, so that the settings screen is built with the company already in
        // it. The web address matters: two of the four expected names concern it.
        Almacen::yo().guardarConfig(
            {{"companias", json::array{json::object{{"nombre", "Mapfre"}, {"web", "https://mapfre.es"}}}}});
        Carpeta& c = mesa();
        Nav::yo().ir("configuracion");
        asentar();
        QStringList nombres;
        for (QToolButton* b : c.findChildren<QToolButton*>())
            if (b->accessibleName().contains(QStringLiteral("Mapfre"))) nombres << b->accessibleName();
        // Sorting makes the comparison independent of the order of the widget tree. The whole list
        // is compared, so an extra or repeated button naming the company fails as much as a
        // missing one.
        nombres.sort();
        QCOMPARE(nombres, (QStringList{"Abrir la web de Mapfre", "Eliminar la compañía Mapfre",
                                       "Modificar la compañía Mapfre", "Quitar la web de Mapfre"}));
    }

    // Dialogs are announced by their title.
    void dialogosConTitulo() {
        auto ventana = ventanaDePrueba();
        QString fecha, hora;
        // The handler is set first because `elegirFecha` returns only after the dialog closes; the
        // title is copied out while the dialog still exists.
        alAbrirse<QDialog>([&](QDialog* d) {
            fecha = d->windowTitle();
            QVERIFY2(faltas(d).isEmpty(), qPrintable(faltas(d).join(QLatin1Char('\n'))));
            d->reject();
        });
        elegirFecha(ventana.get(), QDate(2025, 3, 7), Qt::blue);
        alAbrirse<QDialog>([&](QDialog* d) {
            hora = d->windowTitle();
            QVERIFY2(faltas(d).isEmpty(), qPrintable(faltas(d).join(QLatin1Char('\n'))));
            d->reject();
        });
        elegirHora(ventana.get(), QTime(9, 0), Qt::blue);
        QCOMPARE(fecha, QStringLiteral("Elegir fecha"));
        QCOMPARE(hora, QStringLiteral("Elegir hora"));
        // This one is built but never shown, so its title must be set by the constructor. The
        // empty list is the 0 in the expected title.
        DialogoRenovaciones aviso(ventana.get(), 7, {});
        QCOMPARE(aviso.windowTitle(), DialogoRenovaciones::tituloPara(7, 0));
    }
};

// Supplies `main` with a QApplication, which the widgets need.
QTEST_MAIN(TestNombresAccesibles)
#include "test_nombres_accesibles.moc"
