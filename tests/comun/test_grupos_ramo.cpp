/*
 * Checks how the name of an insurance branch is sorted into one of seven groups, and which icon it
 * gets. grupoPorNombre decides from the words of the name alone; grupoDe first looks in the
 * "ramosGrupo" map of the stored settings and falls back to the name; grupoPoliza and esAuto apply
 * that answer to a policy record. The branch icon comes from the name by rules of its own and
 * ignores the settings. Tests that reach the store create an EntornoPrueba first, so what they
 * save does not pass to the next test.
 */
#include "comun/grupos_ramo.h"
#include "datos/almacen.h"
#include "entorno_prueba.h"

#include <QTest>

class TestGruposRamo : public QObject {
    Q_OBJECT

private slots:
    void tabla() {
        const auto& g = gruposRamo();
        QCOMPARE(g.size(), 7);
        QStringList ids, etiquetas, colores;
        for (const GrupoRamo& x : g)
            ids << x.id, etiquetas << x.etiqueta, colores << x.color;
        // The extra parentheses keep the preprocessor from splitting the braced list at its commas
        // into more macro arguments.
        QCOMPARE(ids, (QStringList{"autos", "hogar", "comunidades", "comercio", "vida", "salud", "otros"}));
        QCOMPARE(etiquetas,
                 (QStringList{"Autos", "Hogar", "Comunidades", "Comercio", "Vida", "Salud", "Otros ramos"}));
        QCOMPARE(colores,
                 (QStringList{"#1F7A8C", "#8D6E63", "#5C6BC0", "#00897B", "#AD1457", "#2E7D32", "#6D4C41"}));
        // The indexes 0 and 6 rely on the order checked above: "autos" comes first and "otros",
        // the fallback, last.
        QCOMPARE(g[0].icono, iconos::coche);
        QCOMPARE(g[6].icono, iconos::escudo);
    }

    void normalizar_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("normal");
        // The ñ is a letter of its own and stays, while the ú of the same word loses its accent.
        QTest::newRow("ñ se queda") << "Ñandú"
                                    << "ñandu";
        QTest::newRow("diéresis y cedilla") << "Pingüino Çà"
                                            << "pinguino ca";
        QTest::newRow("todas las tildes") << "ÁÉÍÓÚÜÀÈÒÇ áéíóúüàèòç"
                                          << "aeiouuaeoc aeiouuaeoc";
        // Only a fixed set of letters is folded. The ê keeps its circumflex and Ø is merely put in
        // lower case, so a general removal of accents would break this row.
        QTest::newRow("otras letras no se pliegan") << "âêß Ø"
                                                    << "âêß ø";
        // Spaces and punctuation pass through, so a caller that wants trimmed text must trim it
        // itself.
        QTest::newRow("sin recortar") << "  A-b/1  "
                                      << "  a-b/1  ";
        QTest::newRow("vacío") << ""
                               << "";
    }
    void normalizar() {
        QFETCH(QString, texto);
        QFETCH(QString, normal);
        QCOMPARE(::normalizar(texto), normal);
    }

    void grupoPorNombre_data() {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("grupo");
        // Names are matched by the words in them, whatever their case or accents, and blank or
        // unmatched names go to "otros". Where a name fits two groups, the one earlier in the
        // table wins in these rows: "Vida y hogar" gives "hogar", "Comercio y autos" gives "autos"
        // and "Local de comunidad" gives "comunidades". Reordering the checks would change those
        // answers.
        const char* casos[][2] = {
            {"Automóvil", "autos"},
            {"Moto", "autos"},
            {"Camión / furgoneta", "autos"},
            {"Hogar", "hogar"},
            {"Comunidad", "comunidades"},
            {"Comercio", "comercio"},
            {"Empresa / pyme", "comercio"},
            {"Vida", "vida"},
            {"Salud", "salud"},
            {"Accidentes", "otros"},
            {"Decesos", "otros"},
            {"Responsabilidad civil", "otros"},
            {"Mascotas", "otros"},
            {"Viaje", "otros"},
            {"Otros", "otros"},
            {"", "otros"},
            {"   ", "otros"},
            {"AUTOMÓVIL", "autos"},
            {"Furgonetas de reparto", "autos"},
            {"Camión", "autos"},
            {"Vivienda habitual", "hogar"},
            {"Comunidad de propietarios", "comunidades"},
            {"Multirriesgo pyme", "comercio"},
            {"Negocios", "comercio"},
            {"Local comercial", "comercio"},
            {"Vida riesgo", "vida"},
            {"Asistencia médica", "salud"},
            {"Dental", "salud"},
            {"Vida y hogar", "hogar"},
            {"Comercio y autos", "autos"},
            {"Local de comunidad", "comunidades"},
            {"Seguro de motor", "autos"},
            {"Flota de tractores", "autos"},
        };
        // The empty name needs a label of its own to be recognisable in the test output. The names
        // are decoded as UTF-8 because they carry accents.
        for (const auto& c : casos)
            QTest::newRow(c[0][0] ? c[0] : "(vacío)") << QString::fromUtf8(c[0]) << c[1];
    }
    void grupoPorNombre() {
        QFETCH(QString, nombre);
        QFETCH(QString, grupo);
        QCOMPARE(::grupoPorNombre(nombre), grupo);
        // grupoDe reads the stored settings, so the environment has to exist before the call; the
        // check above needs no store.
        EntornoPrueba e;
        QCOMPARE(grupoDe(nombre), grupo); // no overrides: the same answer
    }

    void sobrescrituras() {
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        // The map goes from branch name to group id. "vida" is a real id and takes effect; "nada"
        // is none, so "Hogar" falls back to its name.
        a.guardarConfig(
            json::object{{"ramosGrupo", json::object{{"Accidentes", "vida"}, {"Hogar", "nada"}}}});
        QCOMPARE(grupoDe("Accidentes"), QStringLiteral("vida"));
        QCOMPARE(grupoDe("accidentes"), QStringLiteral("otros")); // the key is compared exactly
        QCOMPARE(grupoDe("Hogar"), QStringLiteral("hogar"));      // an unknown group is ignored
        // This save replaces the map just used. "Accidentes" was "vida" a moment ago and must now
        // fall back to "otros", so overrides remembered from an earlier save may not linger.
        a.guardarConfig(json::object{{"ramosGrupo", json::object{{"Accidentes", "bogus"}}}});
        QCOMPARE(grupoDe("Accidentes"), QStringLiteral("otros"));
        a.guardarConfig(json::object{{"ramosGrupo", json::object{{"Moto", "salud"}}}});
        Registro p;
        p.datos["ramo"] = "Moto";
        QCOMPARE(grupoPoliza(p), QStringLiteral("salud"));
        // esAuto follows the group and not the name: a "Moto" moved to "salud" no longer counts as
        // a car policy.
        QVERIFY(!esAuto(p));
        // Deleting the settings record drops the overrides at once, and "Moto" is back in "autos"
        // by its name.
        a.borrar("config-general");
        QCOMPARE(grupoPoliza(p), QStringLiteral("autos"));
        QVERIFY(esAuto(p));
        QCOMPARE(::iconoRamo("Moto"), iconos::moto); // overrides do not change the branch icon
    }

    void sobrescriturasDeOtroAlmacen() {
        {
            // The inner block ends the first environment before the second begins. If overrides
            // were remembered across stores, "Viaje" would still answer "vida" below.
            EntornoPrueba e;
            Almacen::yo().guardarConfig(json::object{{"ramosGrupo", json::object{{"Viaje", "vida"}}}});
            QCOMPARE(grupoDe("Viaje"), QStringLiteral("vida"));
        }
        EntornoPrueba e; // a fresh store must not see the former one's settings
        QCOMPARE(grupoDe("Viaje"), QStringLiteral("otros"));
    }

    void polizaSinRamo() {
        EntornoPrueba e;
        // The record has no "ramo" key at all, which must work like an empty name and not fail.
        Registro p;
        QCOMPARE(grupoPoliza(p), QStringLiteral("otros"));
        QVERIFY(!esAuto(p));
    }

    void grupoPorId_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("etiqueta");
        QTest::newRow("autos") << "autos"
                               << "Autos";
        QTest::newRow("salud") << "salud"
                               << "Salud";
        // An id that matches nothing yields the last group, so callers always get a usable label,
        // colour and icon.
        QTest::newRow("vacío") << ""
                               << "Otros ramos";
        QTest::newRow("polizas") << "polizas"
                                 << "Otros ramos";
        // Ids are compared exactly, unlike branch names: "Autos" is a label, not the id "autos".
        QTest::newRow("mayúsculas") << "Autos"
                                    << "Otros ramos";
    }
    void grupoPorId() {
        QFETCH(QString, id);
        QFETCH(QString, etiqueta);
        QCOMPARE(::grupoPorId(id).etiqueta, etiqueta);
    }

    void iconoRamo_data() {
        QTest::addColumn<QString>("ramo");
        QTest::addColumn<QString>("icono");
        // Order matters here too: "Motocicleta y coche" gets the motorcycle. The words known are
        // not those of the groups: "Vivienda" belongs to "hogar" by name but has no icon of its
        // own and gets the shield.
        const char* casos[][2] = {
            {"Moto", "two_wheeler"},
            {"Camión / furgoneta", "local_shipping"},
            {"Furgoneta", "local_shipping"},
            {"Automóvil", "directions_car"},
            {"Coche", "directions_car"},
            {"Hogar", "home"},
            {"Comunidad", "apartment"},
            {"Comercio", "storefront"},
            {"Empresa / pyme", "business"},
            {"Pyme", "business"},
            {"Vida", "favorite_border"},
            {"Salud", "local_hospital"},
            {"Accidentes", "personal_injury"},
            {"Decesos", "spa"},
            {"Responsabilidad civil", "gavel"},
            {"Mascotas", "pets"},
            {"Viaje", "flight"},
            {"Vivienda", "shield"},
            {"", "shield"},
            {"Motocicleta y coche", "two_wheeler"},
            {"AUTOMÓVIL", "directions_car"},
        };
        for (const auto& c : casos)
            QTest::newRow(c[0][0] ? c[0] : "(vacío)") << QString::fromUtf8(c[0]) << c[1];
    }
    void iconoRamo() {
        QFETCH(QString, ramo);
        QFETCH(QString, icono);
        QCOMPARE(QString::fromLatin1(::iconoRamo(ramo).nombre), icono);
    }

    void iconoDeRamoYDeGrupo() {
        EntornoPrueba e;
        // A branch may have a finer icon than its group: "Moto" shows a motorcycle inside a group
        // drawn as a car, and "Decesos" has its own within "otros". "Vivienda" is the reverse, a
        // known group with the default icon.
        QCOMPARE(::iconoRamo("Moto"), iconos::moto);
        QCOMPARE(::grupoPorId(grupoDe("Moto")).icono, iconos::coche);
        QCOMPARE(::grupoPorId(grupoDe("Decesos")).id, QStringLiteral("otros"));
        QCOMPARE(::iconoRamo("Decesos"), iconos::loto);
        QCOMPARE(::grupoPorId(grupoDe("Vivienda")).id, QStringLiteral("hogar"));
        QCOMPARE(::iconoRamo("Vivienda"), iconos::escudo);
    }
};

QTEST_GUILESS_MAIN(TestGruposRamo)
#include "test_grupos_ramo.moc"
