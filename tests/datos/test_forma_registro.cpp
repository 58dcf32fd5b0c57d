// The record's JSON form has one reference, Registro::aJson / deJson / aServidor. The file is
// written by a faster writer and read by a streaming reader: both are held equal to the reference
// here, on a generated agenda and on records shaped to find the differences.
#include "apoyo/agenda_aleatoria.h"
#include "apoyo/entorno_prueba.h"
#include "datos/almacen.h"
#include "datos/escritor_agenda.h"
#include "datos/escritura_json.h"
#include "datos/lector_agenda.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Equal kinds, equal values and the same order of keys (Boost's own == ignores the order).
bool mismoValor(const json::value& a, const json::value& b, QString* donde) {
    // Kinds are checked first because Boost's == treats a signed and an unsigned integer of equal
    // value as equal. Here 3 held as int64 and 3 held as uint64 already count as different, just
    // as 3 and 3.0 do.
    if (a.kind() != b.kind()) {
        *donde = QStringLiteral("clase distinta: %1 / %2")
                     .arg(aQ(json::serialize(a)).left(80), aQ(json::serialize(b)).left(80));
        return false;
    }
    if (a.is_object()) {
        const auto& x = a.get_object();
        const auto& y = b.get_object();
        // Equal sizes let the loop below move both iterators while testing only the end of x. The
        // comma expression fills in the message and then yields false.
        if (x.size() != y.size()) return *donde = QStringLiteral("otro número de claves"), false;
        auto j = y.begin();
        // Boost.JSON iterates an object in its stored order, so walking both in step compares
        // positions too: {"a":1,"b":2} against {"b":2,"a":1} stops at the first key.
        for (auto i = x.begin(); i != x.end(); ++i, ++j) {
            if (i->key() != j->key())
                return *donde = QStringLiteral("clave %1 frente a %2").arg(aQ(i->key()), aQ(j->key())), false;
            if (!mismoValor(i->value(), j->value(), donde)) return false;
        }
        return true;
    }
    if (a.is_array()) {
        const auto& x = a.get_array();
        const auto& y = b.get_array();
        if (x.size() != y.size()) return *donde = QStringLiteral("otra longitud de lista"), false;
        for (std::size_t k = 0; k < x.size(); ++k)
            if (!mismoValor(x[k], y[k], donde)) return false;
        return true;
    }
    // Only scalars get this far. Doubles are compared exactly, with no tolerance, so a writer that
    // drops a last digit is caught.
    if (a != b) *donde = QStringLiteral("%1 / %2").arg(aQ(json::serialize(a)), aQ(json::serialize(b)));
    return a == b;
}

// Throws on malformed text, so broken output ends the calling test with an exception instead of
// reaching a comparison.
json::value leerJson(const std::string& t) {
    return json::parse(t);
}

// Records picked to differ where writers usually do: escapes, doubles, big and negative
// numbers, empty containers, odd keys, nested lists of maps.
void registrosRebuscados() {
    Almacen& a = Almacen::yo();
    // Control characters, UTF-8 sequences of two, three and four bytes, an empty key and a key
    // that itself needs escaping. The explicit length 3 keeps the NUL inside the string; without
    // it the text would end at "a".
    a.guardar("nota",
              json::object{{"esc", "\"\\/\b\f\n\r\t\x01\x1f\x7f"},
                           {"nul", std::string("a\0b", 3)},
                           {"utf8", "ñÑ€𝄞"},
                           {"", "clave vacía"},
                           {"clave \"rara\"\n", 1}},
              "rebuscado-texto");
    // 3.0 has to come back as a double, since mismoValor tells it from the integer 3. 5e-324 is
    // the smallest positive double, and the uint64 maximum does not fit in an int64.
    a.guardar("nota",
              json::object{{"d", 3.0},
                           {"e", 0.1},
                           {"f", -0.0},
                           {"g", 1e300},
                           {"h", 5e-324},
                           {"i", std::numeric_limits<int64_t>::min()},
                           {"u", std::numeric_limits<uint64_t>::max()},
                           {"b", false},
                           {"n", nullptr}},
              "rebuscado-numeros");
    a.guardar("poliza",
              json::object{{"vacio", json::object()},
                           {"lista", json::array()},
                           {"asegurados",
                            json::array{json::object{{"nombre", "Ana"}, {"dni", "1"}},
                                        json::object{{"nombre", "Luis"}, {"extra", json::array{1, 2}}}}}},
              "rebuscado-anidado");
    // Deleted straight after being stored, so the agenda also holds a record that has gone through
    // borrar.
    a.borrar("rebuscado-anidado");
}

} // namespace

class TestFormaRegistro : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_e;

private slots:
    // Qt Test runs this before each test function and each data row, so every row gets a fresh
    // agenda. The environment comes first because it supplies the path the store loads from.
    void init() {
        m_e = std::make_unique<EntornoPrueba>();
        Almacen::yo().cargarDe(m_e->ficheroAgenda());
        llenarAgendaAleatoria(7, 60, 120, 80);
        registrosRebuscados();
    }
    // The store is dropped while the environment that holds its file still exists.
    void cleanup() {
        Almacen::reiniciar();
        m_e.reset();
    }

    // The file writer gives, record by record, the local form of the reference.
    void escritorIgualAlDeReferencia() {
        Almacen& a = Almacen::yo();
        InstantaneaAgenda ins;
        ins.registros = a.registros();
        ins.local = json::object{{"carpetaBase", "C:\\Clientes"}};
        ins.dispositivo = "abcdef012345";
        const json::value doc = leerJson(serializarAgenda(ins));
        const json::array& escritos = doc.at("registros").as_array();
        // Checked before the loop because the loop indexes the store's records with positions of
        // the written array. Position k must match position k, so the order of the records is
        // tested as well.
        QCOMPARE(escritos.size(), a.registros().size());
        QString donde;
        for (std::size_t k = 0; k < escritos.size(); ++k)
            QVERIFY2(mismoValor(escritos[k], a.registros()[k]->aJson(), &donde),
                     qPrintable(a.registros()[k]->id + ": " + donde));
        QVERIFY2(mismoValor(doc.at("local"), ins.local, &donde), qPrintable(donde));
        // Written in pieces or whole, the text is the same.
        std::string trozos;
        // The callback gathers each piece and returns true to go on. Nothing is flushed here
        // afterwards, so serializarAgenda must have handed over its last piece by the time it
        // returns; otherwise trozos would not parse.
        SalidaJson out(
            [&](const char* p, std::size_t n) {
                trozos.append(p, n);
                return true;
            },
            512);
        QVERIFY(serializarAgenda(ins, out));
        const json::value doc2 = leerJson(trozos);
        QVERIFY2(mismoValor(doc2.at("registros"), doc.at("registros"), &donde), qPrintable(donde));
        // Texts and whole numbers come out byte for byte as Boost.JSON writes them.
        SalidaJson t;
        // With no callback the text stays in the object and is read with texto(). Bytes are
        // compared because parsing would hide a different escape for the same character. This
        // record has no doubles, so their spelling is not pinned here.
        t.valores(a.porId("rebuscado-texto")->datos);
        QCOMPARE(QByteArray::fromStdString(t.texto()),
                 QByteArray::fromStdString(json::serialize(a.porId("rebuscado-texto")->datos)));
    }

    // The server form carries the same values as text.
    void formaDelServidor() {
        QString donde;
        for (const RegistroPtr& r : Almacen::yo().registros()) {
            const json::object s = r->aServidor();
            // The exact count makes a key added to or dropped from the server form fail here, even
            // when "datos" is still right.
            QCOMPARE(s.size(), std::size_t(5));
            QVERIFY(s.at("datos").is_string());
            // "datos" is JSON text inside a JSON string, so it needs a second parse before its
            // values can be compared with the record's own.
            QVERIFY2(mismoValor(leerJson(std::string(s.at("datos").as_string())), r->datos, &donde),
                     qPrintable(r->id + ": " + donde));
        }
    }

    // The streaming reader gives what deJson gives for every element of the same file.
    void lectorIgualAlDeReferencia() {
        Almacen& a = Almacen::yo();
        // The save may still be running when guardarYa returns, so the file is read only once
        // esperarGuardado confirms it has ended.
        a.guardarYa();
        QVERIFY(a.esperarGuardado());
        QString error;
        const auto leida = leerAgenda(m_e->ficheroAgenda(), &error);
        QVERIFY2(leida, qPrintable(error));
        QFile f(m_e->ficheroAgenda());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray b = f.readAll();
        // The reference side parses the very bytes the streaming reader saw, so a difference below
        // comes from the readers and not from the writer.
        const json::array ref = leerJson(b.toStdString()).at("registros").as_array();
        QCOMPARE(leida->registros.size(), ref.size());
        QString donde;
        for (std::size_t k = 0; k < ref.size(); ++k) {
            const auto r = Registro::deJson(ref[k]);
            QVERIFY(r);
            const Registro& l = *leida->registros[k];
            QCOMPARE(l.id, r->id);
            QCOMPARE(l.tipo, r->tipo);
            QCOMPARE(l.mod, r->mod);
            QCOMPARE(l.borrado, r->borrado);
            QCOMPARE(l.sucio, r->sucio);
            QVERIFY2(mismoValor(json::value(l.datos), json::value(r->datos), &donde),
                     qPrintable(l.id + ": " + donde));
        }
    }

    // Elements shaped to part the two readers: both accept them alike or both refuse them.
    void elementosRaros_data() {
        // Rows hold only the element, with no expected result: deJson decides that in
        // elementosRaros, so a new row needs just its text.
        QTest::addColumn<QByteArray>("elemento");
        QTest::newRow("orden cambiado")
            << QByteArray(R"({"sucio":true,"mod":5,"datos":{"a":1},"tipo":"t","id":"x"})");
        QTest::newRow("mod con fraccion") << QByteArray(R"({"id":"x","tipo":"t","mod":12.7})");
        QTest::newRow("mod negativo") << QByteArray(R"({"id":"x","tipo":"t","mod":-12.7})");
        // One more than the int64 maximum, 9223372036854775807, so Boost parses it as uint64. The
        // next row, in exponent form, arrives as a double instead.
        QTest::newRow("mod 2^63") << QByteArray(R"({"id":"x","tipo":"t","mod":9223372036854775808})");
        QTest::newRow("mod 1e19") << QByteArray(R"({"id":"x","tipo":"t","mod":1e19})");
        QTest::newRow("mod 1e400") << QByteArray(R"({"id":"x","tipo":"t","mod":1e400})");
        QTest::newRow("mod texto") << QByteArray(R"({"id":"x","tipo":"t","mod":"5"})");
        QTest::newRow("borrado texto")
            << QByteArray(R"({"id":"x","tipo":"t","mod":1,"borrado":"true","sucio":1})");
        QTest::newRow("sin datos") << QByteArray(R"({"id":"x","tipo":"t","mod":1,"borrado":true})");
        QTest::newRow("datos null") << QByteArray(R"({"id":"x","tipo":"t","mod":1,"datos":null})");
        QTest::newRow("datos lista") << QByteArray(R"({"id":"x","tipo":"t","mod":1,"datos":[]})");
        QTest::newRow("id numero") << QByteArray(R"({"id":1,"tipo":"t","mod":1})");
        // Boost's parser keeps the last of two equal keys, so the reference sees "y" here and the
        // streaming reader has to agree. The repeated "k" inside "datos" likewise ends as 2.
        QTest::newRow("id repetido") << QByteArray(R"({"id":"x","id":"y","tipo":"t","mod":1})");
        QTest::newRow("claves de mas")
            << QByteArray(R"({"id":"x","otra":{"a":[1,{"b":2}]},"tipo":"t","mod":1})");
        QTest::newRow("datos con claves repetidas")
            << QByteArray(R"({"id":"x","tipo":"t","mod":1,"datos":{"k":1,"k":2}})");
        QTest::newRow("no objeto") << QByteArray(R"([1])");
    }
    void elementosRaros() {
        QFETCH(QByteArray, elemento);
        const QString ruta = m_e->raiz() + "/raro.json";
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The element becomes the only record of a minimal agenda. Closing the file flushes it
        // before leerAgenda opens it.
        f.write(R"({"version":1,"registros":[)" + elemento + "]}");
        f.close();
        QString error;
        const auto leida = leerAgenda(ruta, &error);
        boost::system::error_code ec;
        // The overload with an error code does not throw, so an element Boost cannot parse counts
        // as refused, the same as one deJson turns down.
        const json::value v = json::parse(elemento.toStdString(), ec);
        const auto ref = ec ? std::nullopt : Registro::deJson(v);
        // A single refused element must make leerAgenda fail as a whole, not return an agenda
        // without it. When both sides refuse, there is nothing left to compare.
        QCOMPARE(bool(leida), bool(ref));
        if (!ref) return;
        const Registro& l = *leida->registros.at(0);
        QCOMPARE(l.id, ref->id);
        QCOMPARE(l.tipo, ref->tipo);
        QCOMPARE(l.mod, ref->mod);
        QCOMPARE(l.borrado, ref->borrado);
        QCOMPARE(l.sucio, ref->sucio);
        QString donde;
        QVERIFY2(mismoValor(json::value(l.datos), json::value(ref->datos), &donde), qPrintable(donde));
    }
};

// Runs with a QCoreApplication, so no display is needed. The .moc include below is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestFormaRegistro)
#include "test_forma_registro.moc"
