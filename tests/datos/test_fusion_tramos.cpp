// A large reply merged a slice at a time must leave exactly the store that merging it whole
// leaves, also when the user edits records between slices, and must not let the file get the
// new cursor or the acceptance before the last slice.
#include "apoyo/agenda_aleatoria.h"
#include "apoyo/entorno_prueba.h"
#include "apoyo/servidor_falso.h"
#include "datos/almacen.h"
#include "datos/escritura_json.h"
#include "datos/sincronizacion.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

namespace {

constexpr qint64 kCursorNuevo = 777;

// One record as the service sends it.
json::object enForma(const QString& id, qint64 mod, const QString& tipo, const json::object& datos,
                     bool borrado) {
    json::object r;
    r["id"] = aJ(id);
    r["mod"] = mod;
    r["tipo"] = aJ(tipo);
    r["datos"] = json::serialize(datos);
    r["borrado"] = borrado ? 1 : 0;
    return r;
}

// A reply over the records of the store: newer versions, deletions, older versions, the same
// version, the same stamp with other values, new records, and ids that come twice, in a random
// order.
QByteArray respuestaAleatoria(quint64 semilla) {
    QRandomGenerator g(semilla);
    json::array registros;
    const auto& v = Almacen::yo().registros();
    for (size_t k = 0; k < v.size(); ++k) {
        const Registro& r = *v[k];
        json::object otros = r.datos;
        otros["titulo"] = aJ(QStringLiteral("del servidor %1").arg(k));
        switch (g.bounded(7)) {
        case 0:
            break;
        case 1:
            registros.push_back(enForma(r.id, r.mod + 5, r.tipo, otros, false));
            break;
        case 2:
            registros.push_back(enForma(r.id, r.mod + 5, r.tipo, r.datos, true));
            break;
        case 3:
            registros.push_back(enForma(r.id, r.mod - 3, r.tipo, otros, r.borrado));
            break;
        case 4:
            registros.push_back(enForma(r.id, r.mod, r.tipo, r.datos, r.borrado));
            break;
        case 5:
            registros.push_back(enForma(r.id, r.mod, r.tipo, otros, r.borrado));
            break;
        case 6:
            registros.push_back(enForma(r.id, r.mod + 2, r.tipo, otros, false));
            registros.push_back(enForma(r.id, r.mod + 1, QStringLiteral("nota"), r.datos, false));
            break;
        }
    }
    for (int k = 0; k < 40; ++k)
        registros.push_back(enForma(QStringLiteral("nuevo-%1").arg(k), 1000 + k, QStringLiteral("tarea"),
                                    json::object{{"titulo", k}}, k % 5 == 0));
    std::vector<json::value> orden(registros.begin(), registros.end());
    std::shuffle(orden.begin(), orden.end(), g);
    json::object o;
    o["ok"] = true;
    o["cursor"] = kCursorNuevo;
    o["registros"] = json::array(orden.begin(), orden.end());
    return QByteArray::fromStdString(json::serialize(o));
}

struct Foto {
    QStringList registros;
    qint64 cursor = 0;
    int pendientes = 0;
    bool operator==(const Foto&) const = default;
};

Foto foto() {
    Foto f;
    for (const RegistroPtr& r : Almacen::yo().registros())
        f.registros << QStringLiteral("%1|%2|%3|%4|%5|%6")
                           .arg(r->id, r->tipo)
                           .arg(r->mod)
                           .arg(r->borrado)
                           .arg(r->sucio)
                           .arg(QString::fromStdString(json::serialize(r->datos)));
    f.cursor = Almacen::yo().cursor();
    f.pendientes = Almacen::yo().pendientes();
    return f;
}

} // namespace

class TestFusionTramos : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;
    std::unique_ptr<ServidorFalso> m_falso;
    QString m_fichero;
    QByteArray m_respuesta;
    // Two records of the file that the user edits while the reply is applied, each one with a
    // version of its own in the reply: one older than the edit, one newer.
    QString m_editaGanaLocal, m_editaGanaServidor;

    Almacen& a() { return Almacen::yo(); }

    // The agenda the reply meets, written to a file so that each way of merging starts from it.
    void prepararAgenda(quint64 semilla) {
        m_entorno = std::make_unique<EntornoPrueba>();
        m_falso = std::make_unique<ServidorFalso>();
        a().cargarDe(m_entorno->ficheroAgenda());
        {
            QSignalSpy fin(&a(), &Almacen::sincronizado);
            a().cambiarServidor(m_falso->url(), QStringLiteral("k"));
            QVERIFY(fin.wait(10000));
        }
        llenarAgendaAleatoria(semilla, 40, 80, 60);
        m_entorno->reloj().avanzar(1000);
        {
            // Everything accepted and clean, then some records changed here again (dirty: they
            // go out with the reply's pass and it accepts them).
            QSignalSpy fin(&a(), &Almacen::sincronizado);
            a().sincronizar();
            QVERIFY(fin.wait(10000));
            QCOMPARE(a().pendientes(), 0);
        }
        const auto citas = a().lista(QStringLiteral("cita"));
        for (qsizetype k = 0; k < citas.size(); k += 3)
            a().guardar(QStringLiteral("cita"), json::object{{"titulo", "cambiada aquí"}}, citas[k]->id);
        m_entorno->reloj().avanzar(1000);
        a().borrar(a().lista(QStringLiteral("cliente")).first()->id);
        m_entorno->reloj().avanzar(1000);
        m_respuesta = respuestaAleatoria(semilla);

        // The records edited during the merge: taken from the end of the reply, so that their
        // elements come in a slice after the edit.
        const json::array entrantes =
            json::parse(m_respuesta.toStdString()).as_object().at("registros").as_array();
        m_editaGanaLocal.clear();
        m_editaGanaServidor.clear();
        for (size_t k = entrantes.size(); k-- > entrantes.size() / 2;) {
            const json::object& e = entrantes[k].as_object();
            const QString id = QString::fromStdString(std::string(e.at("id").as_string()));
            const RegistroPtr r = a().porId(id);
            if (!r || r->borrado || r->sucio) continue;
            const qint64 mod = e.at("mod").as_int64();
            if (m_editaGanaLocal.isEmpty() && mod <= r->mod)
                m_editaGanaLocal = id;
            else if (m_editaGanaServidor.isEmpty() && mod > r->mod + 1000 && id != m_editaGanaLocal)
                m_editaGanaServidor = id;
        }
        QVERIFY(!m_editaGanaLocal.isEmpty());
        QVERIFY(a().guardarYa() > 0);
        QVERIFY(a().esperarGuardado());
        m_fichero = a().fichero();
    }

    // Loads the prepared agenda again; its first pass gets the reply.
    void cargarConRespuesta() {
        Almacen::reiniciar();
        m_falso->olvidarGuion();
        m_falso->responder(200, m_respuesta);
        a().cargarDe(m_fichero);
        QVERIFY(a().sincronizando());
    }

    void editar() {
        a().guardar(QStringLiteral("cita"), json::object{{"titulo", "editada durante la fusión"}},
                    m_editaGanaLocal);
        if (!m_editaGanaServidor.isEmpty())
            a().guardar(QStringLiteral("cita"), json::object{{"titulo", "editada y superada"}},
                        m_editaGanaServidor);
    }

private slots:
    void cleanup() {
        Almacen::minFusionPorTramos = 2000;
        PasoSync::minBytesLecturaAparte = PasoSync::kMinLecturaAparte;
        Almacen::maxPorTramo = std::numeric_limits<size_t>::max();
        m_entorno.reset();
        m_falso.reset();
    }

    void igualQueEntera_data() {
        QTest::addColumn<quint64>("semilla");
        QTest::addColumn<bool>("editarEntreTramos");
        QTest::newRow("semilla 3") << quint64(3) << false;
        QTest::newRow("semilla 41") << quint64(41) << false;
        QTest::newRow("semilla 3, edición entre tramos") << quint64(3) << true;
        QTest::newRow("semilla 97, edición entre tramos") << quint64(97) << true;
    }

    void igualQueEntera() {
        QFETCH(quint64, semilla);
        QFETCH(bool, editarEntreTramos);
        prepararAgenda(semilla);
        if (QTest::currentTestFailed()) return;
        const qint64 cursorAntes = a().cursor();
        QVERIFY(cursorAntes != kCursorNuevo);

        // The whole merge, with the edits made while the request was under way.
        Almacen::minFusionPorTramos = std::numeric_limits<size_t>::max();
        cargarConRespuesta();
        if (editarEntreTramos) editar();
        {
            QSignalSpy fin(&a(), &Almacen::sincronizado);
            QVERIFY(fin.wait(10000));
            QVERIFY(fin.last().at(0).toBool());
        }
        const Foto entera = foto();
        QCOMPARE(entera.cursor, kCursorNuevo);

        // The same reply in slices of seven records, the edits after the first slice, and read
        // off the UI thread.
        PasoSync::minBytesLecturaAparte = 0;
        Almacen::minFusionPorTramos = 1;
        Almacen::maxPorTramo = 7;
        cargarConRespuesta();
        int tramos = 0;
        QString fallo;
        connect(&a(), &Almacen::tramoFusionado, this, [&](qsizetype hechos, qsizetype total) {
            ++tramos;
            if (hechos >= total) return;
            // Until the last slice the pass is under way, and neither the cursor nor the
            // acceptance is in the store, nor in a file written meanwhile.
            if (!a().sincronizando()) fallo = QStringLiteral("no se muestra la sincronización en curso");
            if (a().cursor() != cursorAntes) fallo = QStringLiteral("cursor nuevo antes de acabar");
            if (a().pendientes() == 0) fallo = QStringLiteral("aceptación antes de acabar");
            if (tramos == 1) {
                if (editarEntreTramos) editar();
                a().guardarYa();
                if (!a().esperarGuardado()) fallo = QStringLiteral("no se ha guardado");
                QString error;
                const auto leido = Almacen::comprobarFichero(a().fichero(), &error);
                if (!leido || leido->cursor != cursorAntes)
                    fallo = QStringLiteral("el fichero tiene el cursor nuevo a medias");
            }
        });
        {
            QSignalSpy fin(&a(), &Almacen::sincronizado);
            QVERIFY(fin.wait(10000));
            QVERIFY(fin.last().at(0).toBool());
        }
        QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
        QVERIFY2(tramos > 20, qPrintable(QString::number(tramos)));
        QVERIFY(!a().sincronizando());
        const Foto porTramos = foto();
        QCOMPARE(porTramos.cursor, entera.cursor);
        QCOMPARE(porTramos.pendientes, entera.pendientes);
        QCOMPARE(porTramos.registros.size(), entera.registros.size());
        for (qsizetype k = 0; k < entera.registros.size(); ++k)
            QCOMPARE(porTramos.registros[k], entera.registros[k]);
        if (editarEntreTramos) {
            QCOMPARE(a().porId(m_editaGanaLocal)->s("titulo"), QStringLiteral("editada durante la fusión"));
            QVERIFY(a().porId(m_editaGanaLocal)->sucio);
            if (!m_editaGanaServidor.isEmpty()) QVERIFY(!a().porId(m_editaGanaServidor)->sucio);
        }
    }

    // Another service chosen while a large reply is applied: the rest of it is forgotten, the
    // old service's cursor never comes in, and the store goes on working.
    void otroServicioEnMedio() {
        prepararAgenda(5);
        if (QTest::currentTestFailed()) return;
        Almacen::minFusionPorTramos = 1;
        Almacen::maxPorTramo = 5;
        cargarConRespuesta();
        ServidorFalso otro;
        QSignalSpy tramo(&a(), &Almacen::tramoFusionado);
        QVERIFY(tramo.wait(10000));
        a().cambiarServidor(otro.url(), QStringLiteral("k2"));
        const int tramosAlCambiar = int(tramo.size());
        QSignalSpy fin(&a(), &Almacen::sincronizado);
        QVERIFY(fin.wait(10000));
        QCOMPARE(int(tramo.size()), tramosAlCambiar);
        QVERIFY(a().cursor() != kCursorNuevo);
        QVERIFY(a().guardar(QStringLiteral("nota"), json::object{{"texto", "sigue"}}));
    }
};

QTEST_GUILESS_MAIN(TestFusionTramos)
#include "test_fusion_tramos.moc"
