/*
 * Tests the client list of the insurance module against a real store: sorting and letter index,
 * text search, the row shown for a client, its texts and the values saved from the form. The
 * helpers write clients and policies through Almacen::yo(), and the functions under test read that
 * same store, so a test saves first and asks afterwards. Expected lists are written by hand for
 * five clients, and for a large random set they come from a plain reference search sorted on the
 * spot.
 */
#include "agenda_aleatoria.h"
#include "datos/almacen.h"
#include "entorno_prueba.h"
#include "referencias.h"
#include "seguros/clientes.h"
#include "seguros/listado_clientes.h"

#include <QTest>
#include <algorithm>

namespace {

// Without surnames the key is left out rather than saved empty. tipoCliente falls back to
// Particular, so a caller that wants a company must pass it in mas, which is a copy and can be
// altered freely.
RegistroPtr nuevoCliente(const QString& nombre, const QString& apellidos = {}, json::object mas = {}) {
    mas["nombre"] = aJ(nombre);
    if (!apellidos.isEmpty()) mas["apellidos"] = aJ(apellidos);
    if (!mas.contains("tipoCliente")) mas["tipoCliente"] = "Particular";
    return Almacen::yo().guardar(QStringLiteral("cliente"), mas);
}

// The link to the client is written last, so it replaces a clienteId already present in datos.
RegistroPtr nuevaPoliza(const RegistroPtr& cliente, json::object datos) {
    datos["clienteId"] = aJ(cliente->id);
    return Almacen::yo().guardar(QStringLiteral("poliza"), datos);
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the content.
QStringList nombres(const QList<RegistroPtr>& l) {
    QStringList res;
    for (const RegistroPtr& r : l)
        res << nombreCliente(*r);
    return res;
}

// Zamora, Álvarez, Ñíguez, Núñez and a company starting with a digit.
void cincoClientes() {
    // Saved in an order that differs from the expected one, so a list that merely kept the order
    // of saving would fail.
    nuevoCliente("Pedro", "Zamora");
    nuevoCliente("Luis", "Álvarez");
    nuevoCliente("Saúl", "Ñíguez");
    nuevoCliente("Eva", "Núñez");
    nuevoCliente("1A Seguros SL", {}, {{"tipoCliente", "Empresa"}});
}

} // namespace

// Qt Test runs a slot once per row of the slot with the same name plus _data, and calls init and
// cleanup around each row. Every row therefore starts from its own environment, and the rows that
// call cincoClientes find five clients, not ten.
class TestListadoClientes : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;

private slots:
    void init() { m_entorno = std::make_unique<EntornoPrueba>(); }
    // Destroys the environment before the next init builds another. With the assignment in init
    // alone, the new one would be constructed while the old one was still alive.
    void cleanup() { m_entorno.reset(); }

    // The index is the 26 letters plus Ñ, placed right after N: position 13 is N, 14 is Ñ and 15
    // is O.
    void letras() {
        const QStringList& l = letrasIndice();
        QCOMPARE(l.size(), 27);
        QCOMPARE(l.first(), QStringLiteral("A"));
        QCOMPARE(l[13], QStringLiteral("N"));
        QCOMPARE(l[14], QStringLiteral("Ñ"));
        QCOMPARE(l[15], QStringLiteral("O"));
        QCOMPARE(l.last(), QStringLiteral("Z"));
    }

    // An empty busqueda means no search and an empty letra means no letter filter.
    void ordenYLetra_data() {
        QTest::addColumn<QString>("busqueda");
        QTest::addColumn<QString>("letra");
        QTest::addColumn<QStringList>("esperados");
        // The digit sorts before the letters, Á sorts as A, and Ñ comes after Z, so Ñíguez closes
        // the list although the index shows Ñ between N and O.
        QTest::newRow("todos") << ""
                               << ""
                               << QStringList{"1A Seguros SL", "Álvarez, Luis", "Núñez, Eva", "Zamora, Pedro",
                                              "Ñíguez, Saúl"};
        // Ñ and N are separate letters, and just the start of the sort key counts: the ñ inside
        // Núñez does not bring her here.
        QTest::newRow("Ñ") << ""
                           << "Ñ" << QStringList{"Ñíguez, Saúl"};
        QTest::newRow("N") << ""
                           << "N" << QStringList{"Núñez, Eva"};
        // Álvarez is found under the unaccented letter. 1A Seguros SL is not, since its key starts
        // with the digit.
        QTest::newRow("A") << ""
                           << "A" << QStringList{"Álvarez, Luis"};
        QTest::newRow("letra sin nadie") << ""
                                         << "B" << QStringList{};
        // While searching the letter does not filter.
        QTest::newRow("búsqueda con letra") << "zamora"
                                            << "A" << QStringList{"Zamora, Pedro"};
        // The text may match in the middle or at the end of a word. Ñíguez was saved before Núñez
        // but is listed after her, so results follow the list order and not the order of saving.
        QTest::newRow("búsqueda en orden")
            << "ez"
            << "" << QStringList{"Álvarez, Luis", "Núñez, Eva", "Ñíguez, Saúl"};
    }
    void ordenYLetra() {
        QFETCH(QString, busqueda);
        QFETCH(QString, letra);
        QFETCH(QStringList, esperados);
        cincoClientes();
        QCOMPARE(nombres(clientesListados(busqueda, letra)), esperados);
    }

    void elOrdenSigueAlAlmacen() {
        cincoClientes();
        // Asks for the list once before changing anything, so the later calls must correct an
        // order that was already in use.
        QCOMPARE(nombres(clientesListados({}, {})).first(), QStringLiteral("1A Seguros SL"));
        // A renamed client moves; a new one takes its place; a deleted one leaves.
        const RegistroPtr alvarez = clientesListados({}, QStringLiteral("A")).first();
        // Starts from a copy of the stored data, so that the first name goes back with the new
        // surname. Passing the id to guardar changes that client instead of adding another.
        json::object d = alvarez->datos;
        d["apellidos"] = "Ybarra";
        Almacen::yo().guardar(QStringLiteral("cliente"), d, alvarez->id);
        nuevoCliente("Ana", "Abad");
        const RegistroPtr zamora = clientesListados({}, QStringLiteral("Z")).first();
        Almacen::yo().borrar(zamora->id);
        // Five clients, less Zamora, plus Abad. Ybarra has left the A and stands before Ñíguez,
        // because Ñ follows the whole plain alphabet.
        QCOMPARE(nombres(clientesListados({}, {})),
                 (QStringList{"1A Seguros SL", "Abad, Ana", "Núñez, Eva", "Ybarra, Luis", "Ñíguez, Saúl"}));
        // A policy saved does not disturb the order, and its client is still found by it.
        const RegistroPtr eva = clientesListados({}, QStringLiteral("N")).first();
        nuevaPoliza(eva, {{"ramo", "Automóvil"}, {"matricula", "1234ABC"}});
        // The plate was saved in capitals and is searched in lower case. The answer is the client
        // who owns the policy.
        QCOMPARE(nombres(clientesListados(QStringLiteral("1234abc"), {})), QStringList{"Núñez, Eva"});
        QCOMPARE(clientesListados({}, {}).size(), 5);
    }

    // The kept order answers exactly as sorting the plain search at every call.
    void igualQueElAlgoritmoLlano_data() {
        // Covers the letter alone, searches of one and two words, accents and digits. The accent
        // row also passes the letter Z, which must have no effect because there is a search.
        QTest::addColumn<QString>("busqueda");
        QTest::addColumn<QString>("letra");
        QTest::newRow("todo") << ""
                              << "";
        QTest::newRow("letra M") << ""
                                 << "M";
        QTest::newRow("letra Ñ") << ""
                                 << "Ñ";
        QTest::newRow("una palabra") << "gar"
                                     << "";
        QTest::newRow("dos palabras") << "ma lo"
                                      << "";
        QTest::newRow("acentos") << "núñez"
                                 << "Z";
        QTest::newRow("cifras") << "12"
                                << "";
    }
    void igualQueElAlgoritmoLlano() {
        QFETCH(QString, busqueda);
        QFETCH(QString, letra);
        llenarAgendaAleatoria(11, 400, 900, 50);
        // A first call builds the order; changes after it must be seen.
        clientesListados({}, {});
        // The list is a copy taken before the changes, so position 7 still means the same client
        // after the one at position 3 has been deleted.
        const QList<RegistroPtr> todos = Almacen::yo().lista(QStringLiteral("cliente"));
        Almacen::yo().borrar(todos[3]->id);
        json::object d = todos[7]->datos;
        d["apellidos"] = "Ñandú";
        Almacen::yo().guardar(QStringLiteral("cliente"), d, todos[7]->id);

        // A stable sort leaves clients with equal keys in the order the plain search gave them.
        // The list under test must therefore break ties in the same way, not just sort by key.
        QList<RegistroPtr> esperado = referencia::buscarClientes(busqueda);
        std::stable_sort(esperado.begin(), esperado.end(), [](const RegistroPtr& a, const RegistroPtr& b) {
            return claveOrdenCliente(*a) < claveOrdenCliente(*b);
        });
        // Repeats the rule that the letter filters when nothing is being searched.
        if (busqueda.isEmpty() && !letra.isEmpty())
            esperado.removeIf([&](const RegistroPtr& c) { return !claveOrdenCliente(*c).startsWith(letra); });
        const QList<RegistroPtr> obtenido = clientesListados(busqueda, letra);
        // Sizes go first: a failed QCOMPARE leaves the function, so the loop below cannot index
        // past the end of esperado. Ids are compared because two random clients may share a name.
        QCOMPARE(obtenido.size(), esperado.size());
        for (int i = 0; i < obtenido.size(); ++i)
            QCOMPARE(obtenido[i]->id, esperado[i]->id);
    }

    // The column via is the text that explains through which policy the client was found. It is
    // empty when there is no search or when no policy explains the match by itself.
    void fila_data() {
        QTest::addColumn<QString>("busqueda");
        QTest::addColumn<QString>("via");
        QTest::newRow("sin búsqueda") << ""
                                      << "";
        QTest::newRow("por matrícula") << "1234ABC"
                                       << "   ⟶ Automóvil 1234ABC";
        // The blank typed inside the plate is ignored when matching, and the text shows the plate
        // as stored.
        QTest::newRow("matrícula compacta") << "1234 abc"
                                            << "   ⟶ Automóvil 1234ABC";
        // The home policy has no plate, so its number takes that place after the branch.
        QTest::newRow("por número, sin matrícula") << "HG-77"
                                                   << "   ⟶ Hogar HG-77";
        QTest::newRow("por el propio cliente") << "pérez"
                                               << "";
        // Words spread over the client and a policy: no single policy to name.
        QTest::newRow("repartida") << "perez 1234abc"
                                   << "";
    }
    void fila() {
        QFETCH(QString, busqueda);
        QFETCH(QString, via);
        // The client has a landline and a town but no mobile, which is the case the contact text
        // below depends on.
        const RegistroPtr c = nuevoCliente(
            "Ana", "Pérez", {{"dni", "12345678Z"}, {"telefono", "910000000"}, {"poblacion", "Toledo"}});
        nuevaPoliza(c, {{"ramo", "Automóvil"}, {"matricula", "1234ABC"}, {"estado", "Vigente"}});
        nuevaPoliza(c, {{"ramo", "Hogar"}, {"numero", "HG-77"}, {"estado", "Vigente"}});
        const FilaCliente f = filaCliente(*Almacen::yo().porId(c->id), busqueda);
        QCOMPARE(f.margen, QStringLiteral("P"));
        QCOMPARE(f.nombre, QStringLiteral("Pérez, Ana"));
        QCOMPARE(f.dni, QStringLiteral("12345678Z"));
        // No mobile: the landline.
        QCOMPARE(f.contacto, QStringLiteral("910000000  ·  Toledo"));
        QCOMPARE(f.via, via);
    }

    // A policy counts as active unless it is cancelled, whatever its branch. The car flag and the
    // plates come from active motor policies.
    void activasYCoche_data() {
        QTest::addColumn<QStringList>("estados"); // of motor policies
        QTest::addColumn<QStringList>("estadosHogar");
        QTest::addColumn<int>("activas");
        QTest::addColumn<bool>("coche");
        QTest::addColumn<QStringList>("matriculas");
        QTest::newRow("vigente y anulada")
            << QStringList{} << QStringList{"Vigente", "Anulada"} << 1 << false << QStringList{};
        // The cancelled policy does carry the plate 0001AAA, and still neither the flag nor the
        // plate may show.
        QTest::newRow("solo auto anulado")
            << QStringList{"Anulada"} << QStringList{} << 0 << false << QStringList{};
        // A policy still being processed counts like one in force: one motor plus one home gives
        // 2.
        QTest::newRow("auto en trámite")
            << QStringList{"En trámite"} << QStringList{"Vigente"} << 2 << true << QStringList{"0001AAA"};
        QTest::newRow("dos autos") << QStringList{"Vigente", "Vigente"} << QStringList{} << 2 << true
                                   << QStringList{"0001AAA", "0002AAA"};
        QTest::newRow("sin pólizas") << QStringList{} << QStringList{} << 0 << false << QStringList{};
    }
    void activasYCoche() {
        QFETCH(QStringList, estados);
        QFETCH(QStringList, estadosHogar);
        QFETCH(int, activas);
        QFETCH(bool, coche);
        QFETCH(QStringList, matriculas);
        const RegistroPtr c = nuevoCliente("Ana", "Gil");
        int n = 0;
        // The counter is padded to four digits, so the policies get 0001AAA, 0002AAA and so on in
        // the order of saving, which is the order expected in the row.
        for (const QString& e : estados)
            nuevaPoliza(c, {{"ramo", "Automóvil"},
                            {"estado", aJ(e)},
                            {"matricula", aJ(QStringLiteral("%1AAA").arg(++n, 4, 10, QLatin1Char('0')))}});
        for (const QString& e : estadosHogar)
            nuevaPoliza(c, {{"ramo", "Hogar"}, {"estado", aJ(e)}});
        // A deleted policy counts for nothing.
        const RegistroPtr borrada = nuevaPoliza(c, {{"ramo", "Moto"}, {"estado", "Vigente"}});
        // Had it counted, activas would be one too high in every row.
        Almacen::yo().borrar(borrada->id);
        // c was obtained before the policies were saved, so the counts must come from looking the
        // policies up, not from data inside the client.
        const FilaCliente f = filaCliente(*c, {});
        QCOMPARE(f.activas, activas);
        QCOMPARE(f.auto_, coche);
        QCOMPARE(f.matriculas, matriculas);
    }

    void textos() {
        QCOMPARE(tituloListado(3), QStringLiteral("Clientes (3)"));
        // Thousands are separated by a dot, as in Spanish text: 25577 reads 25.577, while 3 stays
        // as it is.
        QCOMPARE(tituloListado(25577), QStringLiteral("Clientes (25.577)"));
        // An empty list has two explanations: a search that found nobody, which quotes the text,
        // or no clients at all, which invites the user to create the first.
        QCOMPARE(textoListaVacia(QStringLiteral("xyz")), QStringLiteral("No hay ningún cliente con «xyz»."));
        QCOMPARE(
            textoListaVacia({}),
            QStringLiteral("Todavía no hay clientes. Pulsa el botón de arriba para dar de alta el primero."));
    }

    // With no policies the sentence about them disappears entirely. The line about the documents
    // folder stays in the three cases.
    void pregunta_data() {
        QTest::addColumn<int>("polizas");
        QTest::addColumn<QString>("pregunta");
        QTest::newRow("sin seguros") << 0 << "¿Eliminar a Gil, Ana?\nLa carpeta de documentos NO se borra.";
        QTest::newRow("uno") << 1
                             << "¿Eliminar a Gil, Ana?\nTiene 1 seguros, que también se eliminarán.\n"
                                "La carpeta de documentos NO se borra.";
        QTest::newRow("dos") << 2
                             << "¿Eliminar a Gil, Ana?\nTiene 2 seguros, que también se eliminarán.\n"
                                "La carpeta de documentos NO se borra.";
    }
    void pregunta() {
        QFETCH(int, polizas);
        QFETCH(QString, pregunta);
        // No policies are saved here, so the number in the question can come from nothing but the
        // argument. The caller has to count them.
        QCOMPARE(preguntaBorrarCliente(*nuevoCliente("Ana", "Gil"), polizas), pregunta);
    }

    void dni_data() {
        QTest::addColumn<QString>("escrito");
        QTest::addColumn<QString>("guardado");
        // Blanks go away wherever they are, not just at the ends, and the letter becomes a
        // capital.
        QTest::newRow("blancos y minúscula") << "12 345 678 z"
                                             << "12345678Z";
        QTest::newRow("tabulador y no separable") << "\tx-1234567\u00A0l "
                                                  << "X-1234567L";
        QTest::newRow("vacío") << ""
                               << "";
    }
    void dni() {
        QFETCH(QString, escrito);
        QFETCH(QString, guardado);
        // The date of registration goes in along with the DNI to check that cleaning one field
        // leaves the others as they were.
        const json::object r =
            valoresClienteAGuardar({{"nombre", "Ana"}, {"dni", aJ(escrito)}, {"alta", "2025-01-01"}});
        QCOMPARE(textoDe(r.at("dni")), guardado);
        QCOMPARE(textoDe(r.at("alta")), QStringLiteral("2025-01-01"));
        // Absent: stored as the empty text.
        QCOMPARE(textoDe(valoresClienteAGuardar({{"nombre", "Ana"}}).at("dni")), QString());
    }

    void nuevo() {
        // The day is an argument, so the result does not depend on the clock. It is stored as ISO
        // text with zeros: 2025-03-07.
        const json::object d = datosNuevoCliente(QDate(2025, 3, 7));
        QCOMPARE(textoDe(d.at("tipoCliente")), QStringLiteral("Particular"));
        QCOMPARE(textoDe(d.at("alta")), QStringLiteral("2025-03-07"));
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc file has to be included below
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestListadoClientes)
#include "test_listado_clientes.moc"
