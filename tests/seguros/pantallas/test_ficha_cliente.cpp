/*
 * Drives a client's file through its real screens with Qt Test and checks what it shows, what its
 * buttons open and what ends up stored. A test puts records into the store, calls `abrir()` to
 * open the client in a window, then clicks, types or changes the data and reads the result from
 * the page, the policy column or the store. The environment, the window and the client are shared
 * by the helpers and made anew for each run, so anything the file must show at opening has to be
 * saved before `abrir()`. Code that reacts to a dialog is registered before the click or key that
 * opens it, and `asentar()` lets the window catch up before it is read again.
 */
#include "clientes_prueba.h"
#include "comun/estilo.h"
#include "comun/grupos_ramo.h"
#include "comun/pantallas/aviso.h"
#include "comun/pantallas/filas_formulario.h"
#include "comun/pantallas/formulario.h"
#include "comun/pantallas/pagina.h"
#include "comun/pantallas/recursos.h"
#include "comun/pantallas/renglon.h"
#include "comun/pantallas/vacio.h"
#include "entorno_prueba.h"
#include "marco/nav.h"
#include "seguros/pantallas/documentos_cliente.h"
#include "seguros/pantallas/ficha_cliente.h"
#include "seguros/pantallas/seccion_clientes.h"
#include "seguros/pantallas/seguros_cliente.h"

#include <QClipboard>
#include <QHelpEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QToolTip>

// Today is Friday 7 March 2025; warnings 30 days ahead.
namespace {

// A card's text as "text[colour]" pieces, one paragraph per line.
QString descripcion(const Tarjeta* t) {
    // Putting the colour straight after its text lets a test pin both with one substring:
    // "(anual)[" followed by the grey's name matches only if the renewal line itself is grey, not
    // merely some other piece of the card.
    QStringList lineas;
    for (const auto& parrafo : t->texto()->parrafos()) {
        QString l;
        for (const TextoTarjeta::Trozo& x : parrafo)
            l += x.texto + QLatin1Char('[') + x.color.name() + QLatin1Char(']');
        lineas << l;
    }
    return lineas.join(QLatin1Char('\n'));
}

// A missing key gives an empty string instead of failing, so a comparison with the expected text
// reports the absence as an ordinary mismatch.
QString texto(const json::object& o, const char* clave) {
    const json::value* v = o.if_contains(clave);
    return v ? textoDe(*v) : QString();
}

// A yearly policy of that branch, due on 17 March (ten days after the tests' day).
RegistroPtr polizaQueRenueva(const QString& clienteId, const char* ramo) {
    // The stored due date is a year behind the tests' day on purpose: with yearly renewal the card
    // has to work out the next one, 17/03/2025. That is 10 days away, inside the 30 days of
    // warning, so the card starts out orange and a test can watch it change.
    return nuevaPoliza(clienteId, {{"ramo", ramo},
                                   {"compania", "Mapfre"},
                                   {"estado", "Vigente"},
                                   {"prima", "450,50"},
                                   {"formaPago", "Anual"},
                                   {"vencimiento", "2024-03-17"},
                                   {"renovacion", "Anual"}});
}

} // namespace

// Each private slot is a test run by Qt Test; one with a `_data` partner runs once per row of that
// table, with `init()` and `cleanup()` around each row, so no row sees the records or the clock
// left by another.
class TestFichaCliente : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;
    // Declared after the environment, so that it is also destroyed before it if the object goes
    // away without `cleanup()`.
    std::unique_ptr<MesaClientes> m_mesa;
    // The client that `abrir()` opens. A test that needs another one, or other data, assigns it
    // here before opening.
    RegistroPtr m_cliente;

    // Looked up again at each call, since navigating can replace or close the file. The result is
    // null when the screen shown is not the clients' section or when that section has no file
    // open, which is how `textosAlReabrir` checks that closing worked. Don't keep the pointer
    // across a change of client.
    FichaCliente* ficha() const {
        auto* s = qobject_cast<SeccionClientes*>(m_mesa->carpeta->pantalla());
        return s ? s->ficha() : nullptr;
    }
    // Navigation goes first, so the window is built with the client already chosen. The default
    // size gives two facing pages; 560 by 700 gives a single one. It has to return void, because
    // `QVERIFY` leaves the function with a plain return.
    void abrir(int ancho = 1300, int alto = 820) {
        Nav::yo().abrirCliente(m_cliente->id);
        m_mesa = std::make_unique<MesaClientes>(ancho, alto);
        QVERIFY(ficha());
    }

    // One of the changes named by the tables below, around the client's policy `p`; "" is none.
    void cambiar(const QString& cambio, const RegistroPtr& p) {
        // Only the store, the settings or the clock are touched here, not the file. The caller
        // then decides how the change gets to the screen: by `refrescar()` in one test, by closing
        // and opening again in the other.
        Almacen& a = Almacen::yo();
        if (cambio == QLatin1String("otroCliente")) {
            nuevoCliente("Luis", "Mora");
        } else if (cambio == QLatin1String("local")) {
            a.guardarLocal(QStringLiteral("ultimoAviso"), QStringLiteral("2025-03-07"));
        } else if (cambio == QLatin1String("poliza")) {
            // Works on a copy of the data and saves it under the policy's own id, so the other
            // fields stay as they were and only the premium changes, from 450,50 to 99.
            json::object d = p->datos;
            d["prima"] = "99";
            a.guardar(QStringLiteral("poliza"), d, p->id);
        } else if (cambio == QLatin1String("otraPoliza")) {
            nuevaPoliza(m_cliente->id, {{"ramo", "Hogar"}, {"estado", "Anulada"}});
        } else if (cambio == QLatin1String("cita")) {
            a.guardar(QStringLiteral("cita"), {{"clienteId", aJ(m_cliente->id)}, {"fecha", "2025-03-10"}});
        } else if (cambio == QLatin1String("ajustes")) {
            // With 5 days of warning, a renewal 10 days away is no longer near, so its line must
            // go from orange to grey.
            a.guardarConfig({{"diasAviso", 5}});
        } else if (cambio == QLatin1String("grupo")) {
            // Moves the branch to another group: the card's words stay the same, but its border
            // must take the colour of the new group.
            a.guardarConfig({{"ramosGrupo", json::object{{"Hogar", "comercio"}}}});
        } else if (cambio == QLatin1String("dia")) {
            // Eleven days in milliseconds takes the clock from 7 to 18 March 2025, one day past
            // the renewal on the 17th, so the next one becomes 17/03/2026. Ten days would only
            // reach the due date itself.
            m_entorno->reloj().avanzar(11LL * 24 * 3600 * 1000);
        } else {
            // A name with no branch fails and is printed; otherwise a misspelt row would run as if
            // nothing had changed.
            QVERIFY2(cambio.isEmpty(), qPrintable(cambio));
        }
    }

private slots:
    void initTestCase() { instalarTraducciones(); }
    void init() {
        // The environment comes first because the client is saved into its store. The identity
        // number and the mobile are the only data lines this client has, which `copiarUnDato`
        // counts on when it expects exactly two.
        m_entorno = std::make_unique<EntornoPrueba>();
        m_cliente = nuevoCliente("Ana", "Gil", {{"dni", "12345678Z"}, {"movil", "600111222"}});
    }
    void cleanup() {
        // The window goes before the environment it was opened on, the reverse of the order in
        // which they were made.
        m_mesa.reset();
        m_entorno.reset();
    }

    // The data lines keep to the ruling: each one a whole number of ruled lines high, a long
    // address included, so every line below it stays on the ruling too.
    void datosSobreElRayado_data() {
        QTest::addColumn<int>("ancho");
        QTest::newRow("dos páginas") << 1400;
        QTest::newRow("1100") << 1100;
        QTest::newRow("una página") << 700;
    }
    void datosSobreElRayado() {
        QFETCH(int, ancho);
        // Starts from the client's present data, so the identity number and the mobile stay and
        // the new fields add further lines, one of them with an address long enough to need
        // wrapping.
        json::object d = m_cliente->datos;
        d["direccion"] = "Avenida de la Constitución de 1812, 83, portal B, escalera izquierda, 4º D";
        d["cp"] = "27394";
        d["poblacion"] = "Móstoles";
        d["provincia"] = "Madrid";
        d["fechaNacimiento"] = "1989-04-19";
        d["iban"] = "ES1294159299197229207128";
        m_cliente = Almacen::yo().guardar("cliente", d, m_cliente->id);
        abrir(ancho, 860);
        // Lets pending layout work run, so that the positions and heights read below are the final
        // ones.
        QCoreApplication::processEvents();
        const QList<Renglon*> filas = ficha()->datos()->renglones();
        // Guards the loop below, which would pass without checking anything if the list were
        // empty.
        QVERIFY(filas.size() >= 5);
        const int r = estilo::renglon;
        // Positions are measured from the first line, not from the top of the page. With a ruling
        // of r, a line at origin + 3r and 2r high passes, while one pixel more in either its
        // position or its height leaves a remainder and fails.
        const int origen = filas.first()->y();
        for (Renglon* f : filas) {
            QVERIFY2(f->height() % r == 0 && (f->y() - origen) % r == 0,
                     qPrintable(QStringLiteral("%1: y %2, alto %3")
                                    .arg(f->objectName())
                                    .arg(f->y() - origen)
                                    .arg(f->height())));
        }
    }

    void dosPaginas() {
        abrir();
        FichaCliente* f = ficha();
        QCOMPARE(f->paginaDatos()->titulo(), QStringLiteral("Gil, Ana"));
        QCOMPARE(f->paginaSeguros()->titulo(), QStringLiteral("Seguros"));
        QStringList izquierda, derecha;
        for (QWidget* w : f->paginaDatos()->acciones())
            izquierda << w->accessibleName();
        for (QWidget* w : f->paginaSeguros()->acciones())
            derecha << w->accessibleName();
        // The order counts as well as the names, since the lists are compared item by item. They
        // hold accessible names, so this also covers what a screen reader would announce.
        QCOMPARE(izquierda, (QStringList{"Volver al listado", "Imprimir o guardar en PDF", "Eliminar el cliente",
                                         "Modificar los datos"}));
        QCOMPARE(derecha, (QStringList{"Nueva cita con este cliente", "Nuevo seguro"}));
        QVERIFY(f->documentos()->isVisible());
        QCOMPARE(f->seguros()->sinSeguros(),
                 QStringLiteral("Este cliente todavía no tiene seguros. Pulsa + para añadir uno."));
        // With no policies there is nothing to add up, so the total is an empty text and not a
        // zero.
        QVERIFY(f->seguros()->total().isEmpty());
    }

    void unaPagina() {
        abrir(560, 700);
        FichaCliente* f = ficha();
        QVERIFY(!f->ancho());
        // On a single page there is no second page object at all: `paginaSeguros()` is null, so
        // code that uses it has to ask `ancho()` or check the pointer first.
        QVERIFY(!f->paginaSeguros());
        QStringList acciones;
        for (QWidget* w : f->paginaDatos()->acciones())
            acciones << w->accessibleName();
        // The one page gathers the actions of both, with shorter names and without the new
        // appointment, which `accion()` then reports as null.
        QCOMPARE(acciones,
                 (QStringList{"Volver", "Imprimir o guardar en PDF", "Nuevo seguro", "Modificar", "Eliminar"}));
        QVERIFY(!f->accion(QStringLiteral("Nueva cita con este cliente")));
        QCOMPARE(f->seguros()->height(), 400);
        // Data, policies and documents one under the other.
        const auto y = [f](QWidget* w) { return w->mapTo(f, QPoint(0, 0)).y(); };
        QVERIFY(y(f->datos()) < y(f->seguros()));
        QVERIFY(y(f->seguros()) < y(f->documentos()));
    }

    void tarjetasYTotal() {
        // Saved first but expected last, so the test can't pass by keeping the order of creation:
        // the cancelled policy must come after the two live ones, although its next renewal is not
        // the only thing that differs.
        const RegistroPtr anulada = nuevaPoliza(m_cliente->id, {{"ramo", "Hogar"},
                                                                {"compania", "AXA"},
                                                                {"estado", "Anulada"},
                                                                {"prima", "300"},
                                                                {"vencimiento", "2024-05-01"},
                                                                {"renovacion", "Anual"}});
        const RegistroPtr autom = nuevaPoliza(m_cliente->id, {{"ramo", "Automóvil"},
                                                              {"compania", "Mapfre"},
                                                              {"estado", "Vigente"},
                                                              {"prima", "450,50"},
                                                              {"formaPago", "Anual"},
                                                              {"vencimiento", "2024-03-17"},
                                                              {"renovacion", "Anual"},
                                                              {"matricula", "1234ABC"}});
        // From 7 March to 21 April 2025 there are 45 days, beyond the 30 of warning, so this
        // card's renewal line stays grey.
        const RegistroPtr vida = nuevaPoliza(m_cliente->id, {{"ramo", "Vida"},
                                                             {"compania", "Ocaso"},
                                                             {"estado", "En trámite"},
                                                             {"prima", "100"},
                                                             {"vencimiento", "2024-04-21"},
                                                             {"renovacion", "Anual"}});
        abrir();
        const auto t = ficha()->seguros()->tarjetas();
        QCOMPARE(t.size(), 3);
        QVERIFY(ficha()->seguros()->sinSeguros().isEmpty());
        QCOMPARE(t[0]->poliza()->id, autom->id);
        QCOMPARE(t[1]->poliza()->id, vida->id);
        QCOMPARE(t[2]->poliza()->id, anulada->id);
        QVERIFY(t[2]->anulada());
        QVERIFY(!t[0]->anulada());
        QCOMPARE(t[0]->colorBorde(), QColor(grupoPorId(QStringLiteral("autos")).color));
        // A cancelled policy gives up its group's colour on the border, even though its branch
        // still belongs to that group.
        QVERIFY(t[2]->colorBorde() != QColor(grupoPorId(QStringLiteral("hogar")).color));
        // The cancelled card's title struck through, its state in red after it.
        QVERIFY(t[2]->texto()->parrafos()[0][0].fuente.strikeOut());
        QVERIFY(!t[0]->texto()->parrafos()[0][0].fuente.strikeOut());
        QVERIFY(t[2]->texto()->texto(0).endsWith(QStringLiteral("ANULADA")));
        QCOMPARE(t[2]->texto()->parrafos()[0].last().color, QColor(0xC0392B));
        QVERIFY(t[1]->texto()->texto(0).endsWith(QStringLiteral("EN TRÁMITE")));
        // Due in 10 days: orange and bold; in 45: grey.
        const auto renovacion = [&t](int k) { return t[k]->texto()->parrafos().last().first(); };
        QCOMPARE(renovacion(0).color, QColor(estilo::naranjaRenovaciones));
        QCOMPARE(renovacion(0).fuente.weight(), QFont::Bold);
        QCOMPARE(renovacion(0).texto, QStringLiteral("Renueva el 17/03/2025   ·   450,50 € (anual)"));
        QCOMPARE(renovacion(1).color, QColor(estilo::gris));
        // 450,50 + 100 = 550,50: the policy still being processed counts towards the total, and
        // the 300 of the cancelled one does not.
        QCOMPARE(ficha()->seguros()->total(), QStringLiteral("Total primas en vigor: 550,50 €"));
        QCOMPARE(t[0]->acciones(),
                 (QStringList{"Abrir la web de Mapfre", "Modificar el seguro", "Eliminar el seguro"}));
        // Painted in order down the column, none over another.
        for (int k = 0; k + 1 < t.size(); ++k)
            QVERIFY(ficha()->seguros()->rectTexto(k).bottom() <
                    ficha()->seguros()->rectAccion(k + 1, QStringLiteral("Modificar el seguro")).top());
    }

    // A refresh makes the cards again only when what they show may have changed.
    void tarjetasAlRefrescar_data() {
        QTest::addColumn<QString>("cambio");
        QTest::addColumn<bool>("rehechas");
        QTest::addColumn<QString>("debeDecir");
        // `rehechas` says whether the card object must be a different one after the refresh, and
        // `debeDecir` what it must show either way, so a card that is kept has to be still right
        // and a card made again has to show the new data.
        QTest::newRow("otro cliente") << "otroCliente" << false << "Renueva el 17/03/2025";
        QTest::newRow("un valor local") << "local" << false << "#e07b1f";
        QTest::newRow("su seguro") << "poliza" << true << "99,00 €";
        QTest::newRow("otro seguro suyo") << "otraPoliza" << true << "Renueva el 17/03/2025";
        // Here the card must be made again although its own words stay the same; the test also
        // checks that the appointment's line has appeared.
        QTest::newRow("una cita suya") << "cita" << true << "Renueva el 17/03/2025";
        QTest::newRow("los ajustes") << "ajustes" << true << "(anual)[" + QColor(estilo::gris).name() + "]";
        QTest::newRow("otro día") << "dia" << true << "Renueva el 17/03/2026";
    }
    void tarjetasAlRefrescar() {
        QFETCH(QString, cambio);
        QFETCH(bool, rehechas);
        QFETCH(QString, debeDecir);
        const RegistroPtr p = polizaQueRenueva(m_cliente->id, "Automóvil");
        abrir();
        // Held, so that a card made again cannot take the old one's address.
        const std::shared_ptr<const Tarjeta> antes = ficha()->seguros()->tarjetas().value(0);
        QVERIFY(antes);
        QVERIFY(descripcion(antes.get()).contains(QStringLiteral("#e07b1f"))); // due in 10 days
        cambiar(cambio, p);
        ficha()->refrescar();
        m_mesa->asentar();
        const auto t = ficha()->seguros()->tarjetas();
        QVERIFY(!t.isEmpty());
        // Compares pointers, not contents: a card made again with identical text still counts as a
        // new one.
        QCOMPARE(t[0] != antes, rehechas);
        QVERIFY2(descripcion(t[0].get()).contains(debeDecir), qPrintable(descripcion(t[0].get())));
        if (cambio == QLatin1String("ajustes"))
            QVERIFY(!descripcion(t[0].get()).contains(QStringLiteral("#e07b1f")));
        if (cambio == QLatin1String("cita")) QCOMPARE(ficha()->seguros()->lineasCitas().size(), 1);
    }

    // A file opened again finds its cards' texts made; a change of what a card shows makes them anew.
    void textosAlReabrir_data() {
        QTest::addColumn<QString>("cambio");
        QTest::addColumn<bool>("mismo");
        QTest::addColumn<QString>("debeDecir");
        // `mismo` is about the text object behind the card, not the card. Reopening with no change
        // must give a new card that shares the text already made.
        QTest::newRow("nada") << "" << true << "Renueva el 17/03/2025";
        QTest::newRow("su seguro") << "poliza" << false << "99,00 €";
        QTest::newRow("otro día") << "dia" << false << "Renueva el 17/03/2026";
        QTest::newRow("los avisos") << "ajustes" << false << "(anual)[" + QColor(estilo::gris).name() + "]";
        // The text must be made anew although its words don't change, because what changes is the
        // group; the border is checked apart from it.
        QTest::newRow("su ramo a otro grupo") << "grupo" << false << "Renueva el 17/03/2025";
    }
    void textosAlReabrir() {
        QFETCH(QString, cambio);
        QFETCH(bool, mismo);
        QFETCH(QString, debeDecir);
        const RegistroPtr p = polizaQueRenueva(m_cliente->id, "Hogar");
        abrir();
        // Holding the old card beyond the closing of the file also keeps its text in memory, so
        // the pointer comparison below can't be fooled by a new text placed at the same address.
        const std::shared_ptr<const Tarjeta> antes = ficha()->seguros()->tarjetas().value(0);
        QVERIFY(antes);
        QCOMPARE(antes->colorBorde(), QColor(grupoPorId(QStringLiteral("hogar")).color));
        Nav::yo().cerrarCliente();
        m_mesa->asentar();
        QVERIFY(!ficha());
        cambiar(cambio, p);
        Nav::yo().abrirCliente(m_cliente->id);
        m_mesa->asentar();
        QVERIFY(ficha());
        const std::shared_ptr<const Tarjeta> t = ficha()->seguros()->tarjetas().value(0);
        // The card itself is a new object in every row, even when nothing has changed; only its
        // text may be shared.
        QVERIFY(t && t != antes);
        QCOMPARE(t->texto() == antes->texto(), mismo);
        QVERIFY2(descripcion(t.get()).contains(debeDecir), qPrintable(descripcion(t.get())));
        const QString grupo =
            cambio == QLatin1String("grupo") ? QStringLiteral("comercio") : QStringLiteral("hogar");
        QCOMPARE(t->colorBorde(), QColor(grupoPorId(grupo).color));
    }

    void unaSolaPolizaSinTotal() {
        nuevaPoliza(m_cliente->id, {{"ramo", "Hogar"}, {"prima", "300"}, {"estado", "Vigente"}});
        abrir();
        // A total over a single policy would just repeat its premium, so it stays empty until
        // there are more to add.
        QCOMPARE(ficha()->seguros()->tarjetas().size(), 1);
        QVERIFY(ficha()->seguros()->total().isEmpty());
    }

    void textoConMarcasNoSeInterpreta() {
        nuevaPoliza(m_cliente->id,
                    {{"ramo", "<b>Hogar</b>"}, {"compania", "<img src=x>"}, {"estado", "Vigente"}});
        abrir();
        // Painted as plain text: what was typed is what shows.
        const QString h = descripcion(ficha()->seguros()->tarjetas()[0].get());
        QVERIFY(h.contains(QStringLiteral("<img src=x>")));
        QVERIFY(h.contains(QStringLiteral("<b>Hogar</b>")));
    }

    void nuevoSeguroYEditarDesdeLaTarjeta() {
        abrir();
        QString titulo;
        // Registered before the click because the form is dealt with while the click is still
        // being processed. The title is copied out for the same reason: the form may be gone by
        // the time the comparison runs.
        alAbrirse<Formulario>([&](Formulario* f) {
            titulo = f->titulo();
            f->fijar(QStringLiteral("ramo"), json::value("Hogar"));
            f->aceptar();
        });
        ficha()->accion(QStringLiteral("Nuevo seguro"))->click();
        m_mesa->asentar();
        QCOMPARE(titulo, QStringLiteral("Nuevo seguro"));
        QCOMPARE(ficha()->seguros()->tarjetas().size(), 1);
        // A tap on the card's text opens the editor of that policy.
        alAbrirse<Formulario>([&](Formulario* f) {
            titulo = f->titulo();
            // The row's control is cast to a line edit and checked before typing, so a change of
            // control in that row fails here with a clear message.
            auto* numero = qobject_cast<QLineEdit*>(
                static_cast<FilaTexto*>(f->fila(QStringLiteral("numero")))->control());
            QVERIFY(numero);
            numero->setText(QStringLiteral("H-1"));
            f->aceptar();
        });
        SegurosCliente* s = ficha()->seguros();
        // The column paints its cards itself, so there is no widget to click: the mouse event goes
        // to the viewport at a point just inside the text's rectangle.
        QTest::mouseClick(s->viewport(), Qt::LeftButton, {}, s->rectTexto(0).topLeft() + QPoint(10, 8));
        m_mesa->asentar();
        QCOMPARE(titulo, QStringLiteral("Seguro"));
        QCOMPARE(Almacen::yo().polizasDe(m_cliente->id)[0]->s("numero"), QStringLiteral("H-1"));
        QVERIFY(descripcion(ficha()->seguros()->tarjetas()[0].get()).contains(QStringLiteral("Póliza H-1")));
    }

    void eliminarDesdeLaTarjeta_data() {
        QTest::addColumn<QString>("respuesta");
        QTest::newRow("sí") << "si";
        QTest::newRow("no") << "no";
    }
    void eliminarDesdeLaTarjeta() {
        QFETCH(QString, respuesta);
        const RegistroPtr p =
            nuevaPoliza(m_cliente->id, {{"ramo", "Hogar"}, {"compania", "AXA"}, {"numero", "H-9"}});
        abrir();
        QStringList vistas;
        // The answer is queued before the click that asks the question, and `vistas` collects the
        // questions shown, so the test can check that exactly one was asked and what it said.
        responder({respuesta}, &vistas);
        SegurosCliente* s = ficha()->seguros();
        QTest::mouseClick(s->viewport(), Qt::LeftButton, {},
                          s->rectAccion(0, QStringLiteral("Eliminar el seguro")).center());
        m_mesa->asentar();
        QCOMPARE(vistas.size(), 1);
        QVERIFY(vistas[0].contains(QStringLiteral("¿Eliminar el seguro Hogar de AXA (H-9)?")));
        const bool si = respuesta == QLatin1String("si");
        // Deleting marks the record and leaves it in the store, where `porId()` still finds it.
        // That is what allows the undo further down to restore the same data.
        QCOMPARE(Almacen::yo().porId(p->id)->borrado, si);
        QCOMPARE(ficha()->seguros()->tarjetas().size(), si ? 0 : 1);
        // A deletion offers to undo it, which brings the card back.
        Aviso* aviso = ficha()->window()->findChild<Aviso*>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(aviso != nullptr, si);
        // With "no" there is no notice, so the pointer is null and the undo part has to be
        // skipped.
        if (!si) return;
        QCOMPARE(aviso->texto(), QStringLiteral("Seguro eliminado"));
        QTest::mouseClick(aviso->boton(), Qt::LeftButton);
        m_mesa->asentar();
        QVERIFY(!Almacen::yo().porId(p->id)->borrado);
        QCOMPARE(Almacen::yo().porId(p->id)->datos, p->datos);
        QCOMPARE(ficha()->seguros()->tarjetas().size(), 1);
    }

    // The cards are painted by the column itself: no widget per card or per line. What the pointer
    // is on says what it does.
    void accionesPintadasConAyuda() {
        nuevaPoliza(m_cliente->id, {{"ramo", "Hogar"}, {"compania", "AXA"}});
        nuevaPoliza(m_cliente->id, {{"ramo", "Vida"}, {"compania", "Ocaso"}, {"enlace", "ocaso.es"}});
        Almacen::yo().guardar(QStringLiteral("cita"),
                              {{"clienteId", aJ(m_cliente->id)}, {"fecha", "2025-03-10"}});
        abrir();
        SegurosCliente* s = ficha()->seguros();
        QCOMPARE(s->tarjetas().size(), 2);
        // Fails if someone adds a child widget to the viewport for a card, a line or a button.
        QVERIFY(s->viewport()->findChildren<QWidget*>().isEmpty());
        const auto ayudaEn = [s](const QPoint& p) {
            // Closed at once (hideText() lets it linger with its old text).
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->inherits("QTipLabel")) w->close();
            // Sends the help event straight to the viewport, without waiting for the pointer to
            // rest. `sendEvent()` returns once it has been handled, so the tip can be read at
            // once; no visible tip gives an empty string.
            QHelpEvent e(QEvent::ToolTip, p, s->viewport()->mapToGlobal(p));
            QApplication::sendEvent(s->viewport(), &e);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        const auto t = s->tarjetas();
        for (int k = 0; k < t.size(); ++k)
            for (const QString& accion : t[k]->acciones()) {
                const QRect r = s->rectAccion(k, accion);
                // Checked before using the centre, because a null rectangle still returns a point
                // and the tip would then be asked for in the wrong place.
                QVERIFY2(!r.isNull(), qPrintable(accion));
                QCOMPARE(ayudaEn(r.center()), accion);
            }
        // The first action's wording depends on the policy, so the tips have to come from each
        // card and not from a fixed list.
        QVERIFY(t[0]->acciones()[0] != t[1]->acciones()[0]);
        QVERIFY(s->rectAccion(0, QStringLiteral("Otra cosa")).isNull());
        QCOMPARE(ayudaEn(s->rectTexto(0).center()), QString());
        QCOMPARE(ayudaEn(s->rectCita(0).center()), QString());
    }

    // Tab enters the column; the arrows go through each card's text and its three actions, then the
    // appointments; Enter runs the one marked.
    void tecladoPorLasTarjetas() {
        const RegistroPtr p =
            nuevaPoliza(m_cliente->id, {{"ramo", "Hogar"}, {"compania", "AXA"}, {"numero", "H-9"}});
        Almacen::yo().guardar(
            QStringLiteral("cita"),
            {{"clienteId", aJ(m_cliente->id)}, {"titulo", "Revisión"}, {"fecha", "2025-03-10"}});
        abrir();
        SegurosCliente* s = ficha()->seguros();
        s->setFocus(Qt::TabFocusReason);
        QVERIFY(s->hasFocus());
        // Within a card, destination 0 is its text and 1 to 3 are its actions in order, so three
        // presses of Down reach "Eliminar el seguro" and one Up goes back to 2, "Modificar el
        // seguro".
        QCOMPARE(s->filaActual(), 0);
        QCOMPARE(s->destinoActual(), 0);
        // Down to "Eliminar el seguro": the question is asked, and "no" keeps the policy.
        QTest::keyClick(s, Qt::Key_Down);
        QTest::keyClick(s, Qt::Key_Down);
        QTest::keyClick(s, Qt::Key_Down);
        QCOMPARE(s->destinoActual(), 3);
        QStringList vistas;
        responder({QStringLiteral("no")}, &vistas);
        QTest::keyClick(s, Qt::Key_Return);
        QCOMPARE(vistas.size(), 1);
        QVERIFY(vistas[0].contains(QStringLiteral("¿Eliminar el seguro Hogar de AXA (H-9)?")));
        QVERIFY(!Almacen::yo().porId(p->id)->borrado);
        // Back up to "Modificar el seguro": the policy's editor.
        QTest::keyClick(s, Qt::Key_Up);
        QString titulo;
        alAbrirse<Formulario>([&](Formulario* f) {
            titulo = f->titulo();
            f->reject();
        });
        QTest::keyClick(s, Qt::Key_Return);
        QCOMPARE(titulo, QStringLiteral("Seguro"));
        // Past the card, the appointment.
        QTest::keyClick(s, Qt::Key_Down);
        // Two presses from destination 2: the first goes to 3, the card's last action, and the
        // second leaves the card for a later row.
        QTest::keyClick(s, Qt::Key_Down);
        QVERIFY(s->filaActual() > 0);
        // Emptied so that "Seguro", left by the previous form, can't be mistaken for the result of
        // this one.
        titulo.clear();
        json::object valores;
        alAbrirse<Formulario>([&](Formulario* f) {
            titulo = f->titulo();
            valores = f->valores();
            f->reject();
        });
        // Qt gives the keypad's Enter a code of its own, apart from the Return used above, so both
        // keys are covered.
        QTest::keyClick(s, Qt::Key_Enter);
        QCOMPARE(titulo, QStringLiteral("Cita"));
        QCOMPARE(texto(valores, "titulo"), QStringLiteral("Revisión"));
    }

    // On a narrow page the text wraps and its card grows with it; the cards follow each other.
    void tarjetasEstrechas() {
        for (int i = 0; i < 3; ++i)
            nuevaPoliza(m_cliente->id, {{"ramo", "Responsabilidad civil profesional"},
                                        {"compania", "Compañía de seguros y reaseguros del Atlántico"},
                                        {"numero", aJ(QStringLiteral("RC-2025-000%1-ABCDEFGHIJ").arg(i))},
                                        {"estado", "En trámite"}});
        abrir(560, 700);
        SegurosCliente* s = ficha()->seguros();
        const auto t = s->tarjetas();
        QCOMPARE(t.size(), 3);
        for (int k = 0; k < t.size(); ++k) {
            const QRect texto = s->rectTexto(k);
            QCOMPARE(texto.height(), t[k]->texto()->alto(texto.width()));
            // At 2000 pixels wide the text needs fewer lines; being taller than that proves it has
            // wrapped at this width.
            QVERIFY2(texto.height() > t[k]->texto()->alto(2000), "el texto no ha pasado a otra línea");
            QVERIFY(texto.right() < s->rectAccion(k, t[k]->acciones()[0]).left());
            if (k > 0) QVERIFY(s->rectAccion(k - 1, t[k - 1]->acciones()[2]).bottom() < texto.top());
            // Both crossings are checked because either side of a card can be the taller: its text
            // may reach below its buttons or the other way round, and neither may run into the
            // next card.
            if (k > 0) QVERIFY(s->rectTexto(k - 1).bottom() < s->rectAccion(k, t[k]->acciones()[0]).top());
        }
    }

    void copiarUnDato() {
        abrir();
        const QList<Renglon*> r = ficha()->datos()->renglones();
        QCOMPARE(r.size(), 2);
        QCOMPARE(ficha()->datos()->lineas()[0].etiqueta, QStringLiteral("DNI"));
        // Emptied first, so the text found afterwards can only come from the tap.
        QApplication::clipboard()->clear();
        // A tap on the margin, and one on the value itself (no text selected).
        QTest::mouseClick(r[0], Qt::LeftButton, {}, QPoint(20, r[0]->height() / 2));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("12345678Z"));
        QCOMPARE(avisoMostrado(ficha()), QStringLiteral("DNI copiado"));
        QWidget* valor = r[1]->contenido();
        QTest::mouseClick(valor, Qt::LeftButton, {}, QPoint(5, valor->height() / 2));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("600111222"));
        QCOMPARE(avisoMostrado(ficha()), QStringLiteral("Móvil copiado"));
    }

    void sinDatos() {
        // Replaces the client made in `init()` before opening, since `abrir()` opens whichever one
        // is held here.
        m_cliente = nuevoCliente("Solo nombre");
        abrir();
        QVERIFY(ficha()->datos()->renglones().isEmpty());
        QVERIFY(ficha()->datos()->vacio());
        QCOMPARE(ficha()->datos()->vacio()->mensaje(),
                 QStringLiteral("Sin datos. Pulsa el lápiz para completarlos."));
    }

    void nuevaCitaConElCliente() {
        abrir();
        json::object valores;
        QString titulo;
        // The form is accepted untouched, so the appointment saved is made purely of the values it
        // was offered with: this client, the client's name as the title and the tests' day as the
        // date.
        alAbrirse<Formulario>([&](Formulario* f) {
            titulo = f->titulo();
            valores = f->valores();
            f->aceptar();
        });
        ficha()->accion(QStringLiteral("Nueva cita con este cliente"))->click();
        m_mesa->asentar();
        QCOMPARE(titulo, QStringLiteral("Nueva cita"));
        QCOMPARE(texto(valores, "clienteId"), m_cliente->id);
        QCOMPARE(texto(valores, "titulo"), QStringLiteral("Gil, Ana"));
        const QStringList citas = ficha()->seguros()->lineasCitas();
        QCOMPARE(citas.size(), 1);
        // No time was given, so the line goes from the date to the title without one, unlike the
        // "09:30" in the next test.
        QCOMPARE(citas[0], QStringLiteral("07/03/2025   Gil, Ana"));
    }

    void quinceCitasLaUltimaPrimero() {
        // One appointment a month, from C1 on 1 February 2025 to C17 on 1 June 2026, saved oldest
        // first. The list must turn them round and stop at 15, two fewer than there are.
        for (int i = 1; i <= 17; ++i)
            Almacen::yo().guardar(QStringLiteral("cita"),
                                  {{"clienteId", aJ(m_cliente->id)},
                                   {"titulo", aJ(QStringLiteral("C%1").arg(i))},
                                   {"fecha", aJ(QDate(2025, 1, 1).addMonths(i).toString(Qt::ISODate))},
                                   {"hora", "09:30"}});
        abrir();
        const QStringList citas = ficha()->seguros()->lineasCitas();
        QCOMPARE(citas.size(), 15);
        QCOMPARE(citas[0], QStringLiteral("01/06/2026 09:30  C17"));
        // A tap opens that appointment.
        QString titulo;
        json::object valores;
        alAbrirse<Formulario>([&](Formulario* f) {
            titulo = f->titulo();
            valores = f->valores();
            f->reject();
        });
        SegurosCliente* s = ficha()->seguros();
        // The second line has to be within the visible part of the column, or the click on its
        // centre would fall outside the viewport.
        QVERIFY(s->rectCita(1).top() >= 0 && s->rectCita(1).bottom() < s->viewport()->height());
        QTest::mouseClick(s->viewport(), Qt::LeftButton, {}, s->rectCita(1).center());
        QCOMPARE(titulo, QStringLiteral("Cita"));
        QCOMPARE(texto(valores, "titulo"), QStringLiteral("C16"));
    }

    void otroClienteEsOtraFicha() {
        const RegistroPtr otro = nuevoCliente("Luis", "Paz");
        abrir();
        // A `QPointer` turns null if the first file is destroyed, so a second file that happened
        // to take the same address would still be told apart from it.
        QPointer<FichaCliente> primera = ficha();
        Nav::yo().abrirCliente(otro->id);
        m_mesa->asentar();
        QVERIFY(ficha() != primera.data());
        QCOMPARE(ficha()->paginaDatos()->titulo(), QStringLiteral("Paz, Luis"));
        // A change of the client shows at once in its open file.
        json::object d = otro->datos;
        d["apellidos"] = "Paz Ruiz";
        // Nothing calls `refrescar()` here: saving the client is enough for the open file to take
        // the new surname into its title.
        Almacen::yo().guardar(QStringLiteral("cliente"), d, otro->id);
        m_mesa->asentar();
        QCOMPARE(ficha()->paginaDatos()->titulo(), QStringLiteral("Paz Ruiz, Luis"));
    }
};

// Supplies a `main()` with a `QApplication`, which the widgets need. The moc include after it is
// required because the `Q_OBJECT` class is declared in a source file and not in a header.
QTEST_MAIN(TestFichaCliente)
#include "test_ficha_cliente.moc"
