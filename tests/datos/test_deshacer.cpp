// Undoing a deletion (or a change) puts back exactly what the action removed, with new stamps,
// one save per record, and leaves alone what somebody changed since.
#include "datos/almacen.h"
#include "datos/deshacer.h"
#include "entorno_prueba.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Throws if the text is not valid JSON or its top level is not an object, so a mistyped literal
// stops the test.
json::object d(const char* texto) {
    return json::parse(texto).as_object();
}

} // namespace

// Deshacer makes its deletions and changes through the same store the tests read. borrar() and
// guardar() note what they replace, and deshacer() puts it back and returns how many records it
// restored.
class TestDeshacer : public QObject {
    Q_OBJECT

    Almacen& a() { return Almacen::yo(); }

private slots:
    void vuelveCadaTipo_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("valores");
        // The rows mix nulls, booleans, numbers, lists and escaped line breaks, so that comparing
        // the whole object shows any value that comes back with another type or text.
        QTest::newRow("cliente") << "cliente"
                                 << R"({"nombre":"Ana","etiquetas":["vip",7,null,true]})";
        QTest::newRow("poliza") << "poliza"
                                << R"({"clienteId":"c1","ramo":"Automóvil","garantias":["Lunas"]})";
        QTest::newRow("cita") << "cita"
                              << R"({"titulo":"Firma","fecha":"2025-03-10","hora":"09:00"})";
        QTest::newRow("tarea") << "tarea"
                               << R"({"titulo":"Llamar","hecha":false,"fecha":"2025-03-07"})";
        QTest::newRow("llamada") << "llamada"
                                 << R"({"nombre":"Luis","telefono":"600 111 222"})";
        QTest::newRow("aniversario") << "aniversario"
                                     << R"({"nombre":"Boda","dia":29,"mes":2})";
        QTest::newRow("contacto") << "contacto"
                                  << R"({"nombre":"Fontanero","notas":"Lunes\nno"})";
        QTest::newRow("nota") << "nota"
                              << R"({"titulo":"Ideas","texto":"una\ndos"})";
    }
    void vuelveCadaTipo() {
        QFETCH(QString, tipo);
        QFETCH(QString, valores);
        EntornoPrueba e;
        const json::object datos = d(valores.toUtf8().constData());
        // One record is saved before r and another after it, so that r has to return to the
        // middle, not to either end.
        const QString otro = a().guardar(tipo, d(R"({"x":1})"))->id;
        const RegistroPtr r = a().guardar(tipo, datos);
        a().guardar(tipo, d(R"({"x":2})"));
        e.reloj().avanzar(50);
        Deshacer x;
        x.borrar(r->id);
        QCOMPARE(x.cuantos(), 1);
        // A deleted record can still be found by its id, with its flag set and a stamp of its own,
        // while lista() leaves it out: 2 of the 3 remain there.
        const qint64 modBorrado = a().porId(r->id)->mod;
        QVERIFY(a().porId(r->id)->borrado);
        QCOMPARE(a().lista(tipo).size(), 2);

        e.reloj().avanzar(1000);
        QCOMPARE(x.deshacer(), 1);
        const RegistroPtr vuelto = a().porId(r->id);
        QVERIFY(!vuelto->borrado);
        QVERIFY(vuelto->sucio);
        QCOMPARE(vuelto->tipo, tipo);
        QCOMPARE(vuelto->datos, datos);
        // A newer stamp than the deletion's, so every computer takes it back.
        QVERIFY(vuelto->mod > modBorrado);
        // In its old place among its kind.
        const QList<RegistroPtr> l = a().lista(tipo);
        QCOMPARE(l.size(), 3);
        QCOMPARE(l[0]->id, otro);
        QCOMPARE(l[1]->id, r->id);
        // Undoing uses up what was recorded.
        QVERIFY(x.vacio());
    }

    void clienteConDosSegurosVuelveEntero() {
        EntornoPrueba e;
        const RegistroPtr c = a().guardar("cliente", d(R"({"nombre":"Ana","apellidos":"Núñez"})"));
        json::object p1 = d(R"({"ramo":"Automóvil","matricula":"1234-BCD","franquicia":"300"})");
        json::object p2 = d(R"({"ramo":"Hogar","capital":"250.000"})");
        p1["clienteId"] = aJ(c->id);
        // The policies point to their client by id, so the client has to come back under the same
        // id for polizasDe() to find them again.
        p2["clienteId"] = aJ(c->id);
        const QString id1 = a().guardar("poliza", p1)->id;
        const QString id2 = a().guardar("poliza", p2)->id;
        // A policy of another client, which neither the deletion nor the counts below may include.
        a().guardar("poliza", d(R"({"clienteId":"otro","ramo":"Vida"})"));

        Deshacer x;
        // The two policies go first and the client last, all into the same Deshacer, so one
        // deshacer() brings back the three.
        for (const RegistroPtr& p : a().polizasDe(c->id))
            x.borrar(p->id);
        x.borrar(c->id);
        QVERIFY(a().polizasDe(c->id).isEmpty());
        QVERIFY(a().lista("cliente").isEmpty());

        // Created after the deletions, so that it counts the signals of the undo alone.
        QSignalSpy cambios(&a(), &Almacen::cambio);
        QCOMPARE(x.deshacer(), 3);
        // One save per record.
        QCOMPARE(cambios.size(), 3);
        QCOMPARE(a().lista("cliente").size(), 1);
        QCOMPARE(a().porId(c->id)->datos, c->datos);
        const QList<RegistroPtr> polizas = a().polizasDe(c->id);
        QCOMPARE(polizas.size(), 2);
        // The policies come back in the order in which they were first saved, not in the order of
        // the undo.
        QCOMPARE(polizas[0]->id, id1);
        QCOMPARE(polizas[1]->id, id2);
        QCOMPARE(polizas[0]->datos, p1);
        QCOMPARE(polizas[1]->datos, p2);
    }

    void soloUnaVez() {
        EntornoPrueba e;
        const QString id = a().guardar("tarea", d(R"({"titulo":"T"})"))->id;
        Deshacer x;
        x.borrar(id);
        QCOMPARE(x.deshacer(), 1);
        a().borrar(id); // deleted again by other means
        // The first undo left nothing recorded, so this one restores 0 records and the second
        // deletion stands.
        QCOMPARE(x.deshacer(), 0);
        QVERIFY(a().porId(id)->borrado);
    }

    void nadaQueBorrar() {
        EntornoPrueba e;
        const QString id = a().guardar("tarea", d(R"({"titulo":"T"})"))->id;
        a().borrar(id);
        // Kept to show that borrar() on a deleted record does not touch its stamp; a new one would
        // pass for a fresh change.
        const qint64 mod = a().porId(id)->mod;
        Deshacer x;
        x.borrar(id);          // already deleted: nothing recorded, nothing restamped
        x.borrar("no-existe"); // missing
        QVERIFY(x.vacio());
        QCOMPARE(a().porId(id)->mod, mod);
        QCOMPARE(x.deshacer(), 0);
        QVERIFY(a().porId(id)->borrado);
    }

    // Another change to the record after the deletion (another computer's, merged by a pass,
    // or any other) is newer than what the undo would bring back: it stays.
    void loCambiadoDespuesSeQueda() {
        EntornoPrueba e;
        const QString id = a().guardar("cita", d(R"({"titulo":"A"})"))->id;
        const QString intacto = a().guardar("cita", d(R"({"titulo":"B"})"))->id;
        Deshacer x;
        x.borrar(id);
        x.borrar(intacto);
        // Saving under the id of the deleted record brings it back with other contents, so the
        // deletion is no longer its latest state.
        a().guardar("cita", d(R"({"titulo":"A editada en otro equipo"})"), id);
        // Two records were noted but just one is restored: the edited one is skipped, and skipping
        // it does not stop the other.
        QCOMPARE(x.deshacer(), 1);
        QCOMPARE(a().porId(id)->s("titulo"), QStringLiteral("A editada en otro equipo"));
        QVERIFY(!a().porId(intacto)->borrado);
    }

    void deshaceUnCambio() {
        EntornoPrueba e;
        const json::object antes = d(R"({"titulo":"Serie","fecha":"2025-03-03","repetir":"Cada semana"})");
        const QString id = a().guardar("cita", antes)->id;
        const qint64 mod = a().porId(id)->mod;
        Deshacer x;
        json::object despues = antes;
        despues["excepciones"] = json::array{"2025-03-10"};
        // Saves the new data and notes the old, so that a change is undone by the same deshacer()
        // as a deletion.
        x.guardar(id, despues);
        QCOMPARE(a().porId(id)->datos, despues);
        QCOMPARE(x.deshacer(), 1);
        QCOMPARE(a().porId(id)->datos, antes);
        // Two saves came after mod was read, and each must raise the stamp although the test does
        // not advance the clock: at least mod + 1 for the change and mod + 2 for the undo.
        QVERIFY(a().porId(id)->mod > mod + 1);
    }
};

QTEST_GUILESS_MAIN(TestDeshacer)
#include "test_deshacer.moc"
