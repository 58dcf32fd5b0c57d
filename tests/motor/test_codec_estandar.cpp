// The standard codec: every value and reply survives the trip, and no byte sequence, however
// broken, makes it crash or read past the end.
#include "motor/codec_estandar.h"

#include <QRandomGenerator>
#include <QTest>
#include <limits>

// Qt Test columns and QFETCH need these types registered as metatypes, and the macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(Valor)
Q_DECLARE_METATYPE(Respuesta)

namespace {

Valor lista(std::initializer_list<Valor> l) {
    return Valor(Valor::Lista(l));
}

// The pairs keep the order given here, and that order is part of what the tests compare.
Valor mapa(std::initializer_list<std::pair<QString, Valor>> m) {
    return Valor(Valor::Mapa(m));
}

QByteArray hex(const char* h) {
    return QByteArray::fromHex(h);
}

} // namespace

// Covers the codec from three sides: round trips, exact bytes for a few values, and broken input.
// Decoders report bad input with an empty optional, so the malformed tables only need to check
// has_value().
class TestCodecEstandar : public QObject {
    Q_OBJECT
private slots:
    void idaYVuelta_data() {
        QTest::addColumn<Valor>("valor");
        QTest::newRow("nulo") << Valor();
        QTest::newRow("verdadero") << Valor(true);
        QTest::newRow("falso") << Valor(false);
        QTest::newRow("cero") << Valor(0);
        QTest::newRow("negativo") << Valor(qint64(-1));
        QTest::newRow("int64 máximo") << Valor(std::numeric_limits<qint64>::max());
        QTest::newRow("int64 mínimo") << Valor(std::numeric_limits<qint64>::min());
        QTest::newRow("real") << Valor(3.141592653589793);
        // Rounds to the smallest negative double, a subnormal, so flushing it to zero would show.
        QTest::newRow("real negativo diminuto") << Valor(-4.9e-324);
        QTest::newRow("infinito") << Valor(std::numeric_limits<double>::infinity());
        // A plain double comparison says NaN differs from itself, so this row passes only if
        // Valor's equality treats two NaN as equal.
        QTest::newRow("NaN") << Valor(std::numeric_limits<double>::quiet_NaN());
        QTest::newRow("texto vacío") << Valor(QString());
        QTest::newRow("texto español") << Valor(QStringLiteral("Señores Quelmar: pólizas, «Imágenes» €"));
        // The emoji is a surrogate pair in QString but a single four-byte sequence in UTF-8.
        QTest::newRow("texto fuera del BMP") << Valor(QStringLiteral("nota 📎 adjunta"));
        // The zero is content: a decoder that took it for a terminator would return just "a".
        QTest::newRow("texto con cero")
            << Valor(QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b"));
        // The size prefix changes form at 254 and at 65536 bytes.
        QTest::newRow("texto 253") << Valor(QString(253, QLatin1Char('x')));
        // Sizes up to 253 fit in the prefix byte itself. From 254 on, that byte is fe and two size
        // bytes follow; 65536 no longer fits in two, so it takes ff and four.
        QTest::newRow("texto 254") << Valor(QString(254, QLatin1Char('x')));
        QTest::newRow("texto 65535") << Valor(QString(65535, QLatin1Char('x')));
        QTest::newRow("texto 65536") << Valor(QString(65536, QLatin1Char('x')));
        QTest::newRow("lista vacía") << lista({});
        QTest::newRow("lista de rutas") << Valor(QStringList{
            QStringLiteral("C:\\Clientes\\Pérez, Ana\\dni.pdf"), QStringLiteral("/home/ana/póliza 2.pdf")});
        QTest::newRow("lista mixta") << lista({Valor(), Valor(true), Valor(7), Valor(2.5), Valor("x")});
        QTest::newRow("mapa vacío") << mapa({});
        // The keys are out of alphabetical order, so a sorted map would fail here.
        QTest::newRow("mapa en su orden")
            << mapa({{QStringLiteral("z"), Valor(1)}, {QStringLiteral("a"), Valor(2)}});
        QTest::newRow("anidado") << mapa({{QStringLiteral("rutas"), lista({Valor("a"), lista({mapa({})})})},
                                          {QStringLiteral("ok"), Valor(false)}});
        // With 300 elements the count of a list also needs the longer prefix.
        Valor::Lista muchos;
        for (int k = 0; k < 300; ++k)
            muchos.emplace_back(k);
        QTest::newRow("lista de 300") << Valor(muchos);
    }
    void idaYVuelta() {
        QFETCH(Valor, valor);
        const QByteArray bytes = CodecEstandar::codificar(valor);
        const auto vuelta = CodecEstandar::decodificar(bytes);
        QVERIFY(vuelta.has_value());
        QVERIFY2(*vuelta == valor, qPrintable(describir(*vuelta)));
        // Compares the type as well, so the check does not rest on equality alone.
        QCOMPARE(vuelta->tipo(), valor.tipo());

        // The same value as a call's argument and as a success reply.
        const LlamadaMetodo llamada{QStringLiteral("mostrarEnCarpeta"), valor};
        const auto l = CodecEstandar::decodificarLlamada(CodecEstandar::codificarLlamada(llamada));
        QVERIFY(l.has_value());
        QCOMPARE(l->metodo, llamada.metodo);
        QVERIFY(l->argumento == valor);
        const auto r =
            CodecEstandar::decodificarRespuesta(CodecEstandar::codificarRespuesta(Respuesta::exito(valor)));
        QVERIFY(r.has_value());
        QVERIFY(*r == Respuesta::exito(valor));
    }

    // -0.0 equals 0.0, so a round trip checked by equality would not notice a lost sign; only the
    // sign bit tells them apart.
    void signoDelCeroSeConserva() {
        const auto v = CodecEstandar::decodificar(CodecEstandar::codificar(Valor(-0.0)));
        QVERIFY(v && v->esReal());
        QVERIFY(std::signbit(v->real()));
    }

    void bytesDeLosTipos() {
        // The layout is the contract of both ends: pin a few encodings.
        QCOMPARE(CodecEstandar::codificar(Valor()), hex("00"));
        QCOMPARE(CodecEstandar::codificar(Valor(true)), hex("01"));
        QCOMPARE(CodecEstandar::codificar(Valor(false)), hex("02"));
        // Tag 03, then the eight bytes with the lowest first.
        QCOMPARE(CodecEstandar::codificar(Valor(qint64(0x0102030405060708))), hex("030807060504030201"));
        // 1.0 is 3ff0000000000000 in IEEE 754, written lowest byte first straight after the tag,
        // with no padding for alignment.
        QCOMPARE(CodecEstandar::codificar(Valor(1.0)), hex("04000000000000f03f"));
        // The size counts UTF-8 bytes and not characters: one letter, two bytes.
        QCOMPARE(CodecEstandar::codificar(Valor(QStringLiteral("ñ"))), hex("0502c3b1"));
        QCOMPARE(CodecEstandar::codificar(lista({Valor(true)})), hex("060101"));
        // Tag 07, one pair, the key as a full text value with its own tag (05 01 61), then the
        // null value 00.
        QCOMPARE(CodecEstandar::codificar(mapa({{QStringLiteral("a"), Valor()}})), hex("0701050161"
                                                                                       "00"));
        // 300 is 012c in hexadecimal, so the prefix is fe followed by 2c 01.
        QCOMPARE(CodecEstandar::codificar(Valor(QString(300, QLatin1Char('x')))).left(4), hex("05fe2c01"));
        // "Not implemented" is the reply without any bytes, so no envelope byte is spent on it,
        // and an empty reply must decode back to it.
        QCOMPARE(CodecEstandar::codificarRespuesta(Respuesta::noImplementado()), QByteArray());
    }

    void respuestas_data() {
        QTest::addColumn<Respuesta>("respuesta");
        QTest::newRow("éxito vacío") << Respuesta::exito();
        QTest::newRow("éxito con lista")
            << Respuesta::exito(Valor(QStringList{QStringLiteral("/a"), QStringLiteral("/b")}));
        QTest::newRow("error sin detalles")
            << Respuesta::error(QStringLiteral("argumento"), QStringLiteral("Falta qué abrir"));
        QTest::newRow("error con detalles")
            << Respuesta::error(QStringLiteral("argumento"), QStringLiteral("Falta el fichero"),
                                mapa({{QStringLiteral("recibido"), Valor(42)}}));
        QTest::newRow("error con mensaje vacío") << Respuesta::error(QStringLiteral("x"), QString());
        QTest::newRow("no implementado") << Respuesta::noImplementado();
    }
    void respuestas() {
        QFETCH(Respuesta, respuesta);
        const auto vuelta = CodecEstandar::decodificarRespuesta(CodecEstandar::codificarRespuesta(respuesta));
        QVERIFY(vuelta.has_value());
        QVERIFY2(*vuelta == respuesta, qPrintable(describir(*vuelta)));
    }

    void errorConMensajeNulo() {
        // Another implementation of the channel may send a null message: it reads as empty.
        const auto r = CodecEstandar::decodificarRespuesta(hex("01"
                                                               "050161"
                                                               "00"
                                                               "00"));
        QVERIFY(r.has_value());
        QVERIFY(r->esError());
        QCOMPARE(r->codigo, QStringLiteral("a"));
        QCOMPARE(r->mensaje, QString());
    }

    void valoresMalFormados_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("vacío") << QByteArray();
        // Known tags run from 00 to 07, so this is the first one beyond them.
        QTest::newRow("etiqueta desconocida") << hex("08");
        QTest::newRow("etiqueta 255") << hex("ff");
        QTest::newRow("entero corto") << hex("03010203");
        QTest::newRow("real corto") << hex("04000000");
        // Announces ten bytes and brings two.
        QTest::newRow("texto más largo que los bytes") << hex("050a6162");
        QTest::newRow("tamaño de 2 bytes cortado") << hex("05fe01");
        QTest::newRow("tamaño de 4 bytes cortado") << hex("05ff0100");
        // The size must be checked against the bytes left before anything is allocated or added to
        // a position, where it could overflow.
        QTest::newRow("texto de 4 GB anunciado") << hex("05ffffffffff61");
        // A count is no more reliable than a size: reserving room for 4294967295 elements up front
        // would exhaust memory on a seven-byte message.
        QTest::newRow("lista de 4 mil millones") << hex("06ffffffffff00");
        QTest::newRow("lista sin sus elementos") << hex("060300");
        QTest::newRow("mapa de 4 mil millones") << hex("07ffffffffff");
        QTest::newRow("mapa sin valor") << hex("0701050161");
        // The key is a well-formed integer zero, and the null after it is a valid value; the pair
        // is refused only because keys must be text.
        QTest::newRow("clave que no es texto") << hex("0701"
                                                      "03"
                                                      "0000000000000000"
                                                      "00");
        // c3 opens a two-byte sequence, but 28 is not a continuation byte.
        QTest::newRow("UTF-8 inválido") << hex("0502c328");
        // A two-byte spelling of "/", which fits in one byte; UTF-8 forbids the longer form.
        QTest::newRow("UTF-8 sobrelargo") << hex("0502c0af");
        // The first 00 is a complete null, so the second is left over: a message has to be
        // consumed to its end.
        QTest::newRow("bytes sobrantes") << hex("0000");
        QByteArray profundo;
        // Each 06 01 opens a list of one element, so a decoder that recursed without a limit would
        // use up the stack.
        for (int k = 0; k < 100000; ++k)
            profundo.append("\x06\x01", 2);
        profundo.append(char(0));
        QTest::newRow("anidamiento de 100000") << profundo;
    }
    void valoresMalFormados() {
        QFETCH(QByteArray, bytes);
        QVERIFY(!CodecEstandar::decodificar(bytes).has_value());
        // A leading 00 turns the same bytes into the value of a success reply, which must be
        // refused too. For the empty row this leaves a lone 00, a success without its value.
        QVERIFY(!CodecEstandar::decodificarRespuesta(QByteArray(1, char(0)) + bytes).has_value());
    }

    void profundidadLimite() {
        // Builds that many one-element lists around a null: two levels give 06 01 06 01 00. The
        // null itself does not count as a level, so the limit is accepted exactly and one more is
        // refused.
        auto anidado = [](int niveles) {
            QByteArray b;
            for (int k = 0; k < niveles; ++k)
                b.append("\x06\x01", 2);
            b.append(char(0));
            return b;
        };
        QVERIFY(CodecEstandar::decodificar(anidado(CodecEstandar::kProfundidadMaxima)).has_value());
        QVERIFY(!CodecEstandar::decodificar(anidado(CodecEstandar::kProfundidadMaxima + 1)).has_value());
    }

    void llamadasMalFormadas_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("vacía") << QByteArray();
        // A boolean where the method name should be, followed by a valid null argument.
        QTest::newRow("método que no es texto") << hex("0100");
        QTest::newRow("método nulo") << hex("0000");
        // A call without an argument still has to carry a null, so the name "a" alone is
        // incomplete.
        QTest::newRow("sin argumento") << hex("050161");
        QTest::newRow("argumento cortado") << hex("050161"
                                                  "0301");
        QTest::newRow("sobrante") << hex("050161"
                                         "00"
                                         "00");
    }
    void llamadasMalFormadas() {
        QFETCH(QByteArray, bytes);
        QVERIFY(!CodecEstandar::decodificarLlamada(bytes).has_value());
    }

    void respuestasMalFormadas_data() {
        QTest::addColumn<QByteArray>("bytes");
        // Only 00 for success and 01 for error are known. The empty message is absent from this
        // table because it is a valid reply.
        QTest::newRow("sobre desconocido") << hex("02");
        QTest::newRow("éxito sin valor") << hex("00");
        QTest::newRow("error sin código") << hex("01");
        QTest::newRow("código que no es texto") << hex("01"
                                                       "01"
                                                       "00"
                                                       "00");
        // The message may be text or null, but not another type such as this boolean.
        QTest::newRow("mensaje que no es texto") << hex("01"
                                                        "050161"
                                                        "01"
                                                        "00");
        // Details cannot be left out: when there are none, a null has to be written.
        QTest::newRow("error sin detalles") << hex("01"
                                                   "050161"
                                                   "050162");
        QTest::newRow("error con sobrante") << hex("01"
                                                   "050161"
                                                   "050162"
                                                   "00"
                                                   "00");
    }
    void respuestasMalFormadas() {
        QFETCH(QByteArray, bytes);
        QVERIFY(!CodecEstandar::decodificarRespuesta(bytes).has_value());
    }

    void bytesAlAzarNuncaRompen() {
        // Random messages, and random damage to valid ones: the decoders answer, whatever they say.
        QRandomGenerator azar(20250307);
        const QByteArray valida = CodecEstandar::codificarLlamada(
            {QStringLiteral("soltados"),
             Valor(QStringList{QStringLiteral("/tmp/a b.pdf"), QStringLiteral("/c")})});
        int leidas = 0;
        for (int k = 0; k < 20000; ++k) {
            QByteArray b;
            // Odd rounds use 0 to 39 random bytes; even ones damage a valid call, which gets past
            // the first checks more often.
            if (k % 2) {
                b.resize(azar.bounded(40));
                for (char& c : b)
                    c = char(azar.bounded(256));
            } else {
                b = valida;
                // Positions may repeat and a byte may be replaced by itself, so up to three bytes
                // change. The writes detach b from valida, which stays whole for later rounds.
                for (int d = 0; d < 3; ++d)
                    b[azar.bounded(int(b.size()))] = char(azar.bounded(256));
                // The upper bound of bounded() is excluded, so the extra 1 allows the full length
                // to be drawn, leaving the message uncut.
                b.truncate(azar.bounded(int(b.size()) + 1));
            }
            leidas += CodecEstandar::decodificar(b).has_value();
            leidas += CodecEstandar::decodificarLlamada(b).has_value();
            leidas += CodecEstandar::decodificarRespuesta(b).has_value();
        }
        QVERIFY(leidas > 0); // some damaged messages are still valid ones
    }
};

QTEST_GUILESS_MAIN(TestCodecEstandar)
#include "test_codec_estandar.moc"
