/*
 * Checks the client functions: display name and sort key, reduction of text to its letters and
 * digits, word matching, and the search over a client's own data and that of its policies. The
 * first tests are tables of plain texts and need no store. From textos on, each test opens an
 * EntornoPrueba before it touches Almacen::yo(), so saves, deletions and searches act on one
 * shared store and their order is part of the check. The last test compares the search with the
 * simple one in referencia over random data.
 */
#include "agenda_aleatoria.h"
#include "datos/almacen.h"
#include "entorno_prueba.h"
#include "referencias.h"
#include "seguros/clientes.h"

#include <QTest>
#include <random>

namespace {

// Builds a client in memory, without an id and without saving it, which is enough for functions
// that read nothing but the record. The text has to be a JSON object: parse and as_object throw on
// anything else.
Registro cliente(const char* json) {
    Registro r;
    r.tipo = "cliente";
    r.datos = json::parse(json).as_object();
    return r;
}

// Keeps the order of the list, so comparing the result checks the order of the clients found as
// well as which ones they are.
QStringList ids(const QList<RegistroPtr>& l) {
    QStringList res;
    for (const RegistroPtr& r : l)
        res << r->id;
    return res;
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// the slot of the same name. The test then runs once per row, reading its columns with QFETCH.
class TestClientes : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the stored data, the name to show and the key to sort by. The name joins
    // surname and first name with a comma; the key drops blanks and signs, removes accents and
    // goes to upper case, so "García López, Ana" sorts as GARCIALOPEZANA.
    void nombre_data() {
        QTest::addColumn<QString>("datos");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("clave");
        QTest::newRow("particular")
            << R"({"tipoCliente":"Particular","nombre":"Ana","apellidos":"García López"})"
            << "García López, Ana"
            << "GARCIALOPEZANA";
        // With one of the two parts empty or absent, the comma goes too, both here and in the next
        // row.
        QTest::newRow("sin apellidos") << R"({"tipoCliente":"Particular","nombre":"Ana","apellidos":""})"
                                       << "Ana"
                                       << "ANA";
        QTest::newRow("solo apellidos") << R"({"apellidos":"Gil"})"
                                        << "Gil"
                                        << "GIL";
        // A company shows its nombre alone: the surname "X" appears neither in the name nor in the
        // key.
        QTest::newRow("empresa")
            << R"({"tipoCliente":"Empresa","nombre":"Talleres Pérez SL","apellidos":"X"})"
            << "Talleres Pérez SL"
            << "TALLERESPEREZSL";
        // A client without tipoCliente is treated as a person, so the surname goes first.
        QTest::newRow("tipo ausente") << R"({"nombre":"Ana","apellidos":"Gil"})"
                                      << "Gil, Ana"
                                      << "GILANA";
        // The type is compared with its exact case: "empresa" is not "Empresa", and the client is
        // named as a person.
        QTest::newRow("tipo en minúsculas") << R"({"tipoCliente":"empresa","nombre":"Bar","apellidos":"Sol"})"
                                            << "Sol, Bar"
                                            << "SOLBAR";
        QTest::newRow("sin nombre") << R"({"tipoCliente":"Particular"})"
                                    << ""
                                    << "";
        // The shown name keeps the blanks as stored, so " Gil" and " Ana " give two blanks after
        // the comma. The key loses them, and stray blanks don't change the order.
        QTest::newRow("sin recortar") << R"({"nombre":" Ana ","apellidos":" Gil"})"
                                      << " Gil,  Ana "
                                      << "GILANA";
        // The key turns é into E and ú into U but keeps Ñ as a letter of its own.
        QTest::newRow("eñe") << R"({"nombre":"José","apellidos":"Núñez"})"
                             << "Núñez, José"
                             << "NUÑEZJOSE";
        QTest::newRow("eñe inicial") << R"({"nombre":"Saúl","apellidos":"Ñíguez"})"
                                     << "Ñíguez, Saúl"
                                     << "ÑIGUEZSAUL";
        // Letters outside the known set are dropped, not replaced: Straße loses its ß and gives
        // STRAE, and Zoë loses its ë and gives ZO.
        QTest::newRow("letras fuera del conjunto") << R"({"nombre":"Zoë","apellidos":"Straße"})"
                                                   << "Straße, Zoë"
                                                   << "STRAEZO";
        QTest::newRow("dígitos") << R"({"tipoCliente":"Empresa","nombre":"3M España"})"
                                 << "3M España"
                                 << "3MESPAÑA";
        // A number in the JSON is read as its text, so a nombre of 42 works like "42".
        QTest::newRow("número") << R"({"tipoCliente":"Empresa","nombre":42})"
                                << "42"
                                << "42";
    }
    void nombre() {
        QFETCH(QString, datos);
        QFETCH(QString, nombre);
        QFETCH(QString, clave);
        const Registro c = cliente(datos.toUtf8().constData());
        QCOMPARE(nombreCliente(c), nombre);
        QCOMPARE(claveOrdenCliente(c), clave);
    }

    // Keys are sorted by plain QString comparison, by character code and not by Spanish rules. The
    // empty key goes first, digits come before letters, and Ñ (U+00D1) lies beyond Z (U+005A), so
    // ÑIGUEZSAUL follows ZAPATA. A locale-aware sort would break this order.
    void ordenPorCodigo() {
        QStringList claves = {"ÑIGUEZSAUL", "ZAPATA", "NUÑEZ", "", "3MESPAÑA", "ABAD"};
        std::sort(claves.begin(), claves.end());
        QCOMPARE(claves, (QStringList{"", "3MESPAÑA", "ABAD", "NUÑEZ", "ZAPATA", "ÑIGUEZSAUL"}));
    }

    // The compact form is in lower case and without blanks or signs, so a phone or plate reads the
    // same however it was typed.
    void compacto_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("res");
        QTest::newRow("matrícula") << "1234-ABC"
                                   << "1234abc";
        QTest::newRow("teléfono") << "+34 600 11 22"
                                  << "346001122";
        // Here ß and â are dropped, while Ñ becomes ñ and ç becomes c. An accented letter is
        // therefore not always reduced to its base letter.
        QTest::newRow("fuera del conjunto") << "ßâ Ñ-ç"
                                            << "ñc";
        QTest::newRow("solo signos") << "-/ ."
                                     << "";
    }
    void compacto() {
        QFETCH(QString, texto);
        QFETCH(QString, res);
        // The :: is needed because this slot has the same name as the free function and hides it
        // inside the class.
        QCOMPARE(::compacto(texto), res);
    }

    // Each row is a text, a query and whether they match. The words of the query may come in any
    // order but all must be found, and case, accents and signs don't count on either side.
    void coincide_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("consulta");
        QTest::addColumn<bool>("res");
        QTest::newRow("palabras en cualquier orden") << "Ana Mayor 3 García"
                                                     << "garcia ana" << true;
        QTest::newRow("falta una palabra") << "Ana Mayor 3"
                                           << "garcia ana" << false;
        QTest::newRow("guion en la consulta") << "García"
                                              << "gar-cia" << true;
        // The groups 600, 11, 22 and 33 are each found inside 600112233, so a phone typed in
        // groups finds one stored without blanks.
        QTest::newRow("teléfono en grupos") << "600112233"
                                            << "600 11 22 33" << true;
        QTest::newRow("matrícula con blanco") << "1234ABC"
                                              << "1234 ABC" << true;
        QTest::newRow("matrícula con guion") << "1234ABC"
                                             << "1234-abc" << true;
        // A query that leaves no letters or digits asks for nothing and matches any text, even an
        // empty one. This holds for the empty query, for blanks and for a lone sign, as the next
        // two rows show.
        QTest::newRow("consulta vacía") << "lo que sea"
                                        << "" << true;
        QTest::newRow("consulta de blancos") << ""
                                             << "   " << true;
        QTest::newRow("palabra solo de signos") << ""
                                                << "-" << true;
        QTest::newRow("subcadena") << "Zubizarreta"
                                   << "zarr" << true;
        QTest::newRow("mayúsculas y tildes") << "ÍÑIGO"
                                             << "iñigo" << true;
        // ñ stays distinct from n when matching, as it does in the sort key, although accents on
        // vowels are ignored.
        QTest::newRow("ñ no es n") << "Nuñez"
                                   << "nunez" << false;
        QTest::newRow("signo necesario") << "a.b"
                                         << "a-b" << true;
        QTest::newRow("signo distinto sin compactar") << "a b"
                                                      << "a.b" << true;
        QTest::newRow("texto vacío") << ""
                                     << "a" << false;
        // A tab or a line break in the query must not stop the match, as can happen with pasted
        // text.
        QTest::newRow("blancos raros") << "ana gil"
                                       << "ana\tgil\n"
                                       << true;
    }
    void coincide() {
        QFETCH(QString, texto);
        QFETCH(QString, consulta);
        QFETCH(bool, res);
        QCOMPARE(::coincide(texto, consulta), res);
    }

    // Fixes the exact text that is searched. In a policy, clienteId, gestionadas and the null
    // field add nothing, and the insured people are flattened to their values, "Leo 1X". In a
    // client, the list stays as JSON text and the null leaves an empty piece, hence the two blanks
    // before "true".
    void textos() {
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        const RegistroPtr c = a.guardar("cliente", json::object{{"nombre", "Ana"},
                                                                {"etiquetas", json::array{"a", 1}},
                                                                {"nada", nullptr},
                                                                {"vip", true}});
        const RegistroPtr p = a.guardar(
            "poliza",
            json::object{{"clienteId", aJ(c->id)},
                         {"ramo", "Salud"},
                         {"gestionadas", json::array{"2025-01-01"}},
                         {"asegurados", json::array{json::object{{"nombre", "Leo"}, {"dni", "1X"}}}},
                         {"vacio", nullptr},
                         {"prima", 350.5},
                         {"doble", false}});
        QCOMPARE(textoPoliza(*p), QStringLiteral("Salud Leo 1X 350.5 false"));
        // Deleted before the client's text is built, so its number Z9 must not appear there. The
        // text of the client's living policy does follow the client's own.
        const RegistroPtr borrada =
            a.guardar("poliza", json::object{{"clienteId", aJ(c->id)}, {"numero", "Z9"}});
        a.borrar(borrada->id);
        QCOMPARE(textoBusquedaCliente(*c), QStringLiteral("Ana [\"a\",1]  true Salud Leo 1X 350.5 false"));
    }

    void busqueda() {
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        const RegistroPtr ana =
            a.guardar("cliente", json::object{{"nombre", "Ana"}, {"apellidos", "García"}});
        const RegistroPtr luis =
            a.guardar("cliente", json::object{{"nombre", "Luis"}, {"movil", "600112233"}});
        // Would match "garcia ana" below if deleted clients were still searched.
        const RegistroPtr borrado = a.guardar("cliente", json::object{{"nombre", "Ana García"}});
        a.borrar(borrado->id);
        const RegistroPtr sol = a.guardar("cliente", json::object{{"nombre", "Sol"}});
        a.guardar("poliza",
                  json::object{{"clienteId", aJ(luis->id)}, {"matricula", "1234ABC"}, {"ramo", "Moto"}});
        // Sol's one policy at this point is deleted, so its plate 9999XYZ must not lead to Sol,
        // who is still found by a blank query.
        const RegistroPtr pb =
            a.guardar("poliza", json::object{{"clienteId", aJ(sol->id)}, {"matricula", "9999XYZ"}});
        a.borrar(pb->id);

        // A blank query returns the clients that are not deleted, and each of them once.
        QCOMPARE(ids(buscarClientes("  ")), (QStringList{ana->id, luis->id, sol->id}));
        QCOMPARE(ids(buscarClientes("garcia ana")), QStringList{ana->id});
        // The plate belongs to the policy, but the result is its client: Luis's own data holds
        // neither 1234 nor ABC.
        QCOMPARE(ids(buscarClientes("1234 ABC")), QStringList{luis->id});
        QCOMPARE(ids(buscarClientes("600 11 22 33")), QStringList{luis->id});
        QCOMPARE(ids(buscarClientes("luis moto")), QStringList{luis->id}); // client and policy together
        QCOMPARE(ids(buscarClientes("9999")), QStringList{});              // deleted policy
        QCOMPARE(ids(buscarClientes("ab")), QStringList{luis->id});        // inside "1234abc"
        QCOMPARE(ids(buscarClientes("ci")), QStringList{ana->id});
        // The results follow the store.
        a.guardar("cliente", json::object{{"nombre", "Ana"}, {"apellidos", "Gil"}}, ana->id);
        // Saving with ana->id changed the surname from García to Gil. The same client was found by
        // "garcia" a few lines above, so a text kept from that search would show up here.
        QCOMPARE(ids(buscarClientes("garcia")), QStringList{});
        // Here the client itself isn't saved again: a new policy alone has to change what Sol is
        // found by, and "px77" has to find "PX-77".
        a.guardar("poliza", json::object{{"clienteId", aJ(sol->id)}, {"numero", "PX-77"}});
        QCOMPARE(ids(buscarClientes("px77")), QStringList{sol->id});
    }

    // Two stores, one after the other in the same process. The inner block ends the first
    // environment before the second begins, and the search inside it matters: it makes the search
    // read the first store, so anything kept from it would return "Fantasma" in the second.
    void busquedaDeOtroAlmacen() {
        {
            EntornoPrueba e;
            Almacen::yo().guardar("cliente", json::object{{"nombre", "Fantasma"}});
            QCOMPARE(buscarClientes("fantasma").size(), 1);
        }
        EntornoPrueba e;
        Almacen::yo().guardar("cliente", json::object{{"nombre", "Otro"}});
        QCOMPARE(buscarClientes("fantasma").size(), 0);
    }

    // Runs the same queries through buscarClientes and the simple search in referencia and demands
    // the same ids in the same order. A change to the matching rules has to be made on both sides.
    void igualQueElRecorridoSimple() {
        EntornoPrueba e;
        llenarAgendaAleatoria(11, 400, 1200, 0);
        // Queries made of pieces of the stored texts, cut anywhere, plus odd ones.
        QStringList consultas = {"",
                                 " ",
                                 "-",
                                 "ab",
                                 "a",
                                 "ñ",
                                 "ss",
                                 "garcia ana",
                                 "1234-bcd",
                                 "1234 bcd",
                                 "C/ Mayor",
                                 "o'donnell",
                                 "straße",
                                 "zoë",
                                 "çelik",
                                 "2º",
                                 "true",
                                 "vip 7",
                                 "12.5",
                                 "\"vip\"",
                                 "de la peña",
                                 "  blanco  ",
                                 "llamar tarde",
                                 "terceros lunas",
                                 "6",
                                 "600"};
        // The seed is fixed, so the cuts are the same in every run and a failure can be repeated.
        // Adding or removing a call to g() changes all the queries after it.
        std::mt19937 g(3);
        const QList<RegistroPtr> clientes = Almacen::yo().lista("cliente");
        for (int k = 0; k < 300; ++k) {
            const RegistroPtr c = clientes[int(g() % clientes.size())];
            const QString t = textoBusquedaCliente(*c);
            // The max avoids a remainder by zero when a client's text is empty; the cut then
            // starts at 0 and gives an empty query.
            const int desde = int(g() % std::max<qsizetype>(1, t.size()));
            // Takes 1 to 9 characters, or fewer near the end of the text. Cuts may start in mid
            // word or span two fields.
            QString q = t.mid(desde, 1 + int(g() % 9));
            // About a third of the queries swap blanks for hyphens, and about a quarter go to
            // upper case, to exercise the folding of signs and case.
            if (g() % 3 == 0) q.replace(' ', '-');
            if (g() % 4 == 0) q = q.toUpper();
            consultas << q;
        }
        int conResultados = 0;
        for (const QString& q : consultas) {
            const QStringList esperado = ids(referencia::buscarClientes(q));
            QCOMPARE(ids(buscarClientes(q)), esperado);
            // Counts the queries that find some clients but not all. The bool adds 0 or 1.
            conResultados += !esperado.isEmpty() && esperado.size() < clientes.size();
        }
        // Of the 326 queries, 26 written out and 300 cut, more than 200 must tell clients apart.
        // Without this, two searches that both returned nothing, or everything, would agree and
        // pass.
        QVERIFY(conResultados > 200);
        // And again after changes, from the kept texts of the untouched clients.
        Almacen& a = Almacen::yo();
        // Three kinds of change on three different clients: one rewritten, one deleted and one
        // given a new policy. They come after the searches above, so texts already kept have to be
        // renewed.
        a.guardar("cliente", json::object{{"nombre", "Nueva"}, {"dni", "X1234"}}, clientes[5]->id);
        a.borrar(clientes[6]->id);
        a.guardar("poliza", json::object{{"clienteId", aJ(clientes[7]->id)}, {"numero", "QQ-1"}});
        for (const QString& q : QStringList{"nueva", "x1234", "qq1", "qq-1", "garcia", "ana", "600"})
            QCOMPARE(ids(buscarClientes(q)), ids(referencia::buscarClientes(q)));
    }
};

// Supplies main() with a QCoreApplication, so no display is needed. The .moc include below it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestClientes)
#include "test_clientes.moc"
