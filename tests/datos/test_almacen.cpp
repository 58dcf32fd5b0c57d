/*
 * Checks how the record store stamps, replaces, deletes, lists and announces records. Each test
 * first builds its own EntornoPrueba, whose clock moves only when the test sets or advances it, so
 * stamps, identifiers and the delayed step can be compared with exact numbers. Changes go in
 * through guardar and borrar, and the tests then read the records back or watch the cambio signal
 * that a change sends.
 */
#include "datos/almacen.h"
#include "entorno_prueba.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

class TestAlmacen : public QObject {
    Q_OBJECT

    static json::object d(const char* texto) { return json::parse(texto).as_object(); }

private slots:
    void sellos() {
        EntornoPrueba e;
        const qint64 t = e.reloj().ahoraMs();
        Almacen& a = Almacen::yo();
        auto r = a.guardar("cita", d(R"({"titulo":"A"})"));
        // The clock stands still at t, so stamps advance by one per change: t + 1 here, t + 2 for
        // the second save.
        QCOMPARE(r->mod, t + 1);
        QVERIFY(r->sucio);
        r = a.guardar("cita", d(R"({"titulo":"B"})"), r->id);
        QCOMPARE(r->mod, t + 2);
        // The clock going back never makes a stamp smaller.
        e.reloj().fijar(t - 100000);
        a.borrar(r->id);
        QCOMPARE(a.porId(r->id)->mod, t + 3);
        e.reloj().fijar(t + 5000);
        r = a.guardar("cita", d(R"({})"), r->id);
        // Once the clock is ahead of the last stamp, t + 3, its own time is used, with nothing
        // added.
        QCOMPARE(r->mod, t + 5000);
    }

    void reemplazoConservaTipoYSitio() {
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        const auto tarea = a.guardar("tarea", d(R"({"titulo":"T"})"));
        const auto otra = a.guardar("tarea", d(R"({"titulo":"U"})"));
        // The identifier already belongs to a tarea, so the type passed here is ignored: the data
        // is replaced, while type and position stay.
        a.guardar("cita", d(R"({"titulo":"C"})"), tarea->id);
        QCOMPARE(a.porId(tarea->id)->tipo, QStringLiteral("tarea"));
        QCOMPARE(a.porId(tarea->id)->s("titulo"), QStringLiteral("C"));
        QCOMPARE(a.lista("cita").size(), 0);
        const auto tareas = a.lista("tarea");
        QCOMPARE(tareas.size(), 2);
        QCOMPARE(tareas[0]->id, tarea->id);
        QCOMPARE(tareas[1]->id, otra->id);
    }

    void lapidas() {
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        const auto x = a.guardar("nota", d(R"({"texto":"x"})"));
        const auto y = a.guardar("nota", d(R"({"texto":"y"})"));
        a.borrar(x->id);
        QCOMPARE(a.lista("nota").size(), 1);
        QVERIFY(a.porId(x->id)->borrado);
        QCOMPARE(a.porId(x->id)->s("texto"), QStringLiteral("x"));
        // registros still holds the deleted record, in first place, whereas lista leaves it out.
        QCOMPARE(a.registros().front()->id, x->id);
        // Saving a deleted record brings it back in its old place.
        a.guardar("nota", d(R"({"texto":"x2"})"), x->id);
        const auto notas = a.lista("nota");
        QCOMPARE(notas.size(), 2);
        QCOMPARE(notas[0]->id, x->id);
        QCOMPARE(notas[1]->id, y->id);
        QVERIFY(!notas[0]->borrado);
    }

    void borrarDesconocidoNoAnuncia() {
        EntornoPrueba e;
        QSignalSpy cambios(&Almacen::yo(), &Almacen::cambio);
        Almacen::yo().borrar("no-existe");
        QCOMPARE(cambios.count(), 0);
        QVERIFY(!Almacen::yo().porId("no-existe"));
        // Saving under an unknown identifier creates the record under it.
        Almacen::yo().guardar("cita", {}, "fijo");
        QCOMPARE(Almacen::yo().porId("fijo")->tipo, QStringLiteral("cita"));
        QCOMPARE(cambios.count(), 1);
    }

    void copiaDelMapa() {
        EntornoPrueba e;
        json::object datos = d(R"({"titulo":"A","lista":[1]})");
        const auto r = Almacen::yo().guardar("cita", datos);
        datos["titulo"] = "cambiado";
        // Changing the nested array as well shows that the store's copy is deep: its list remains
        // [1].
        datos["lista"].as_array().push_back(2);
        QCOMPARE(Almacen::yo().porId(r->id)->s("titulo"), QStringLiteral("A"));
        QCOMPARE(Almacen::yo().porId(r->id)->s("lista"), QStringLiteral("[1]"));
        // A record handed out earlier never changes under its reader.
        Almacen::yo().guardar("cita", d(R"({"titulo":"B"})"), r->id);
        QCOMPARE(r->s("titulo"), QStringLiteral("A"));
    }

    void anunciosSincronos() {
        EntornoPrueba e;
        QStringList orden;
        QObject::connect(&Almacen::yo(), &Almacen::cambio, [&] { orden << "uno"; });
        QObject::connect(&Almacen::yo(), &Almacen::cambio, [&] { orden << "dos"; });
        // Both handlers run inside this call, in the order they were connected, so orden is
        // complete without an event loop.
        Almacen::yo().guardar("cita", {});
        QCOMPARE(orden, (QStringList{"uno", "dos"}));
    }

    void rafagaUnSoloPaso() {
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        const int antes = a.pasosPedidos();
        for (int k = 0; k < 10; ++k) {
            a.guardar("cita", d(R"({"titulo":"x"})"));
            e.reloj().avanzar(100);
        }
        // The last save came 100 ms before the loop ended, so this reaches 2999 ms after it and
        // the next millisecond completes 3000. Counted from the first save, the step would already
        // have come.
        e.reloj().avanzar(2899);
        QCOMPARE(a.pasosPedidos(), antes);
        e.reloj().avanzar(1);
        QCOMPARE(a.pasosPedidos(), antes + 1);
        e.reloj().avanzar(10000);
        QCOMPARE(a.pasosPedidos(), antes + 1);
    }

    void polizasDe() {
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        const auto c1 = a.guardar("cliente", d(R"({"nombre":"Ana"})"));
        const auto p1 = a.guardar("poliza", json::object{{"clienteId", aJ(c1->id)}, {"ramo", "Hogar"}});
        a.guardar("poliza", json::object{{"clienteId", "otro"}});
        const auto p3 = a.guardar("poliza", json::object{{"clienteId", aJ(c1->id)}, {"ramo", "Vida"}});
        auto ps = a.polizasDe(c1->id);
        QCOMPARE(ps.size(), 2);
        QCOMPARE(ps[0]->id, p1->id);
        QCOMPARE(ps[1]->id, p3->id);
        a.borrar(p1->id);
        ps = a.polizasDe(c1->id);
        QCOMPARE(ps.size(), 1);
        // Moving a policy to another client is seen at once.
        a.guardar("poliza", json::object{{"clienteId", "otro"}}, p3->id);
        // p1 is deleted and p3 now names otro, joining the policy stored for it earlier: 0 and 2.
        QCOMPARE(a.polizasDe(c1->id).size(), 0);
        QCOMPARE(a.polizasDe("otro").size(), 2);
    }

    void identificadores() {
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        a.cargar();
        const QString id = a.nuevoId();
        // The identifier is the device, the milliseconds in base 36 and 8 hex digits, joined by
        // hyphens; the prefix can be rebuilt here because the clock has not moved.
        const QString esperado = a.dispositivo() + "-" + QString::number(e.reloj().ahoraMs(), 36) + "-";
        QVERIFY2(id.startsWith(esperado), qPrintable(id));
        QVERIFY(QRegularExpression("^[0-9a-f]{8}$").match(id.mid(esperado.size())).hasMatch());
        QVERIFY(QRegularExpression("^[0-9a-f]{12}$").match(a.dispositivo()).hasMatch());
        QVERIFY(QRegularExpression("^[0-9a-f]{20}$").match(Almacen::aleatorio(10)).hasMatch());
        // Two equal draws of 8 hex digits can happen by chance, about once in 4 billion; the test
        // fails only if two pairs in a row match.
        QVERIFY(Almacen::aleatorio(4) != Almacen::aleatorio(4) ||
                Almacen::aleatorio(4) != Almacen::aleatorio(4));
    }
};

QTEST_GUILESS_MAIN(TestAlmacen)
#include "test_almacen.moc"
