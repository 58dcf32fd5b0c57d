// Method channels across the library boundary: the engine's messenger on one side, the
// application's C-table messenger on the other, and only bytes in between.
#include "motor/canal_metodos.h"
#include "motor/mensajero_c.h"
#include "motor/mensajero_motor.h"

#include <QTest>

namespace {
// Handlers are found by channel name, so both ends have to use the same one.
const QString kCanal = QStringLiteral("vrn/escritorio");
}

// Each test builds its own pair: the engine's messenger first, then the application's messenger
// over the engine's table. Locals are destroyed in reverse order, so the side that uses the table
// goes before the side that provides it. A handler set through a channel on one messenger answers
// the calls made through a channel of the same name on the other.
class TestCanalMetodos : public QObject {
    Q_OBJECT
private slots:
    void llamadaDeLaAppAlMotorYVuelta() {
        MensajeroMotor motor;
        MensajeroC app(motor.tabla());
        CanalMetodos lado(motor, kCanal);
        LlamadaMetodo recibida;
        lado.fijarManejador([&](const LlamadaMetodo& l) {
            recibida = l;
            return Respuesta::exito(
                Valor(QStringList{QStringLiteral("/a/uno.pdf"), QStringLiteral("/a/dos.pdf")}));
        });
        // invocar hands back the reply directly, so the handler has already run and filled
        // recibida when the next line reads it.
        const Respuesta r = CanalMetodos(app, kCanal).invocar(QStringLiteral("elegirArchivos"), Valor(7));
        QCOMPARE(recibida.metodo, QStringLiteral("elegirArchivos"));
        QVERIFY(recibida.argumento == Valor(7));
        QVERIFY2(r == Respuesta::exito(
                          Valor(QStringList{QStringLiteral("/a/uno.pdf"), QStringLiteral("/a/dos.pdf")})),
                 qPrintable(describir(r)));
    }

    void llamadaDelMotorALaApp() {
        MensajeroMotor motor;
        MensajeroC app(motor.tabla());
        CanalMetodos ladoApp(app, kCanal);
        QStringList llegadas;
        ladoApp.fijarManejador([&](const LlamadaMetodo& l) {
            llegadas << l.metodo;
            // An error has to cross with its code, message and details intact, since the
            // comparison below covers all three.
            return Respuesta::error(QStringLiteral("c"), QStringLiteral("m"), Valor(1));
        });
        const Respuesta r =
            CanalMetodos(motor, kCanal).invocar(QStringLiteral("soltados"), Valor(QStringList{}));
        QCOMPARE(llegadas, QStringList{QStringLiteral("soltados")});
        QVERIFY2(r == Respuesta::error(QStringLiteral("c"), QStringLiteral("m"), Valor(1)),
                 qPrintable(describir(r)));
    }

    void sinNadieQueEscuche() {
        MensajeroMotor motor;
        MensajeroC app(motor.tabla());
        // With no handler on the other side, the caller gets a "not implemented" reply in either
        // direction, with or without an argument.
        QVERIFY(CanalMetodos(app, kCanal).invocar(QStringLiteral("abrir"), Valor("x")).esNoImplementado());
        QVERIFY(CanalMetodos(motor, kCanal).invocar(QStringLiteral("soltados")).esNoImplementado());
        // Another channel's handler does not answer for this one.
        CanalMetodos(motor, QStringLiteral("otro")).fijarManejador([](const LlamadaMetodo&) {
            return Respuesta::exito();
        });
        QVERIFY(CanalMetodos(app, kCanal).invocar(QStringLiteral("abrir")).esNoImplementado());
        // One layer down, the lack of a handler shows as no value at all, which is distinct from a
        // reply of zero bytes.
        QVERIFY(!app.enviar(kCanal, QByteArray("x")).has_value());
    }

    void manejadorQuitado() {
        MensajeroMotor motor;
        MensajeroC app(motor.tabla());
        CanalMetodos ladoApp(app, kCanal);
        ladoApp.fijarManejador([](const LlamadaMetodo&) { return Respuesta::exito(); });
        QVERIFY(CanalMetodos(motor, kCanal).invocar(QStringLiteral("x")).esExito());
        ladoApp.quitarManejador();
        QVERIFY(CanalMetodos(motor, kCanal).invocar(QStringLiteral("x")).esNoImplementado());

        // Installed again so that soltar() is what has to silence it; after quitarManejador()
        // alone the next check would pass for the wrong reason.
        ladoApp.fijarManejador([](const LlamadaMetodo&) { return Respuesta::exito(); });
        app.soltar();
        QVERIFY(CanalMetodos(motor, kCanal).invocar(QStringLiteral("x")).esNoImplementado());
        // Once the engine is let go, nothing is sent through its table any more.
        QVERIFY(CanalMetodos(app, kCanal).invocar(QStringLiteral("x")).esNoImplementado());
    }

    void llamadaIlegibleRecibeError() {
        MensajeroMotor motor;
        MensajeroC app(motor.tabla());
        bool atendida = false;
        // The handler stays with the messenger after this temporary channel is gone; otherwise
        // enviar below would return no value.
        CanalMetodos(motor, kCanal).fijarManejador([&](const LlamadaMetodo&) {
            atendida = true;
            return Respuesta::exito();
        });
        // Raw bytes skip the encoder. A call starts with its method name as a text value, and ff
        // is not the tag of one, so the channel must answer by itself without running the handler.
        const auto bytes = app.enviar(kCanal, QByteArray::fromHex("ff00"));
        QVERIFY(bytes.has_value());
        const auto r = CodecEstandar::decodificarRespuesta(*bytes);
        QVERIFY(r.has_value());
        QVERIFY(r->esError());
        QCOMPARE(r->codigo, QStringLiteral("formato"));
        QVERIFY(!atendida);
    }

    void respuestaIlegibleEsError() {
        MensajeroMotor motor;
        MensajeroC app(motor.tabla());
        // Set on the messenger itself, so the reply is not encoded by a channel: 00 announces
        // success, but ff is no known value tag.
        motor.fijarManejador(kCanal, [](const QByteArray&) { return QByteArray::fromHex("00ff"); });
        const Respuesta r = CanalMetodos(app, kCanal).invocar(QStringLiteral("abrir"), Valor("x"));
        QVERIFY(r.esError());
        QCOMPARE(r.codigo, QStringLiteral("formato"));
    }

    void manejadorQueSeReemplazaMientrasAtiende() {
        // A modal dialog lets other calls in: a handler may be replaced while it runs.
        MensajeroMotor motor;
        MensajeroC app(motor.tabla());
        CanalMetodos ladoApp(app, kCanal);
        CanalMetodos ladoMotor(motor, kCanal);
        int segundo = 0;
        ladoApp.fijarManejador([&](const LlamadaMetodo&) {
            // This replaces the handler that is executing, so the messenger must keep the old one
            // alive until it returns. The counter belongs to the test body and remains valid for
            // the new handler.
            ladoApp.fijarManejador([&](const LlamadaMetodo&) {
                ++segundo;
                return Respuesta::exito(Valor(2));
            });
            // The call that is running now still answers, and may itself call the other side.
            return Respuesta::exito(Valor(1));
        });
        // The first call is answered with 1 by the outer handler, which has just installed the
        // inner one; the second gets 2.
        QVERIFY(ladoMotor.invocar(QStringLiteral("x")) == Respuesta::exito(Valor(1)));
        QVERIFY(ladoMotor.invocar(QStringLiteral("x")) == Respuesta::exito(Valor(2)));
        QCOMPARE(segundo, 1);
    }

    void llamadasAnidadas() {
        MensajeroMotor motor;
        MensajeroC app(motor.tabla());
        CanalMetodos ladoApp(app, kCanal);
        CanalMetodos ladoMotor(motor, kCanal);
        // The shell, while serving "elegirArchivos", receives a drop and tells the application.
        QStringList soltados;
        ladoApp.fijarManejador([&](const LlamadaMetodo& l) {
            soltados << l.argumento.lista().front().texto();
            return Respuesta::exito();
        });
        // Control goes from the application's call to this handler, from here back to the
        // application's handler, and then unwinds. Neither messenger may therefore assume that one
        // call ends before another begins, nor hold a lock that the inner call would need.
        ladoMotor.fijarManejador([&](const LlamadaMetodo&) {
            ladoMotor.invocar(QStringLiteral("soltados"), Valor(QStringList{QStringLiteral("/x.pdf")}));
            return Respuesta::exito(Valor(QStringList{}));
        });
        QVERIFY(ladoApp.invocar(QStringLiteral("elegirArchivos")) == Respuesta::exito(Valor(QStringList{})));
        QCOMPARE(soltados, QStringList{QStringLiteral("/x.pdf")});
    }
};

QTEST_GUILESS_MAIN(TestCanalMetodos)
#include "test_canal_metodos.moc"
