/*
 * Checks the texts and lists shown for a client: the data lines with the joined address, the
 * client's policies in order with their total premium, the latest appointments, and the texts of
 * each policy card. Some functions take a record built in memory, while polizasOrdenadas and
 * citasCliente read the store by client id. For that reason init and cleanup give every test, and
 * every table row, a new environment. The ids "c1" and "c2" are plain texts: no client is saved
 * under them.
 */
#include "datos/almacen.h"
#include "entorno_prueba.h"
#include "seguros/datos_ficha.h"

#include <QTest>

// Today is Friday 7 March 2025.
namespace {

// Saves a policy for the given client and returns the stored record, whose id the tests compare.
// The object is taken by value, so setting clienteId doesn't touch the caller's, and it replaces
// any clienteId already there.
RegistroPtr poliza(const QString& clienteId, json::object d) {
    d["clienteId"] = aJ(clienteId);
    return Almacen::yo().guardar(QStringLiteral("poliza"), d);
}

// Keeps the order, which is what ordenYTotal checks.
QStringList ids(const QList<RegistroPtr>& l) {
    QStringList r;
    for (const RegistroPtr& p : l)
        r << p->id;
    return r;
}

} // namespace

class TestDatosFicha : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;

private slots:
    // Qt Test calls init before each test function and each table row, and cleanup after it, so
    // policies and appointments saved by one test don't reach the next.
    void init() { m_entorno = std::make_unique<EntornoPrueba>(); }
    // The old environment has to end here. If init merely assigned over it, make_unique would
    // build the new one while the old one was still alive.
    void cleanup() { m_entorno.reset(); }

    // One client with a field of each kind: filled in, blank, a valid date, an invalid date, and a
    // note of two lines.
    void lineas() {
        Registro c;
        c.datos = {{"nombre", "Ana"},
                   {"dni", "12345678Z"},
                   {"telefono", "   "},
                   {"movil", "600000000"},
                   {"direccion", "C/ Mayor 1"},
                   {"cp", "45001"},
                   {"poblacion", "Toledo"},
                   {"provincia", "Toledo"},
                   {"fechaNacimiento", "1980-02-29"},
                   {"fechaCarnet", "no es fecha"},
                   {"notas", "Llamar\npor la tarde"}};
        const QList<LineaDato> l = lineasDatosCliente(c);
        QStringList etiquetas, valores;
        for (const LineaDato& d : l) {
            etiquetas << d.etiqueta;
            valores << d.valor;
        }
        // The eleven fields give five lines. The phone of three blanks and the unreadable
        // fechaCarnet give none, nombre isn't listed, and the four address fields share one line.
        // The order of the labels is checked too.
        QCOMPARE(etiquetas, (QStringList{"DNI", "Móvil", "Dirección", "Nacimiento", "Observaciones"}));
        // Postcode and town are joined by a blank and the other parts by commas. Toledo appears
        // twice because town and province are not merged when equal.
        QCOMPARE(valores[2], QStringLiteral("C/ Mayor 1, 45001 Toledo, Toledo"));
        QCOMPARE(valores[3], QStringLiteral("Nacido el 29/02/1980"));
        QCOMPARE(textoCopiado(l[0]), QStringLiteral("DNI copiado"));
    }

    void direccion_data() {
        QTest::addColumn<QString>("direccion");
        QTest::addColumn<QString>("cp");
        QTest::addColumn<QString>("poblacion");
        QTest::addColumn<QString>("provincia");
        QTest::addColumn<QString>("linea");
        // A single part must stand alone, with no comma or blank left over from the empty ones.
        QTest::newRow("solo población") << ""
                                        << ""
                                        << "Toledo"
                                        << ""
                                        << "Toledo";
        // Without a town, the postcode stands as a part of its own between the commas.
        QTest::newRow("cp sin población") << "C/ Sol 2"
                                          << "28001"
                                          << ""
                                          << "Madrid"
                                          << "C/ Sol 2, 28001, Madrid";
        // An empty expected text means that no address line is made at all, not a line with an
        // empty value.
        QTest::newRow("nada") << ""
                              << ""
                              << ""
                              << ""
                              << "";
    }
    void direccion() {
        QFETCH(QString, direccion);
        QFETCH(QString, cp);
        QFETCH(QString, poblacion);
        QFETCH(QString, provincia);
        QFETCH(QString, linea);
        Registro c;
        // This field, the same in every row, gives a second line to compare with. An omitted
        // address then shows as a list of one line, and a present one as a list of two with the
        // address first.
        c.datos = {{"direccion", aJ(direccion)},
                   {"cp", aJ(cp)},
                   {"poblacion", aJ(poblacion)},
                   {"provincia", aJ(provincia)},
                   {"fechaCarnet", "2001-06-15"}};
        const QList<LineaDato> l = lineasDatosCliente(c);
        if (linea.isEmpty()) {
            QCOMPARE(l.size(), 1);
            QCOMPARE(l[0].valor, QStringLiteral("Carné desde 15/06/2001"));
        } else {
            QCOMPARE(l.size(), 2);
            QCOMPARE(l[0].valor, linea);
        }
    }

    // The policies are saved in an order different from the expected one, with premiums written in
    // several ways: "500", "1.200,50" and "99,50 €".
    void ordenYTotal() {
        const RegistroPtr a = poliza("c1", {{"ramo", "Hogar"}, {"estado", "Anulada"}, {"prima", "500"}});
        const RegistroPtr b =
            poliza("c1", {{"ramo", "Automóvil"}, {"estado", "Vigente"}, {"prima", "1.200,50"}});
        const RegistroPtr c =
            poliza("c1", {{"ramo", "Vida"}, {"estado", "En trámite"}, {"prima", "99,50 €"}});
        // Neither the policy of another client nor the deleted one below may enter the list.
        // Either would add 1000 to the total.
        poliza("c2", {{"ramo", "Vida"}, {"prima", "1000"}});
        const RegistroPtr borrada = poliza("c1", {{"ramo", "Salud"}, {"prima", "1000"}});
        Almacen::yo().borrar(borrada->id);
        const QList<RegistroPtr> l = polizasOrdenadas(QStringLiteral("c1"));
        // The cancelled policy goes last although it was saved first.
        QCOMPARE(ids(l), (QStringList{b->id, c->id, a->id}));
        // 1200.50 + 99.50 = 1300.00. The cancelled policy stays in the list, but its 500 isn't
        // added.
        QCOMPARE(totalPrimas(l), std::optional<double>(1300.0));
        QCOMPARE(textoTotalPrimas(1300), QStringLiteral("Total primas en vigor: 1.300,00 €"));
        // One policy: no total line; two policies, both cancelled: a line of nothing in force.
        QCOMPARE(totalPrimas({b}), std::nullopt);
        QCOMPARE(totalPrimas({a, a}), std::optional<double>(0.0));
    }

    void citas() {
        // The dates run every 20 days from 21 January 2025. Number 6 falls on 1 May 2025 and
        // number 20, 400 days after 1 January 2025, on 5 February 2026.
        for (int i = 1; i <= 20; ++i)
            Almacen::yo().guardar(QStringLiteral("cita"),
                                  {{"clienteId", "c1"},
                                   {"titulo", aJ(QStringLiteral("Cita %1").arg(i))},
                                   {"fecha", aJ(QDate(2025, 1, 1).addDays(i * 20).toString(Qt::ISODate))},
                                   {"hora", "10:00"}});
        // Later than all the others, so it would be first in the list if appointments of other
        // clients were not left out.
        Almacen::yo().guardar(QStringLiteral("cita"), {{"clienteId", "c2"}, {"fecha", "2030-01-01"}});
        const QList<RegistroPtr> l = citasCliente(QStringLiteral("c1"));
        // The list stops at 15: numbers 20 down to 6 stay, and the five oldest drop out.
        QCOMPARE(l.size(), 15);
        // Latest first, future ones included.
        QCOMPARE(l.first()->s("titulo"), QStringLiteral("Cita 20"));
        QCOMPARE(l.last()->s("titulo"), QStringLiteral("Cita 6"));
        QCOMPARE(lineaCita(*l.first()), QStringLiteral("05/02/2026 10:00  Cita 20"));
        Registro sinFecha;
        sinFecha.datos = {{"fecha", "luego"}, {"hora", "09:00"}, {"titulo", "X"}};
        // An unreadable date becomes an empty text, but the blank after it stays, so the line
        // begins with a blank.
        QCOMPARE(lineaCita(sinFecha), QStringLiteral(" 09:00  X"));
    }

    // Each row is a policy as JSON with the texts and flags of its card. All are worked out for 7
    // March 2025 with a notice of 30 days.
    void tarjeta_data() {
        QTest::addColumn<QString>("datos");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("estado");
        QTest::addColumn<QString>("detalle");
        QTest::addColumn<QString>("renovacion");
        QTest::addColumn<bool>("pronto");
        QTest::addColumn<bool>("anulada");
        // The stored date is a year old, so the yearly renewal moves it to 17/03/2025, ten days
        // ahead and within the 30. A policy in force shows no state, and the form of payment goes
        // to lower case.
        QTest::newRow("auto pronto")
            << R"({"ramo":"Automóvil","compania":"Mapfre","numero":"A-1","estado":"Vigente","vencimiento":"2024-03-17","renovacion":"Anual","prima":"450","formaPago":"Semestral","matricula":"1234ABC"})"
            << "Automóvil · Mapfre"
            << ""
            << "Póliza A-1 · 1234ABC"
            << "Renueva el 17/03/2025   ·   450,00 € (semestral)" << true << false;
        // 21 April is 45 days after 7 March, beyond the 30, so pronto is false. Without a number,
        // plate or premium, their parts of the card are left out.
        QTest::newRow("45 días")
            << R"({"ramo":"Vida","compania":"AXA","estado":"Vigente","vencimiento":"2024-04-21","renovacion":"Anual"})"
            << "Vida · AXA"
            << ""
            << ""
            << "Renueva el 21/04/2025" << false << false;
        // The stored date is still to come, so it is the next renewal as it stands. A state other
        // than in force is shown in upper case.
        QTest::newRow("en trámite")
            << R"({"ramo":"Hogar","compania":"Ocaso","estado":"En trámite","vencimiento":"2025-12-01","renovacion":"Anual"})"
            << "Hogar · Ocaso"
            << "EN TRÁMITE"
            << ""
            << "Renueva el 01/12/2025" << false << false;
        // A policy that doesn't renew keeps its stored date, and as that has passed there is no
        // next one to show.
        QTest::newRow("sin renovación pasada")
            << R"({"ramo":"Viaje","compania":"AXA","estado":"Vigente","vencimiento":"2024-01-01","renovacion":"Sin renovación","prima":"30"})"
            << "Viaje · AXA"
            << ""
            << ""
            << "Sin vencimiento   ·   30,00 € ()" << false << false;
        // By its dates it would renew on 10/03/2025, in three days, but a cancelled policy has no
        // renewal and so is never soon.
        QTest::newRow("anulada")
            << R"({"ramo":"Hogar","compania":"AXA","estado":"Anulada","vencimiento":"2024-03-10","renovacion":"Anual"})"
            << "Hogar · AXA"
            << "ANULADA"
            << ""
            << "Sin vencimiento" << false << true;
    }
    void tarjeta() {
        QFETCH(QString, datos);
        QFETCH(QString, titulo);
        QFETCH(QString, estado);
        QFETCH(QString, detalle);
        QFETCH(QString, renovacion);
        QFETCH(bool, pronto);
        QFETCH(bool, anulada);
        Registro p;
        p.tipo = "poliza";
        p.datos = json::parse(datos.toStdString()).as_object();
        // The date and the days of notice are passed in, so these results don't depend on the
        // clock.
        const TextosTarjeta t = textosTarjeta(p, QDate(2025, 3, 7), 30);
        QCOMPARE(t.titulo, titulo);
        QCOMPARE(t.estado, estado);
        QCOMPARE(t.detalle, detalle);
        QCOMPARE(t.renovacion, renovacion);
        QCOMPARE(t.pronto, pronto);
        QCOMPARE(t.anulada, anulada);
    }

    void enlaceYPregunta() {
        Registro p;
        p.datos = {{"ramo", "Hogar"}, {"compania", "Mapfre"}, {"numero", "H-9"}};
        // Without a link of its own, the policy offers the web of its insurer, and the hint names
        // the insurer.
        TextosTarjeta t = textosTarjeta(p, QDate(2025, 3, 7), 30);
        QCOMPARE(t.ayudaEnlace, QStringLiteral("Abrir la web de Mapfre"));
        QCOMPARE(t.preguntaBorrar, QStringLiteral("¿Eliminar el seguro Hogar de Mapfre (H-9)?"));
        p.datos["enlace"] = "https://x.es";
        // An empty number removes the brackets from the question too. The texts are built again
        // after the change because t holds those of the earlier data.
        p.datos["numero"] = "";
        t = textosTarjeta(p, QDate(2025, 3, 7), 30);
        QCOMPARE(t.ayudaEnlace, QStringLiteral("Abrir la página del seguro"));
        QCOMPARE(t.preguntaBorrar, QStringLiteral("¿Eliminar el seguro Hogar de Mapfre?"));
    }
};

// Defines main() without a graphical application. The .moc include has to stay in this file, where
// the Q_OBJECT class is defined.
QTEST_GUILESS_MAIN(TestDatosFicha)
#include "test_datos_ficha.moc"
