/*
 * Checks how the store's configuration is put together: built-in defaults, over them the values
 * saved in the record "config-general", and for the base folder a value kept in the local
 * settings. Every test sets up its own EntornoPrueba before it first asks for the store, then
 * saves values and reads them back through the accessors.
 */
#include "datos/almacen.h"
#include "datos/config_defecto.h"
#include "entorno_prueba.h"

#include <QDir>
#include <QTest>

class TestConfiguracion : public QObject {
    Q_OBJECT

private slots:
    void porDefecto() {
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        const json::array cs = a.companias();
        QCOMPARE(int(cs.size()), 15);
        QCOMPARE(cs.front().at("nombre").as_string(), "Allianz");
        QCOMPARE(cs.back().at("nombre").as_string(), "Otra");
        QCOMPARE(cs.back().at("web").as_string(), "");
        // Stops before the last entry, "Otra", whose web is empty. With 15 companies k runs from 0
        // to 13; writing k + 1 on the left avoids the unsigned wrap of size() - 1 on an empty
        // list.
        for (size_t k = 0; k + 1 < cs.size(); ++k) {
            QVERIFY(cs[k].at("web").as_string().starts_with("https://www."));
            QCOMPARE(cs[k].at("telefono").as_string(), "");
        }
        QCOMPARE(a.ramos().size(), 15);
        QCOMPARE(a.ramos().first(), QStringLiteral("Automóvil"));
        QCOMPARE(a.ramos().last(), QStringLiteral("Otros"));
        QCOMPARE(a.diasAviso(), 30);
        QVERIFY(a.pestanasExtra().isEmpty());
        QVERIFY(a.ramosGrupo().isEmpty());
        // With no such key among the defaults, ramosGrupo() has to answer an empty map for a
        // missing key.
        QVERIFY(!kConfigPorDefecto().contains("ramosGrupo"));
        QCOMPARE(a.cfg().at("nombreCorreduria").as_string(), "Señores Quelmar");
    }

    void guardarConfigEscribeTodo() {
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        // One key is passed, yet the saved record must hold every default as well, with 45 in
        // place of 30.
        a.guardarConfig(json::object{{"diasAviso", 45}});
        const RegistroPtr r = a.porId("config-general");
        QVERIFY(r);
        QCOMPARE(r->tipo, QStringLiteral("config"));
        QVERIFY(r->sucio);
        for (const auto& kv : kConfigPorDefecto())
            if (kv.key() != "diasAviso") QCOMPARE(r->datos.at(kv.key()), kv.value());
        QCOMPARE(r->i("diasAviso"), 45);
        QCOMPARE(a.diasAviso(), 45);
    }

    void listaGuardadaReemplaza() {
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        a.guardar("config",
                  json::object{{"ramos", json::array{"Hogar", "Vida"}},
                               {"ramosGrupo", json::object{{"Vida", "salud"}, {"X", 3}}}},
                  "config-general");
        // A stored list takes the place of the default one and is not merged with it: 2 entries,
        // not 15 or 17.
        QCOMPARE(a.ramos(), (QStringList{"Hogar", "Vida"}));
        QCOMPARE(int(a.companias().size()), 15); // keys not stored keep their defaults
        QCOMPARE(a.ramosGrupo().value("Vida"), QStringLiteral("salud"));
        // A number in this map is read as its text.
        QCOMPARE(a.ramosGrupo().value("X"), QStringLiteral("3"));
        a.borrar("config-general");
        QCOMPARE(a.ramos().size(), 15);
    }

    void tiposIncorrectosNoRompen() {
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        a.guardar("config",
                  json::object{{"ramos", json::array{"Hogar", 5}},
                               {"diasAviso", "muchos"},
                               {"pestanasExtra", "notas"},
                               {"companias", json::array{json::object{{"nombre", "Mía"}}, "Suelta"}}},
                  "config-general");
        // In this list the number is dropped, not turned into "5".
        QCOMPARE(a.ramos(), QStringList{"Hogar"});
        QCOMPARE(a.diasAviso(), 30);
        QVERIFY(a.pestanasExtra().isEmpty());
        // The loose text is dropped and the object stays, so the answer is 1 and not the 15
        // defaults.
        QCOMPARE(int(a.companias().size()), 1);
    }

    void carpetaBase() {
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        const QString perfil = qEnvironmentVariable("USERPROFILE");
        QCOMPARE(a.carpetaBase(), QDir::toNativeSeparators(perfil + "/Documents/Clientes Señores Quelmar"));
        // An empty stored value counts as not set, so the default folder applies again.
        a.guardarLocal("carpetaBase", "");
        QCOMPARE(a.carpetaBase(), QDir::toNativeSeparators(perfil + "/Documents/Clientes Señores Quelmar"));
        a.guardarLocal("carpetaBase", "/srv/clientes");
        QCOMPARE(a.carpetaBase(), QStringLiteral("/srv/clientes"));
    }
};

QTEST_GUILESS_MAIN(TestConfiguracion)
#include "test_configuracion.moc"
