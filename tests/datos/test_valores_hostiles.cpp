// Whatever another computer sends, the store keeps only what the local file can carry: after a
// merge of hostile values, a save and a reload, the agenda loads whole with the same records.
#include "apoyo/entorno_prueba.h"
#include "apoyo/servidor_falso.h"
#include "base/limites.h"
#include "datos/almacen.h"
#include "datos/sincronizacion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>

namespace {

// Text of an object nested `n` deep (the object itself counting as 1).
std::string anidado(std::size_t n, bool lista = false) {
    std::string t;
    for (std::size_t k = 1; k < n; ++k)
        t += lista ? "{\"a\":[" : "{\"a\":";
    t += "{\"hoja\":1}";
    for (std::size_t k = 1; k < n; ++k)
        t += lista ? "]}" : "}";
    return t;
}

json::object registroEntrante(const std::string& id, qint64 mod, const std::string& datos) {
    json::object r;
    r["id"] = id;
    r["mod"] = mod;
    r["tipo"] = "nota";
    r["datos"] = datos;
    r["borrado"] = 0;
    return r;
}

QByteArray respuesta(const json::array& registros) {
    json::object o;
    o["ok"] = true;
    o["registros"] = registros;
    o["cursor"] = 5;
    return QByteArray::fromStdString(json::serialize(o));
}

// What the store must hold for a "datos" text: its values when they can be kept, none otherwise.
json::object esperado(const std::string& datos) {
    boost::system::error_code ec;
    json::parse_options op;
    op.max_depth = 1000;
    const json::value v = json::parse(datos, ec, {}, op);
    if (ec || !v.is_object() || motivoNoAdmisible(v.get_object())) return {};
    return v.get_object();
}

// A hostile "datos" text, drawn from the kinds of values that have hurt before.
std::string hostil(QRandomGenerator& g) {
    const std::size_t lim = kProfundidadValores;
    switch (g.bounded(12)) {
    case 0:
        return "{\"importe\":1e400}";
    case 1:
        return "{\"importe\":-1e400,\"x\":\"y\"}";
    case 2:
        return "{\"importe\":" + std::string(400, '9') + "}";
    case 3:
        return "{\"n\":[1,2,{\"m\":1e309}]}";
    case 4: // nesting at, just under and just past the limit, through objects or lists
        return anidado(lim - 1 + g.bounded(4), g.bounded(2) == 1);
    case 5:
        return "{\"t\":\"a\\u0000b\",\"u\":\"\\u0001\\u001f\"}";
    case 6:
        return "{\"t\":\"\\ud800\"}"; // a lone surrogate: not JSON that can be read
    case 7:
        return "{\"t\":\"" + std::string(1 << 20, 'x') + "\"}";
    case 8:
        return "{\"k\":1,\"k\":2,\"k\":{\"z\":3}}";
    case 9:
        return "{\"grande\":18446744073709551615,\"negativo\":-9223372036854775808,\"real\":1.5e308}";
    case 10:
        return "[1,2]";
    default:
        return "{\"nombre\":\"Íñigo ñandú\",\"lista\":[true,null,0.1,-0.0,3.0]}";
    }
}

} // namespace

class TestValoresHostiles : public QObject {
    Q_OBJECT

private slots:
    void limitesDeEnteros_data() {
        QTest::addColumn<double>("real");
        QTest::addColumn<bool>("cabe");
        QTest::addColumn<qint64>("entero");
        QTest::newRow("fraccion") << 12.7 << true << qint64(12);
        QTest::newRow("negativo") << -12.7 << true << qint64(-12);
        QTest::newRow("minimo exacto")
            << -9223372036854775808.0 << true << std::numeric_limits<qint64>::min();
        QTest::newRow("2^63") << 9223372036854775808.0 << false << qint64(0);
        QTest::newRow("bajo 2^63") << 9223372036854774784.0 << true << qint64(9223372036854774784LL);
        QTest::newRow("infinito") << std::numeric_limits<double>::infinity() << false << qint64(0);
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << false << qint64(0);
    }
    void limitesDeEnteros() {
        QFETCH(double, real);
        QFETCH(bool, cabe);
        QFETCH(qint64, entero);
        const auto n = enteroDeReal(real);
        QCOMPARE(n.has_value(), cabe);
        if (cabe) QCOMPARE(*n, entero);
        // Every reader of numbers uses this one rule: the accessor of a record too.
        Registro r;
        r.datos["x"] = real;
        QCOMPARE(r.i("x"), cabe ? entero : 0);
    }

    // The values' depth limit is the one the loader and the merge apply.
    void profundidadEnElLimite_data() {
        QTest::addColumn<int>("profundidad");
        QTest::addColumn<bool>("lista");
        for (int d : {int(kProfundidadValores) - 1, int(kProfundidadValores), int(kProfundidadValores) + 1,
                      int(kProfundidadValores) + 2, int(kProfundidadValores) + 3, 64, 65})
            for (bool l : {false, true})
                QTest::addRow("%d%s", d, l ? " listas" : "") << d << l;
    }
    void profundidadEnElLimite() {
        QFETCH(int, profundidad);
        QFETCH(bool, lista);
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        a.cargarDe(e.ficheroAgenda());
        // With lists between the objects every level counts twice, less the innermost.
        const std::size_t real = lista ? std::size_t(2 * profundidad - 1) : std::size_t(profundidad);
        const std::string datos = anidado(std::size_t(profundidad), lista);
        CapturaRegistro log;
        QString error;
        QVERIFY(aplicarRespuesta(a, respuesta({registroEntrante("p", 10, datos)}), {}, &error));
        const RegistroPtr r = a.porId("p");
        QVERIFY(r);
        const bool cabe = real <= kProfundidadValores;
        QCOMPARE(r->datos.empty(), !cabe);
        if (!cabe) QVERIFY(!log.con("sync: registro p llega sin valores").isEmpty());
        a.guardarYa();
        QVERIFY(a.esperarGuardado());
        Almacen::reiniciar();
        Almacen::yo().cargarDe(e.ficheroAgenda());
        QCOMPARE(Almacen::yo().cargadoDe(), e.ficheroAgenda());
        QVERIFY(Almacen::yo().porId("p"));
        QCOMPARE(Almacen::yo().porId("p")->datos, r->datos);
    }

    // The property: random mixes of hostile and ordinary values, merged, saved and loaded again.
    void mezclaGuardadaYRecargada_data() {
        QTest::addColumn<quint64>("semilla");
        for (quint64 s : {1u, 2u, 3u, 17u, 404u})
            QTest::addRow("semilla %llu", s) << s;
    }
    void mezclaGuardadaYRecargada() {
        QFETCH(quint64, semilla);
        EntornoPrueba e;
        QRandomGenerator g(semilla);
        Almacen& a = Almacen::yo();
        a.cargarDe(e.ficheroAgenda());
        a.guardar("cliente", json::object{{"nombre", "Local"}}, "local-1");

        json::array registros;
        std::map<std::string, json::object> esperados;
        for (int k = 0; k < 24; ++k) {
            const std::string id = "h" + std::to_string(k);
            const std::string datos = hostil(g);
            registros.push_back(registroEntrante(id, 100 + k, datos));
            esperados[id] = esperado(datos);
        }
        QString error;
        QVERIFY2(aplicarRespuesta(a, respuesta(registros), {}, &error), qPrintable(error));
        for (const auto& [id, valores] : esperados) {
            const RegistroPtr r = a.porId(QString::fromStdString(id));
            QVERIFY(r);
            QCOMPARE(r->datos, valores);
        }
        // The local form path: the same hostile values saved by this computer's own code.
        json::object propios;
        propios["inf"] = std::numeric_limits<double>::infinity();
        propios["nan"] = std::numeric_limits<double>::quiet_NaN();
        json::value hondo = json::object{{"hoja", 1}};
        for (std::size_t k = 0; k < kProfundidadValores + 2; ++k)
            hondo = json::object{{"a", hondo}};
        propios["hondo"] = hondo;
        propios["nul"] = std::string("a\0b", 3);
        a.guardar("nota", propios, "propio");
        QVERIFY(a.porId("propio")->datos.at("inf").is_null());
        QVERIFY(a.porId("propio")->datos.at("nan").is_null());
        QVERIFY(!motivoNoAdmisible(a.porId("propio")->datos));

        std::vector<RegistroPtr> antes(a.registros().begin(), a.registros().end());
        a.guardarYa();
        QVERIFY(a.esperarGuardado());
        a.guardarYa(); // a second save rotates the first into the backup: both must load
        QVERIFY(a.esperarGuardado());
        for (const QString& fichero : {e.ficheroAgenda(), e.ficheroAgenda() + ".bak"}) {
            Almacen::reiniciar();
            Almacen& b = Almacen::yo();
            b.cargarDe(fichero);
            QCOMPARE(b.cargadoDe(), fichero);
            QCOMPARE(b.registros().size(), antes.size());
            for (size_t k = 0; k < antes.size(); ++k) {
                const RegistroPtr& r = b.registros()[k];
                QCOMPARE(r->id, antes[k]->id);
                QCOMPARE(r->tipo, antes[k]->tipo);
                QCOMPARE(r->mod, antes[k]->mod);
                QCOMPARE(r->sucio, antes[k]->sucio);
                QCOMPARE(r->datos, antes[k]->datos);
            }
            Almacen::reiniciar();
        }
    }

    // A store that somehow holds what no file can carry still writes a file that loads.
    void elEscritorNoEscribeLoQueNoSeLee() {
        EntornoPrueba e;
        Almacen& a = Almacen::yo();
        a.cargarDe(e.ficheroAgenda());
        a.guardar("nota", json::object{{"x", 1}}, "n");
        // Past every entry point: straight into the stored record, as a fault elsewhere could.
        auto& r = const_cast<Registro&>(*a.porId("n"));
        r.datos["inf"] = -std::numeric_limits<double>::infinity();
        json::value hondo = 1;
        for (std::size_t k = 0; k < kProfundidadValores + 5; ++k)
            hondo = json::array{hondo};
        r.datos["hondo"] = hondo;
        a.guardarYa();
        QVERIFY(a.esperarGuardado());
        Almacen::reiniciar();
        Almacen::yo().cargarDe(e.ficheroAgenda());
        QCOMPARE(Almacen::yo().cargadoDe(), e.ficheroAgenda());
        const RegistroPtr n = Almacen::yo().porId("n");
        QVERIFY(n);
        QCOMPARE(n->i("x"), 1);
        QVERIFY(n->datos.at("inf").is_null());
        QVERIFY(!motivoNoAdmisible(n->datos));
    }

    // Numbers a hand-edited file may hold: read as what the writer would have written.
    void fichero_con_numeros_fuera_de_rango() {
        EntornoPrueba e;
        QFile f(e.ficheroAgenda());
        QDir().mkpath(QFileInfo(f).absolutePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(
            R"({"version":1,"cursor":1e400,"registros":[)"
            R"({"id":"a","tipo":"nota","datos":{"v":1e400,"w":2},"mod":3,"borrado":false,"sucio":false}]})");
        f.close();
        Almacen& a = Almacen::yo();
        a.cargar();
        QCOMPARE(a.cargadoDe(), e.ficheroAgenda());
        QCOMPARE(a.cursor(), 0);
        QVERIFY(a.porId("a")->datos.at("v").is_null());
        QCOMPARE(a.porId("a")->i("w"), 2);
    }
};

QTEST_GUILESS_MAIN(TestValoresHostiles)
#include "test_valores_hostiles.moc"
