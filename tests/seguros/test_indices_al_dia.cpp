// The indexed rules must follow every change of the store exactly: after each of a long random
// series of edits they are compared with the plain algorithms.
#include "agenda_aleatoria.h"
#include "base/formatos.h"
#include "datos/almacen.h"
#include "datos/escritor_agenda.h"
#include "datos/sincronizacion.h"
#include "entorno_prueba.h"
#include "referencias.h"
#include "seccion_agenda/contenido_dia.h"
#include "seguros/clientes.h"
#include "seguros/datos_ficha.h"
#include "seguros/importes.h"
#include "seguros/periodos_renovacion.h"
#include "seguros/renovaciones.h"

#include <QTest>
#include <optional>
#include <random>

namespace {

// Keeps the order and repeats of the list, so comparing two results also catches records that come
// out in another order, not just missing or extra ones.
QStringList ids(const QList<RegistroPtr>& l) {
    QStringList res;
    for (const RegistroPtr& r : l)
        res << r->id;
    return res;
}

// The policy's id alone would not do, because one policy may renew several times in a period. A
// policy p1 due on two dates gives two keys such as p1@2025-03-10 and p1@2025-04-10. Whether the
// renewal is ticked is not part of the key.
QStringList claves(const QList<Renovacion>& l) {
    QStringList res;
    for (const Renovacion& r : l)
        res << r.poliza->id + "@" + fIso(r.fecha);
    return res;
}

// A record of that kind picked at random (null when there is none).
RegistroPtr alAzar(const char* tipo, std::mt19937& g) {
    // Filters by kind only, not by borrado, so a deleted record that the store still lists can be
    // picked. Callers that care look at borrado themselves.
    QList<RegistroPtr> todos;
    for (const RegistroPtr& r : Almacen::yo().registros())
        if (r->tipo == QLatin1String(tipo)) todos << r;
    // With no record of the kind, the generator is not advanced. The callers use the result
    // without a null check, so the agenda they fill must hold at least one record of each kind
    // they ask for.
    return todos.isEmpty() ? nullptr : todos[int(g() % todos.size())];
}

} // namespace

// The tests share one pattern: question the rules so that there is something to keep up to date,
// change the store, and question them again. Almacen::yo() is the same store for all of them, so
// each test starts with its own EntornoPrueba and fills the agenda anew.
class TestIndicesAlDia : public QObject {
    Q_OBJECT

private slots:
    // Makes one edit per step and then questions all the rules, so an error shows at the step that
    // caused it: a failed QCOMPARE leaves the test there. Both seeds are fixed, so a failing
    // series can be run again just as it was.
    void cambiosAlAzar() {
        EntornoPrueba e;
        llenarAgendaAleatoria(21, 120, 360, 400);
        Almacen& a = Almacen::yo();
        std::mt19937 g(9);
        // The generator is captured by reference. A copy would restart from the same state and
        // pick the same record over and over.
        auto uno = [&](const char* tipo) { return alAzar(tipo, g); };
        const QStringList consultas = {"ana", "garcia ana", "1234", "bcd", "mayor 2", "tarde", "zz", "6"};
        // Period and days below hang from this date: mes.addMonths(1).addDays(-1) is 31 March
        // 2025, the last day of the month, and the period includes both ends.
        const QDate mes(2025, 3, 1);
        for (int paso = 0; paso < 150; ++paso) {
            const int accion = int(g() % 9);
            if (accion == 0) { // a client edited, deleted or brought back
                const RegistroPtr c = uno("cliente");
                json::object d = c->datos;
                // The new name contains both "zz" and "ana", two of the texts searched below, so
                // the edit changes what those searches must find.
                d["nombre"] = aJ(QStringLiteral("Zz%1 Ana").arg(paso));
                // Only a live client is deleted, in about one draw of three. A client already
                // deleted always goes to the save, which is how it comes back.
                if (g() % 3 == 0 && !c->borrado)
                    a.borrar(c->id);
                else
                    a.guardar("cliente", d, c->id);
            } else if (accion == 1) { // a new client with a policy, or a policy whose client comes later
                const bool antes = g() % 2;
                // The id is taken before any record has it, so the policy can point to its client
                // whichever of the two is saved first.
                const QString id = a.nuevoId();
                const json::object cliente{{"nombre", aJ(QStringLiteral("Nuevo%1").arg(paso))}};
                if (antes) a.guardar("cliente", cliente, id);
                // A monthly policy due since 10 March 2024 has a renewal inside March 2025, the
                // month compared, and its plate contains the searched texts "1234" and "bcd". The
                // new policy therefore matters to both the renewals and the search.
                a.guardar("poliza", json::object{{"clienteId", aJ(id)},
                                                 {"vencimiento", "2024-03-10"},
                                                 {"renovacion", "Mensual"},
                                                 {"matricula", "1234-BCD"}});
                // Asking here makes the index take in a policy whose client is missing. The save
                // that follows must then correct an answer already worked out, which would go
                // untested if the first question came after both saves.
                if (!antes) {
                    // Looked at before the client exists.
                    QCOMPARE(claves(renovacionesEntre(mes, mes.addMonths(1).addDays(-1))),
                             claves(referencia::renovacionesEntre(mes, mes.addMonths(1).addDays(-1))));
                    a.guardar("cliente", cliente, id);
                }
            } else if (accion == 2) { // a policy moved to another client, or its dates changed
                const RegistroPtr p = uno("poliza");
                const RegistroPtr c = uno("cliente");
                json::object d = p->datos;
                d["clienteId"] = aJ(c->id);
                // Adds 0 to 699 days, so the due date runs from 1 January 2024 to 30 November
                // 2025, and falls before, within or after the month compared.
                d["vencimiento"] = aJ(fIso(QDate(2024, 1, 1).addDays(int(g() % 700))));
                d["renovacion"] = g() % 2 ? "Trimestral" : "Sin renovación";
                a.guardar("poliza", d, p->id);
            } else if (accion == 3) {
                a.borrar(uno("poliza")->id);
            } else if (accion == 4) { // an appointment moved, re-timed or re-repeated
                const RegistroPtr c = uno("cita");
                json::object d = c->datos;
                // Offsets 0 to 8 fall on 20 to 28 February and 9 to 39 on 1 to 31 March. Dates
                // before the compared days still matter, as a weekly appointment can reach them.
                d["fecha"] = aJ(fIso(QDate(2025, 2, 20).addDays(int(g() % 40))));
                // Times as typed, too: short, long, not ASCII, empty.
                static const QStringList raras = {"",     "9:00",     "mañana", "10:00 aprox.",
                                                  "10:0", "23:59:59", "Ω",      "a"};
                // About one draw in three takes an odd time from the list. The others are full
                // hours padded to two digits, so 7 gives "07:00". As ids() keeps the order, the
                // place that an odd time gets within its day is compared too.
                d["hora"] =
                    aJ(g() % 3 == 0 ? raras[int(g() % raras.size())]
                                    : QStringLiteral("%1:00").arg(int(g() % 24), 2, 10, QLatin1Char('0')));
                d["repetir"] = g() % 2 ? "Cada semana" : "No se repite";
                a.guardar("cita", d, c->id);
            } else if (accion == 5) {
                a.borrar(uno("cita")->id);
            } else if (accion == 6) { // tasks done or moved
                const RegistroPtr t = uno("tarea");
                json::object d = t->datos;
                // The cast makes the JSON value a boolean. Without it the remainder would be
                // stored as a number.
                d["hecha"] = bool(g() % 2);
                // The dates go from 1 to 10 March, exactly the days compared at the end of the
                // step, so a moved task stays in view.
                d["fecha"] = aJ(fIso(QDate(2025, 3, 1).addDays(int(g() % 10))));
                a.guardar("tarea", d, t->id);
            } else if (accion == 7) { // an anniversary changed or deleted
                const RegistroPtr r = uno("aniversario");
                if (g() % 2) {
                    a.borrar(r->id);
                } else {
                    json::object d = r->datos;
                    // A day from 1 to 10 with the month set to March keeps the changed anniversary
                    // within the days compared.
                    d["dia"] = int(1 + g() % 10);
                    d["mes"] = 3;
                    a.guardar("aniversario", d, r->id);
                }
            } else { // several changes at once, then local values only
                // The five appointments have the same date, time and title, so nothing in their
                // data orders them, yet the index must list them in the same order as the plain
                // walk. No question is asked between the saves, so they have to be taken in
                // together.
                for (int k = 0; k < 5; ++k)
                    a.guardar("cita", json::object{{"titulo", "otra"},
                                                   {"fecha", "2025-03-04"},
                                                   {"hora", "10:00"},
                                                   {"repetir", "Cada mes"}});
                a.guardarLocal("ultimoAviso", "2025-03-07");
                // A renewal of the month ticked or unticked, its premium changed.
                const QList<Renovacion> delMes = renovacionesEntre(mes, mes.addMonths(1).addDays(-1));
                // The month may have no renewals left after the edits, and the remainder by a size
                // of zero would be undefined.
                if (!delMes.isEmpty()) {
                    const Renovacion r = delMes[int(g() % delMes.size())];
                    marcarGestionada(r, !r.gestionada());
                    // The policy is read again from the store after the mark has changed. The
                    // pointer in r was obtained before that, and its data might no longer be the
                    // current one.
                    json::object d = a.porId(r.poliza->id)->datos;
                    d["prima"] = aJ(QStringLiteral("%1,5").arg(int(g() % 900)));
                    a.guardar("poliza", d, r.poliza->id);
                }
            }
            for (const QString& q : consultas)
                QCOMPARE(ids(buscarClientes(q)), ids(referencia::buscarClientes(q)));
            QCOMPARE(claves(renovacionesEntre(mes, mes.addMonths(1).addDays(-1))),
                     claves(referencia::renovacionesEntre(mes, mes.addMonths(1).addDays(-1))));
            // The period split against asking each renewal.
            for (const Periodo& p : {Periodo{mes, mes.addMonths(1).addDays(-1), {}},
                                     Periodo{mes.addYears(-1), mes.addYears(2), {}}}) {
                // The first period is just March. The second runs from 1 March 2024 to 1 March
                // 2027, long enough for one policy to appear many times, with some dates ticked
                // and others not.
                const RenovacionesPeriodo hecho = renovacionesPeriodo(p);
                QStringList pendientes, gestionadas;
                double primas = 0;
                for (const Renovacion& r : referencia::renovacionesEntre(p.desde, p.hasta)) {
                    if (r.gestionada()) {
                        gestionadas << r.poliza->id + "@" + fIso(r.fecha);
                    } else {
                        pendientes << r.poliza->id + "@" + fIso(r.fecha);
                        // The premium is added once per pending renewal, not once per policy: a
                        // policy pending on three dates counts three times, and its ticked dates
                        // add nothing.
                        primas += numero(r.poliza->s("prima"));
                    }
                }
                QCOMPARE(claves(hecho.pendientes), pendientes);
                QCOMPARE(claves(hecho.gestionadas), gestionadas);
                // QCOMPARE allows doubles a tiny relative difference, so adding the premiums in
                // another order does not make the test fail.
                QCOMPARE(hecho.primasPendientes, primas);
            }
            // The summary's pending renewals from today.
            QStringList pendientes;
            // The window starts on the day passed as today and includes the day diasAviso() days
            // later. Passing mes instead of the real date keeps the result independent of the
            // clock.
            for (const Renovacion& r : referencia::renovacionesEntre(mes, mes.addDays(a.diasAviso())))
                if (!r.gestionada()) pendientes << r.poliza->id + "@" + fIso(r.fecha);
            const DatosResumen resumen = datosResumen(mes);
            QCOMPARE(claves(resumen.pendientes), pendientes);
            QCOMPARE(resumen.clientes, int(a.lista("cliente").size()));
            for (QDate d = mes; d < mes.addDays(10); d = d.addDays(1)) {
                QCOMPARE(ids(citasDelDia(d)), ids(referencia::citasDelDia(d)));
                QCOMPARE(ids(tareasDelDia(d)), ids(referencia::tareasDelDia(d)));
                QCOMPARE(ids(aniversariosDelDia(d)), ids(referencia::aniversariosDelDia(d)));
            }
        }
    }

    // The search as typed: letter by letter, then rubbed out, with changes of the store half-way
    // through a word; every answer is the plain search's.
    void busquedaTecleada() {
        EntornoPrueba e;
        llenarAgendaAleatoria(33, 150, 300, 20);
        Almacen& a = Almacen::yo();
        // The texts mix accents, capitals, double and outer spaces, and punctuation. The emoji
        // takes two UTF-16 units, so the first two units of that text are "x" and half a
        // character, which the search must also survive.
        const QStringList textos = {QStringLiteral("garcía ana"), QStringLiteral("1234-bcd"),
                                    QStringLiteral("  ma lo "),   QStringLiteral("ñúria"),
                                    QStringLiteral("JOSE  luis"), QStringLiteral("a,b.c"),
                                    QStringLiteral("İñigo"),      QStringLiteral("x\U0001F600a"),
                                    QStringLiteral("mayor 2"),    QStringLiteral("an an")};
        // Taken once, before the edits. The list goes on naming clients deleted later, and cambios
        // walks it in order, so each text edits one client and deletes the next, starting again at
        // the front if the list runs out.
        const QList<RegistroPtr> clientes = a.lista("cliente");
        int cambios = 0;
        for (const QString& texto : textos) {
            for (qsizetype n = 1; n <= texto.size(); ++n) {
                const QString q = texto.left(n);
                QVERIFY2(ids(buscarClientes(q)) == ids(referencia::buscarClientes(q)), qPrintable(q));
                // For "garcía ana", ten units long, this happens at "garcí". The whole text goes
                // into the notes, and the same question is repeated at once, so an answer
                // remembered from before the save would show.
                if (n == texto.size() / 2) { // a client now found by the text typed so far, another not
                    const RegistroPtr c = clientes[cambios++ % clientes.size()];
                    json::object d = c->datos;
                    d["notas"] = aJ(texto);
                    a.guardar("cliente", d, c->id);
                    QVERIFY2(ids(buscarClientes(q)) == ids(referencia::buscarClientes(q)), qPrintable(q));
                }
            }
            // Starts one short of the full text, which has just been asked, and ends with the
            // empty search. The counter must be signed: it leaves the loop at -1.
            for (qsizetype n = texto.size() - 1; n >= 0; --n) {
                const QString q = texto.left(n);
                QVERIFY2(ids(buscarClientes(q)) == ids(referencia::buscarClientes(q)), qPrintable(q));
                // Deletes after the question, so the next shorter text, of one unit, is the first
                // to see the client gone.
                if (n == 2) a.borrar(clientes[cambios++ % clientes.size()]->id);
            }
        }
    }

    // A client's appointments, after each of a random series of edits that link, move, unlink,
    // delete and change appointments, delete their clients, and come in large batches.
    void citasDeCadaCliente() {
        EntornoPrueba e;
        llenarAgendaAleatoria(5, 40, 60, 80);
        Almacen& a = Almacen::yo();
        std::mt19937 g(13);
        const QList<RegistroPtr> clientes = a.lista("cliente");
        // With 40 clients k goes from 0 to 41: 0 to 39 choose a client, 40 a link to an id no
        // client has, and 41 an empty link. Clients deleted during the test can still be drawn.
        auto cliente = [&]() -> QString {
            const int k = int(g() % (clientes.size() + 2));
            return k == clientes.size()  ? QStringLiteral("sin-cliente")
                   : k > clientes.size() ? QString()
                                         : clientes[k]->id;
        };
        // Twenty possible dates and a single time make ties frequent, so the order among equal
        // appointments is tested as well.
        auto nueva = [&] {
            a.guardar("cita", json::object{{"clienteId", aJ(cliente())},
                                           {"titulo", "cita"},
                                           {"fecha", aJ(fIso(QDate(2025, 1, 1).addDays(int(g() % 20))))},
                                           {"hora", "10:00"}});
        };
        auto una = [&] { return alAzar("cita", g); };
        // The first client whose appointments differ from the plain walk's, or nothing.
        auto distinto = [&]() -> std::optional<QString> {
            // Besides the clients, it asks for the empty id, for a link without a client and for
            // an id that is never linked. The limit of 3 checks that a cut list keeps the same
            // appointments in the same order. The result is optional because the empty id is
            // itself one of the questions and could not also mean that nothing differs.
            QStringList buscados{QString(), QStringLiteral("sin-cliente"), QStringLiteral("nadie")};
            for (const RegistroPtr& c : clientes)
                buscados << c->id;
            for (const QString& id : buscados)
                for (int maximo : {1000, 3})
                    if (ids(citasCliente(id, maximo)) != ids(referencia::citasCliente(id, maximo))) return id;
            return std::nullopt;
        };
        for (int k = 0; k < 60; ++k)
            nueva();
        // Questions every client before the first edit, so the steps below have an existing answer
        // to keep up to date.
        QVERIFY(!distinto());
        for (int paso = 0; paso < 200; ++paso) {
            const int accion = int(g() % 7);
            if (accion == 0) {
                nueva();
            } else if (accion == 1) { // moved to another client, or the link taken away
                const RegistroPtr c = una();
                json::object d = c->datos;
                // In one case of four the key itself disappears, which is not the same data as the
                // empty text that cliente() can return.
                if (g() % 4 == 0)
                    d.erase("clienteId");
                else
                    d["clienteId"] = aJ(cliente());
                a.guardar("cita", d, c->id);
            } else if (accion == 2) {
                a.borrar(una()->id);
            } else if (accion == 3) { // another date: the order within the client changes
                const RegistroPtr c = una();
                json::object d = c->datos;
                d["fecha"] = aJ(fIso(QDate(2025, 1, 1).addDays(int(g() % 20))));
                a.guardar("cita", d, c->id);
            } else if (accion == 4) { // a link that is not text, as another computer might send
                const RegistroPtr c = una();
                json::object d = c->datos;
                d["clienteId"] = int(g() % 5);
                a.guardar("cita", d, c->id);
            } else if (accion == 5) { // a client deleted: its appointments stay linked to it
                const RegistroPtr c = clientes[int(g() % clientes.size())];
                // The state is asked of the store by id, since the list was taken at the start and
                // the client may have been deleted in an earlier step.
                if (!a.porId(c->id)->borrado) a.borrar(c->id);
            } else { // a batch larger than what is followed change by change
                for (int k = 0; k < 300; ++k)
                    nueva();
            }
            const std::optional<QString> fallo = distinto();
            // The check stands here and not inside distinto, so a failure ends the whole test at
            // that step, with the step and the client in the message.
            QVERIFY2(!fallo,
                     qPrintable(QStringLiteral("paso %1, cliente «%2»").arg(paso).arg(fallo.value_or(""))));
        }
    }

    // A client's policies (the store's own index by client), after each of a random series of
    // edits that move, unlink, delete and add policies, delete clients and change local values.
    void polizasDeCadaCliente() {
        EntornoPrueba e;
        llenarAgendaAleatoria(17, 40, 120, 20);
        Almacen& a = Almacen::yo();
        std::mt19937 g(21);
        const QList<RegistroPtr> clientes = a.lista("cliente");
        auto cliente = [&]() -> QString {
            // Here only one value lies beyond the clients, the link to an id nobody has. A policy
            // without any link comes from erasing the key below.
            const int k = int(g() % (clientes.size() + 1));
            return k == clientes.size() ? QStringLiteral("sin-cliente") : clientes[k]->id;
        };
        auto una = [&] { return alAzar("poliza", g); };
        auto distinto = [&]() -> std::optional<QString> {
            QStringList buscados{QString(), QStringLiteral("sin-cliente"), QStringLiteral("nadie")};
            for (const RegistroPtr& c : clientes)
                buscados << c->id;
            for (const QString& id : buscados)
                if (ids(a.polizasDe(id)) != ids(referencia::polizasDe(id))) return id;
            return std::nullopt;
        };
        QVERIFY(!distinto());
        for (int paso = 0; paso < 300; ++paso) {
            const int accion = int(g() % 7);
            if (accion == 0) {
                a.guardar("poliza", json::object{{"clienteId", aJ(cliente())}, {"ramo", "Hogar"}});
            } else if (accion == 1) { // moved to another client, or the link taken away
                const RegistroPtr p = una();
                json::object d = p->datos;
                if (g() % 4 == 0)
                    d.erase("clienteId");
                else
                    d["clienteId"] = aJ(cliente());
                a.guardar("poliza", d, p->id);
            } else if (accion == 2) {
                a.borrar(una()->id);
            } else if (accion == 3) { // edited in place, its client kept
                const RegistroPtr p = una();
                json::object d = p->datos;
                // Only ids are compared, so this step checks that a save which keeps the client
                // neither drops the policy from its list, nor repeats it, nor moves it.
                d["prima"] = aJ(QString::number(paso));
                a.guardar("poliza", d, p->id);
            } else if (accion == 4) { // a client deleted: its policies stay linked to it
                const RegistroPtr c = clientes[int(g() % clientes.size())];
                if (!a.porId(c->id)->borrado) a.borrar(c->id);
            } else if (accion == 5) {
                // No policy changes here, so the lists must come out as before.
                a.guardarLocal("ultimoAviso", QStringLiteral("2025-03-%1").arg(1 + paso % 28));
            } else { // several changes between two questions
                // Four additions and a deletion reach the index before it is asked again, and the
                // deleted policy may be one of the four just added.
                for (int k = 0; k < 4; ++k)
                    a.guardar("poliza", json::object{{"clienteId", aJ(cliente())}});
                a.borrar(una()->id);
            }
            const std::optional<QString> fallo = distinto();
            QVERIFY2(!fallo,
                     qPrintable(QStringLiteral("paso %1, cliente «%2»").arg(paso).arg(fallo.value_or(""))));
        }
    }

    // A pass may bring a record under another kind. Its place stays in its old kind's list of the
    // store; the indexes must show it only under its new kind, whether they follow the pass change
    // by change or, after a large pass, are made again from the store.
    void tiposCambiadosPorUnaPasada_data() {
        QTest::addColumn<int>("otrasNotas");
        // This row sends only the four records that change kind. The other adds 600 notes to the
        // same pass.
        QTest::newRow("seguidos cambio a cambio") << 0;
        QTest::newRow("hechos de nuevo") << 600;
    }
    void tiposCambiadosPorUnaPasada() {
        QFETCH(int, otrasNotas);
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        const RegistroPtr cliente = a.guardar("cliente", json::object{{"nombre", "Ana"}});
        const RegistroPtr cita = a.guardar("cita", json::object{{"fecha", "2025-03-07"}, {"hora", "09:00"}});
        const RegistroPtr tarea = a.guardar("tarea", json::object{{"fecha", "2025-03-07"}});
        const RegistroPtr poliza = a.guardar("poliza", json::object{{"clienteId", aJ(cliente->id)},
                                                                    {"vencimiento", "2024-03-10"},
                                                                    {"renovacion", "Mensual"}});
        const RegistroPtr aniversario = a.guardar("aniversario", json::object{{"dia", 7}, {"mes", 3}});
        const QDate dia(2025, 3, 7), mes(2025, 3, 1);
        auto comparar = [&] {
            QCOMPARE(ids(citasDelDia(dia)), ids(referencia::citasDelDia(dia)));
            QCOMPARE(ids(tareasDelDia(dia)), ids(referencia::tareasDelDia(dia)));
            QCOMPARE(ids(aniversariosDelDia(dia)), ids(referencia::aniversariosDelDia(dia)));
            QCOMPARE(claves(renovacionesEntre(mes, mes.addMonths(1).addDays(-1))),
                     claves(referencia::renovacionesEntre(mes, mes.addMonths(1).addDays(-1))));
        };
        // The indexes must have seen the records under their old kinds before the pass. Otherwise
        // they would first be filled afterwards and have nothing to correct.
        comparar();
        // Agreement alone could come from two empty lists, so this makes sure the appointment is
        // really there at the start.
        QCOMPARE(citasDelDia(dia).size(), 1);
        // The appointment becomes a task, the task an appointment, the policy a note and the
        // anniversary a policy of the same client.
        auto entrante = [](const RegistroPtr& r, const char* tipo, const json::object& datos) {
            // The id stays and mod goes 1000 above the stored record's, which makes the incoming
            // version the newer one. The data travels as JSON text inside the record, not as a
            // nested object.
            return json::object{{"id", aJ(r->id)},
                                {"mod", r->mod + 1000},
                                {"tipo", tipo},
                                {"datos", json::serialize(datos)},
                                {"borrado", 0}};
        };
        json::array registros{
            entrante(cita, "tarea", {{"fecha", "2025-03-07"}}),
            entrante(tarea, "cita", {{"fecha", "2025-03-07"}, {"hora", "10:00"}}),
            entrante(poliza, "nota", {{"texto", "ya no es una póliza"}}),
            entrante(
                aniversario, "poliza",
                {{"clienteId", aJ(cliente->id)}, {"vencimiento", "2024-03-20"}, {"renovacion", "Mensual"}})};
        // The notes have new ids and appear in none of the rules compared. They only make the pass
        // larger.
        for (int k = 0; k < otrasNotas; ++k)
            registros.push_back(json::object{{"id", aJ(QStringLiteral("nota-%1").arg(k))},
                                             {"mod", 5},
                                             {"tipo", "nota"},
                                             {"datos", "{}"},
                                             {"borrado", 0}});
        QString error;
        QVERIFY2(aplicarRespuesta(a,
                                  QByteArray::fromStdString(json::serialize(json::object{
                                      {"ok", true}, {"registros", std::move(registros)}, {"cursor", 9}})),
                                  {}, &error),
                 qPrintable(error));
        // Shows that the pass was applied. Had it been ignored, the comparisons would still agree,
        // on the unchanged agenda.
        QCOMPARE(a.porId(cita->id)->tipo, QStringLiteral("tarea"));
        comparar();
        // The expected ids are written out here as a check that does not rely on the plain
        // algorithms. They look crossed because the variables keep the names of the old kinds:
        // tarea is now the appointment and cita the task.
        QCOMPARE(ids(citasDelDia(dia)), QStringList{tarea->id});
        QCOMPARE(ids(tareasDelDia(dia)), QStringList{cita->id});
        QCOMPARE(aniversariosDelDia(dia).size(), 0);
        const QList<Renovacion> renovaciones = renovacionesEntre(mes, mes.addMonths(1).addDays(-1));
        // One renewal and not two: the old policy is now a note, and only the former anniversary,
        // due monthly since 20 March 2024, remains.
        QCOMPARE(renovaciones.size(), 1);
        QCOMPARE(renovaciones.first().poliza->id, aniversario->id);
    }

    // Loads a different agenda over one already questioned. Nothing found before may remain, and
    // the new records must be found without any save having announced them.
    void otraAgendaCargada() {
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        a.guardar("cliente", json::object{{"nombre", "Antes"}});
        a.guardar("cita", json::object{{"fecha", "2025-03-07"}});
        // These two questions make the indexes hold the old client and appointment before the file
        // is loaded.
        QCOMPARE(buscarClientes("antes").size(), 1);
        QCOMPARE(citasDelDia(QDate(2025, 3, 7)).size(), 1);
        // Reloading replaces every record, here by as many others in the same places.
        InstantaneaAgenda otra;
        otra.fichero = e.raiz() + "/otra.json";
        // Two records replace two, so the number of records does not reveal the change. The second
        // is a task on the day where the appointment was, which must move the answer from one rule
        // to the other.
        for (const char* tipo : {"cliente", "tarea"}) {
            auto r = std::make_shared<Registro>();
            r->id = QStringLiteral("otro-%1").arg(tipo);
            r->tipo = tipo;
            r->mod = 1;
            r->datos = tipo == QLatin1String("cliente") ? json::object{{"nombre", "Despues"}}
                                                        : json::object{{"fecha", "2025-03-07"}};
            otra.registros.push_back(r);
        }
        QString error;
        QVERIFY(escribirAgendaAtomica(otra.fichero, serializarAgenda(otra), &error));
        a.cargarDe(otra.fichero);
        QCOMPARE(int(a.registros().size()), 2);
        QCOMPARE(buscarClientes("antes").size(), 0);
        // The empty search returns all the clients, so this also shows that the old one is not
        // listed beside the new.
        QCOMPARE(ids(buscarClientes("")), QStringList{"otro-cliente"});
        QCOMPARE(ids(buscarClientes("despues")), QStringList{"otro-cliente"});
        QCOMPARE(citasDelDia(QDate(2025, 3, 7)).size(), 0);
        QCOMPARE(tareasDelDia(QDate(2025, 3, 7)).size(), 1);
    }
};

// Runs the tests with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestIndicesAlDia)
#include "test_indices_al_dia.moc"
