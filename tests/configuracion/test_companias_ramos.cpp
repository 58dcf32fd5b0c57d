// The rules of the companies and branches lists, on the real store.
#include "comun/grupos_ramo.h"
#include "configuracion/companias_ramos.h"
#include "datos/almacen.h"
#include "datos/config_defecto.h"
#include "entorno_prueba.h"
#include "escritorio/escritorio.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Stores a policy of this company under the branch Hogar and hands back only its id. The tests
// look the record up again by that id after each change, so they see what the store holds then.
QString poliza(const QString& compania) {
    return Almacen::yo().guardar("poliza", {{"compania", aJ(compania)}, {"ramo", "Hogar"}})->id;
}

// Keeps the stored order and repeated names, so a test can check which entry is last and count
// duplicates.
QStringList nombres(const json::array& companias) {
    QStringList res;
    for (const json::value& v : companias)
        res << aQ(v.at("nombre").as_string());
    return res;
}

// Reads a key straight from the configuration record, past the store's accessors, to show what is
// really stored. The result is null both when there is no configuration record and when the record
// lacks the key.
json::value guardado(const char* clave) {
    const RegistroPtr r = Almacen::yo().porId(QString::fromLatin1(kIdConfig));
    if (!r) return nullptr;
    const json::value* v = r->valor(clave);
    return v ? *v : json::value(nullptr);
}

} // namespace

class TestCompaniasRamos : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;

private slots:
    // Qt Test calls this before every test function and every data row, so no test sees another's
    // companies, branches or policies. The environment is in place before the store loads.
    void init() {
        m_entorno = std::make_unique<EntornoPrueba>();
        Almacen::yo().cargar();
    }
    void cleanup() { m_entorno.reset(); }

    void companiasPorNombreSinTocarElOrdenGuardado() {
        const QList<Compania> c = companiasOrdenadas();
        QCOMPARE(c.size(), 15);
        QCOMPARE(c.first().nombre, QStringLiteral("Allianz"));
        QCOMPARE(c.last().nombre, QStringLiteral("Zurich"));
        // "AXA" and "Otra" by lower case: "axa" after "allianz", "otra" between "occident" and "pelayo".
        QCOMPARE(c[1].nombre, QStringLiteral("AXA"));
        // The names in shown order, so that neighbours can be compared by position.
        QStringList orden;
        for (const Compania& x : c)
            orden << x.nombre;
        // If "Otra" were missing, indexOf would give -1, which can never equal the right-hand
        // side, as that is at least 0.
        QCOMPARE(orden.indexOf("Otra"), orden.indexOf("Occident") + 1);
        // The stored list still ends in "Otra", which the sorted one shows in the middle: sorting
        // works on a copy.
        QCOMPARE(nombres(Almacen::yo().companias()).last(), QStringLiteral("Otra"));

        // Stored in another order, with a lower-case name: shown sorted, kept as stored.
        guardarCompania(std::nullopt, Compania{"aseguradora local", "", "900"});
        // Compared by character code, a lower-case "a" would come after "Zurich". Compared in
        // lower case the order is "allianz", "aseguradora local", "axa", so the new name is
        // second.
        QCOMPARE(companiasOrdenadas().first().nombre, QStringLiteral("Allianz"));
        QCOMPARE(companiasOrdenadas()[1].nombre, QStringLiteral("aseguradora local"));
        QCOMPARE(nombres(Almacen::yo().companias()).last(), QStringLiteral("aseguradora local"));
    }

    // The separator appears only when both the web and the telephone are there; one alone stands
    // without it.
    void lineaDeCompania_data() {
        QTest::addColumn<QString>("web");
        QTest::addColumn<QString>("telefono");
        QTest::addColumn<QString>("linea");
        QTest::newRow("las dos") << "mapfre.es"
                                 << "900 1"
                                 << "mapfre.es  ·  900 1";
        QTest::newRow("solo web") << "mapfre.es"
                                  << ""
                                  << "mapfre.es";
        QTest::newRow("solo teléfono") << ""
                                       << "900 1"
                                       << "900 1";
        QTest::newRow("ninguna") << ""
                                 << ""
                                 << "";
    }
    void lineaDeCompania() {
        QFETCH(QString, web);
        QFETCH(QString, telefono);
        QFETCH(QString, linea);
        // The extra parentheses keep the commas inside the braces from being read as further
        // arguments of the macro.
        QCOMPARE((Compania{"X", web, telefono}.linea()), linea);
    }

    void renombrarCambiaSusPolizasVivas() {
        Almacen& a = Almacen::yo();
        const QString p1 = poliza("Mapfre"), p2 = poliza("Mapfre"), otra = poliza("AXA");
        const QString borrada = poliza("Mapfre");
        // A deleted policy stays in the store as a record, so porId() still finds it below and can
        // show that the renaming passed it by.
        a.borrar(borrada);
        // Set up after the four policies and the deletion, so it counts only the changes made by
        // the renaming.
        QSignalSpy cambios(&a, &Almacen::cambio);
        const qint64 modAntes = a.porId(p1)->mod;
        const qint64 modOtra = a.porId(otra)->mod;
        const qint64 modBorrada = a.porId(borrada)->mod;

        // The form values carry blanks on purpose: the name and the web must be stored trimmed.
        // The result is the number of policies renamed.
        const int n =
            aceptarCompania(Compania{"Mapfre", "https://www.mapfre.es", ""},
                            {{"nombre", "  Mapfre España "}, {"web", " www.mapfre.es "}, {"telefono", ""}});
        // p1 and p2 only: one of the other two belongs to AXA and the other is deleted.
        QCOMPARE(n, 2);
        for (const QString& id : {p1, p2}) {
            QCOMPARE(a.porId(id)->s("compania"), QStringLiteral("Mapfre España"));
            // A renamed policy is marked like one edited by hand, and its other fields stay as
            // they were.
            QVERIFY(a.porId(id)->sucio);
            QCOMPARE(a.porId(id)->s("ramo"), QStringLiteral("Hogar"));
        }
        QVERIFY(a.porId(p1)->mod > modAntes);
        QCOMPARE(a.porId(otra)->mod, modOtra);
        QCOMPARE(a.porId(borrada)->mod, modBorrada);
        QCOMPARE(a.porId(borrada)->s("compania"), QStringLiteral("Mapfre"));
        // Each policy and the list are ordinary changes.
        QCOMPARE(cambios.count(), 3);
        const QStringList lista = nombres(a.companias());
        QVERIFY(!lista.contains("Mapfre"));
        // The renamed entry moves to the end of the stored list, after "Otra", and does not keep
        // the old one's place.
        QCOMPARE(lista.last(), QStringLiteral("Mapfre España"));
        QCOMPARE(aQ(a.companias().back().at("web").as_string()), QStringLiteral("www.mapfre.es"));
        QCOMPARE(polizasConCompania("Mapfre España"), 2);
        // Zero although the deleted policy still says "Mapfre": only live policies are counted.
        QCOMPARE(polizasConCompania("Mapfre"), 0);
    }

    // Saving a company whose name stays the same may change its web, but must leave the policies
    // with their old mod, so that they do not count as changed.
    void sinCambioDeNombreNoSeTocanLasPolizas() {
        Almacen& a = Almacen::yo();
        const QString p = poliza("Mapfre");
        const qint64 mod = a.porId(p)->mod;
        QCOMPARE(aceptarCompania(Compania{"Mapfre", "", ""}, {{"nombre", "Mapfre"}, {"web", "mapfre.es"}}),
                 0);
        QCOMPARE(a.porId(p)->mod, mod);
        QCOMPARE(polizasConCompania("Mapfre"), 1);
        // A new company renames nothing, even with the name of a policy's company.
        poliza("Nueva");
        // With no previous company there is no old name to look for, so the policy saved just
        // above is not counted.
        QCOMPARE(aceptarCompania(std::nullopt, {{"nombre", "Nueva"}}), 0);
        QCOMPARE(nombres(a.companias()).count("Nueva"), 1);
    }

    void duplicadosYBorrado() {
        Almacen& a = Almacen::yo();
        // Adding does not look for an entry of the same name: the 15 default companies become 16,
        // two of them AXA.
        guardarCompania(std::nullopt, Compania{"AXA", "otra.es", ""});
        QCOMPARE(nombres(a.companias()).count("AXA"), 2);
        // Removing by name takes every entry of that name; policies keep it.
        const QString p = poliza("AXA");
        // A previous company with no new one means removal. Only the name is compared: the web
        // here is empty, yet the entry with "otra.es" goes too, which leaves 16 - 2 = 14.
        guardarCompania(Compania{"AXA", "", ""}, std::nullopt);
        QCOMPARE(nombres(a.companias()).count("AXA"), 0);
        QCOMPARE(a.companias().size(), size_t(14));
        QCOMPARE(a.porId(p)->s("compania"), QStringLiteral("AXA"));
    }

    void webAbrible_data() {
        QTest::addColumn<QString>("web");
        QTest::addColumn<QString>("destino"); // empty: not opened
        QTest::newRow("dominio desnudo") << "mapfre.es"
                                         << "https://mapfre.es";
        QTest::newRow("dominio con ruta y blancos") << "  allianz.es/mediadores "
                                                    << "https://allianz.es/mediadores";
        // How brokers write a company's web: taken as a web address, as Windows takes it.
        QTest::newRow("www sin esquema") << "www.allianz.es"
                                         << "https://www.allianz.es";
        QTest::newRow("www con ruta") << " WWW.axa.es/empresas"
                                      << "https://WWW.axa.es/empresas";
        QTest::newRow("dos puntos sin www") << "seguros.mapfre.es"
                                            << "";
        QTest::newRow("https") << "https://www.axa.es/a?b=1"
                               << "https://www.axa.es/a?b=1";
        QTest::newRow("http mayúsculas") << "HTTP://Ocaso.es"
                                         << "HTTP://Ocaso.es";
        QTest::newRow("vacía") << "   "
                               << "";
        QTest::newRow("fichero") << "file:///etc/passwd"
                                 << "";
        QTest::newRow("programa windows") << "C:\\Windows\\System32\\calc.exe"
                                          << "";
        QTest::newRow("carpeta de red") << "\\\\servidor\\compartida\\x.bat"
                                        << "";
        QTest::newRow("ruta absoluta") << "/usr/bin/xterm"
                                       << "";
        QTest::newRow("javascript") << "javascript:alert(1)"
                                    << "";
        QTest::newRow("ftp") << "ftp://ftp.mapfre.es"
                             << "";
        QTest::newRow("correo") << "mailto:siniestros@mapfre.es"
                                << "";
        // An accepted scheme is not enough; there must be a server after it.
        QTest::newRow("sin servidor") << "https://"
                                      << "";
        QTest::newRow("esquema propio") << "ms-settings:privacy"
                                        << "";
    }
    void webAbrible() {
        QFETCH(QString, web);
        QFETCH(QString, destino);
        const std::optional<QString> r = Escritorio::direccionWeb(web);
        // A refused address comes back as nullopt, turned here into an empty string to match the
        // empty "destino" of its row.
        QCOMPARE(r.value_or(QString()), destino);
    }

    void barcosPorLasTresPestanas() {
        Almacen& a = Almacen::yo();
        // An empty tab stores the name, trimmed, and no entry in ramosGrupo; the group is then
        // worked out from the name, which gives "otros".
        QVERIFY(anadirRamo(QStringLiteral("  Barcos "), QString()));
        QCOMPARE(a.ramos().last(), QStringLiteral("Barcos"));
        // The 15 default branches and the new one.
        QCOMPARE(a.ramos().size(), 16);
        QVERIFY(!a.ramosGrupo().contains("Barcos"));
        QCOMPARE(grupoDe("Barcos"), QStringLiteral("otros"));

        ponerGrupo("Barcos", QStringLiteral("autos"));
        QCOMPARE(a.ramosGrupo().value("Barcos"), QStringLiteral("autos"));
        QCOMPARE(grupoDe("Barcos"), QStringLiteral("autos"));
        ponerGrupo("Barcos", QStringLiteral("otros")); // the one its name gives
        QVERIFY(!a.ramosGrupo().contains("Barcos"));
        // Taking out the last entry leaves the key stored as an object. Had the key gone,
        // guardado() would give null.
        QVERIFY(guardado("ramosGrupo").is_object());
        QCOMPARE(grupoDe("Barcos"), QStringLiteral("otros"));
    }

    void ponerGrupoConservaElOrdenGuardado() {
        Almacen::yo().guardarConfig(
            {{"ramosGrupo", {{"Vida", "salud"}, {"Hogar", "comercio"}, {"Moto", "otros"}}}});
        // Hogar gets its new value where it stands. Vida gets the group its own name gives, so its
        // entry is dropped.
        ponerGrupo("Hogar", QStringLiteral("comunidades"));
        ponerGrupo("Vida", QStringLiteral("vida"));
        const json::object rg = guardado("ramosGrupo").as_object();
        QStringList claves;
        for (const auto& [k, v] : rg)
            claves << aQ(k);
        // From Vida, Hogar, Moto only Vida goes and the rest keep their order. A removal that
        // moved the last pair into the gap would give Moto, Hogar.
        QCOMPARE(claves, (QStringList{"Hogar", "Moto"}));
        QCOMPARE(aQ(rg.at("Hogar").as_string()), QStringLiteral("comunidades"));
    }

    void nuevoRamoConPestana() {
        // The tab is given with a capital and stored as the lower-case key "autos".
        QVERIFY(anadirRamo("Drones", QStringLiteral("Autos")));
        QCOMPARE(Almacen::yo().ramosGrupo().value("Drones"), QStringLiteral("autos"));
    }

    // A name is refused when nothing is left after trimming, or when the trimmed name is already
    // in the list.
    void ramosRechazados_data() {
        QTest::addColumn<QString>("nombre");
        QTest::newRow("vacío") << "";
        QTest::newRow("blancos") << "   ";
        QTest::newRow("ya está") << "Hogar";
        QTest::newRow("ya está con blancos") << " Hogar ";
    }
    void ramosRechazados() {
        QFETCH(QString, nombre);
        Almacen& a = Almacen::yo();
        QSignalSpy cambios(&a, &Almacen::cambio);
        QVERIFY(!anadirRamo(nombre, QStringLiteral("Vida")));
        QCOMPARE(cambios.count(), 0);
        // A refusal must not even create the configuration record; the 15 branches counted below
        // are the defaults, which need none.
        QVERIFY(!a.porId(QString::fromLatin1(kIdConfig)));
        QCOMPARE(a.ramos().size(), 15);
    }

    void quitarRamoEnUnSoloCambio() {
        Almacen& a = Almacen::yo();
        // Vida is there twice to show that only its first entry is removed, which leaves Hogar,
        // Vida.
        json::array ramos{"Vida", "Hogar", "Vida"};
        a.guardarConfig({{"ramos", ramos}, {"ramosGrupo", {{"Vida", "salud"}, {"Hogar", "comercio"}}}});
        const QString p = Almacen::yo().guardar("poliza", {{"ramo", "Vida"}})->id;
        QSignalSpy cambios(&a, &Almacen::cambio);
        quitarRamo("Vida");
        // The list and the group map are saved together, so listeners never see one without the
        // other.
        QCOMPARE(cambios.count(), 1);
        QCOMPARE(a.ramos(), (QStringList{"Hogar", "Vida"}));
        QCOMPARE(a.ramosGrupo(), (QHash<QString, QString>{{"Hogar", "comercio"}}));
        // Policies keep the name of a removed branch, as they do with a removed company.
        QCOMPARE(a.porId(p)->s("ramo"), QStringLiteral("Vida"));
    }
};

// Runs without a graphical interface. The moc include after it is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestCompaniasRamos)
#include "test_companias_ramos.moc"
