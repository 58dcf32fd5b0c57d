// An agenda larger than one request or one reply may carry goes up in batches and comes down in
// pages, through the real agenda_servidor: each computer ends with the whole agenda, the chain of
// passes counts as one pass, and a failure in the middle of it loses nothing. The service runs on
// SQLite and again on PostgreSQL.
#include "apoyo/dos_bases.h"
#include "apoyo/entorno_prueba.h"
#include "apoyo/equipos_prueba.h"
#include "apoyo/postgres_prueba.h"
#include "apoyo/servidor_falso.h"
#include "apoyo/servidor_prueba.h"
#include "datos/almacen.h"
#include "datos/sincronizacion.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QSignalSpy>
#include <QTest>

namespace {

// The store's records without their dirty marks: what two computers must agree on.
Foto sinMarcas() {
    Foto f;
    for (const RegistroPtr& r : Almacen::yo().registros())
        f[r->id] = huella(*r, false);
    return f;
}

json::object leer(const QByteArray& b) {
    return json::parse(json::string_view(b.constData(), size_t(b.size()))).as_object();
}

} // namespace

class TestSincronizacionTandas : public QObject {
    Q_OBJECT

public:
    explicit TestSincronizacionTandas(bool postgres) : m_postgres(postgres) {}

private:
    const bool m_postgres;
    std::unique_ptr<BasesPostgres> m_pg;
    std::unique_ptr<EntornoPrueba> m_entorno;

    Almacen& a() { return Almacen::yo(); }

    // Runs a pass (a chain of them, maybe) and waits for its end. `estados` gets whether a pass
    // was under way at every announcement of a change meanwhile.
    bool pasar(QList<bool>* estados) {
        QSignalSpy fin(&a(), &Almacen::sincronizado);
        const auto c = connect(&a(), &Almacen::cambio, this, [&] { *estados << a().sincronizando(); });
        a().sincronizar();
        const bool llego = esperarFin(fin);
        disconnect(c);
        // The chain is one pass for whoever waits on it: one signal, at its end.
        return llego && fin.count() == 1 && fin.last().at(0).toBool() && !a().sincronizando();
    }

private slots:
    void initTestCase() {
        if (!m_postgres) return;
        if (const QString falta = PostgresPrueba::faltaPorque(); !falta.isEmpty()) QSKIP(qPrintable(falta));
        m_pg = std::make_unique<BasesPostgres>();
        QVERIFY2(m_pg->servidor().arrancado(), qPrintable(m_pg->servidor().error()));
    }
    void cleanupTestCase() { m_pg.reset(); }
    void init() { m_entorno = std::make_unique<EntornoPrueba>(); }
    void cleanup() {
        Almacen::reiniciar();
        Almacen::maxEnviosPorPaso = 10000;
        Almacen::maxBytesEnviosPorPaso = size_t(4) << 20;
        Almacen::minFusionPorTramos = 2000;
        Almacen::minMarcadoAparte = 20000;
        Almacen::maxPorTramo = std::numeric_limits<size_t>::max();
        PasoSync::maxBytesRespuesta = PasoSync::kMaxRespuestaPorDefecto;
        m_entorno.reset();
    }

    // The service takes at most 1 MiB a request and the computers at most 512 KiB a reply, and
    // the agenda is larger than both: one request or one reply would be refused.
    void unaAgendaGrandeVaYVuelvePorTandas_data() {
        QTest::addColumn<int>("envios");       // records per request
        QTest::addColumn<int>("bytesEnvios");  // bytes of values per request
        QTest::addColumn<int>("porPagina");    // records per reply
        QTest::addColumn<int>("bytesPagina");  // bytes per reply (0: the service's own)
        QTest::addColumn<int>("fusionTramos"); // replies from this many records merge in slices
        QTest::addColumn<QList<int>>("tamanos");
        const QList<int> ciento(120, 12000);
        QTest::newRow("por número") << 25 << (64 << 20) << 30 << 0 << 1000000 << ciento;
        QTest::newRow("por bytes") << 10000 << (200 << 10) << 10000 << (300 << 10) << 1000000 << ciento;
        QTest::newRow("por tramos") << 25 << (64 << 20) << 30 << 0 << 5 << ciento;
        QList<int> conEnorme(100, 12000);
        conEnorme[40] = 400000;
        QTest::newRow("uno enorme va solo") << 10000 << (200 << 10) << 10000 << (300 << 10) << 5 << conEnorme;
        QTest::newRow("lotes justos") << 20 << (64 << 20) << 20 << 0 << 1000000 << QList<int>(100, 12000);
    }

    void unaAgendaGrandeVaYVuelvePorTandas() {
        QFETCH(int, envios);
        QFETCH(int, bytesEnvios);
        QFETCH(int, porPagina);
        QFETCH(int, bytesPagina);
        QFETCH(int, fusionTramos);
        QFETCH(QList<int>, tamanos);
        ServidorPrueba::Opciones op;
        op.maxMb = 1;
        op.paginaRegistros = porPagina;
        op.paginaBytes = bytesPagina;
        ServidorPrueba srv(op);
        QVERIFY2(srv.arrancado(), qPrintable(srv.error()));
        Almacen::maxEnviosPorPaso = size_t(envios);
        Almacen::maxBytesEnviosPorPaso = size_t(bytesEnvios);
        Almacen::minFusionPorTramos = size_t(fusionTramos);
        Almacen::maxPorTramo = 7;
        PasoSync::maxBytesRespuesta = 512 << 10;
        Equipos pcs(m_entorno->raiz(), srv.url(), srv.clave(), 2);

        QVERIFY(pcs.usar(0));
        for (int k = 0; k < tamanos.size(); ++k)
            a().guardar(QStringLiteral("nota"),
                        json::object{{"texto", std::string(size_t(tamanos[k]), 'a' + k % 26)}},
                        QStringLiteral("n%1").arg(k, 3, 10, QChar('0')));
        QCOMPARE(a().pendientes(), int(tamanos.size()));
        QList<bool> estados;
        QVERIFY(pasar(&estados));
        QCOMPARE(a().pendientes(), 0);
        QCOMPARE(a().estadoSync(), QStringLiteral("Sincronizada"));
        // "Sincronizando…" from the first request to the end of the last.
        QVERIFY(estados.size() >= 2);
        QCOMPARE(estados.count(false), 1);
        QCOMPARE(estados.last(), false);
        const Foto enA = sinMarcas();
        const qint64 cursorA = a().cursor();

        // A new computer gets everything, page after page, in one pass.
        QVERIFY(pcs.usar(1));
        QCOMPARE(sinMarcas(), enA);
        QCOMPARE(a().pendientes(), 0);
        QCOMPARE(a().cursor(), cursorA);
        // And has nothing more to fetch.
        estados.clear();
        QVERIFY(pasar(&estados));
        QCOMPARE(sinMarcas(), enA);
    }

    // A large agenda given another service: its records are marked dirty on a worker and the
    // change goes in whole. Until then the store, and any file written, hold the old service; an
    // edit made meanwhile is kept and sent; a save asked for meanwhile puts the change in first.
    void otroServicioEnUnaAgendaGrande_data() {
        QTest::addColumn<bool>("guardarEnMedio");
        QTest::newRow("sin guardar") << false;
        QTest::newRow("guardando en medio") << true;
    }

    void otroServicioEnUnaAgendaGrande() {
        QFETCH(bool, guardarEnMedio);
        ServidorPrueba viejo, nuevo;
        QVERIFY2(viejo.arrancado() && nuevo.arrancado(), qPrintable(viejo.error() + nuevo.error()));
        Almacen::minMarcadoAparte = 10;
        a().cargarDe(m_entorno->ficheroAgenda());
        for (int k = 0; k < 30; ++k)
            a().guardar(QStringLiteral("nota"), json::object{{"texto", k}}, QStringLiteral("n%1").arg(k));
        QSignalSpy fin(&a(), &Almacen::sincronizado);
        a().cambiarServidor(viejo.url(), viejo.clave());
        QVERIFY(esperarFin(fin));
        QVERIFY(fin.last().at(0).toBool());
        QCOMPARE(a().pendientes(), 0);
        const qint64 cursorViejo = a().cursor();
        QVERIFY(cursorViejo > 0);

        fin.clear();
        a().cambiarServidor(nuevo.url(), nuevo.clave());
        QVERIFY(a().sincronizando());
        QCOMPARE(a().servidor(), viejo.url());
        QCOMPARE(a().cursor(), cursorViejo);
        QCOMPARE(a().pendientes(), 0);
        a().guardar(QStringLiteral("nota"), json::object{{"texto", "cambiada en medio"}},
                    QStringLiteral("n5"));
        if (guardarEnMedio) {
            a().guardarYa();
            QVERIFY(a().esperarGuardado());
            QFile f(m_entorno->ficheroAgenda());
            QVERIFY(f.open(QIODevice::ReadOnly));
            const json::object o = leer(f.readAll());
            QCOMPARE(aQ(o.at("servidor").as_string()), nuevo.url());
            QCOMPARE(o.at("cursor").to_number<qint64>(), 0);
            const json::array& regs = o.at("registros").as_array();
            QCOMPARE(regs.size(), size_t(30));
            for (const json::value& r : regs)
                QVERIFY(r.at("sucio").as_bool());
        }
        QVERIFY(esperarFin(fin));
        QCOMPARE(fin.count(), 1);
        QVERIFY(fin.last().at(0).toBool());
        QCOMPARE(a().servidor(), nuevo.url());
        QCOMPARE(a().pendientes(), 0);
        QVERIFY(!a().sincronizando());

        // The new service has every record, the edit made meanwhile included.
        json::object pide{
            {"clave", aJ(nuevo.clave())}, {"cursor", 0}, {"dispositivo", "otro"}, {"cambios", json::array()}};
        const json::object todo = leer(nuevo.enviar(QByteArray::fromStdString(json::serialize(pide))).cuerpo);
        QMap<QString, QString> alli;
        for (const json::value& r : todo.at("registros").as_array())
            alli[aQ(r.at("id").as_string())] = aQ(r.at("datos").as_string());
        QCOMPARE(alli.size(), 30);
        QVERIFY2(alli.value("n5").contains("cambiada en medio"), qPrintable(alli.value("n5")));
        QCOMPARE(alli.value("n7"), QStringLiteral("{\"texto\":7}"));
    }

    // A pass in the middle of a chain fails: what came before it stays (its records, its
    // cursor, its acceptances), what it carried stays dirty, and the next pass goes on from there.
    void unFalloEnMitadDeLaCadenaNoPierdeNada() {
        if (m_postgres) QSKIP("no depende de la base");
        ServidorFalso falso;
        Almacen::maxEnviosPorPaso = 3;
        a().cargarDe(m_entorno->ficheroAgenda());
        for (int k = 0; k < 7; ++k)
            a().guardar(QStringLiteral("tarea"), json::object{{"k", k}}, QStringLiteral("t%1").arg(k));
        falso.responder(200, "{\"ok\":true,\"registros\":[{\"id\":\"x1\",\"mod\":5,\"tipo\":\"nota\","
                             "\"datos\":\"{}\",\"borrado\":0}],\"cursor\":50,\"mas\":true}");
        falso.responder(503, "{}");
        falso.porDefecto(200, "{\"ok\":true,\"registros\":[],\"cursor\":60}");
        QSignalSpy fin(&a(), &Almacen::sincronizado);
        a().cambiarServidor(falso.url(), QStringLiteral("clave-1"));
        QVERIFY(esperarFin(fin));
        QCOMPARE(fin.count(), 1);
        QCOMPARE(fin.last().at(0).toBool(), false);
        QVERIFY(!a().sincronizando());
        QCOMPARE(falso.peticiones().size(), 2);
        auto ids = [&](int n) {
            QStringList l;
            const json::object o = leer(falso.peticiones().at(n).cuerpo);
            for (const json::value& c : o.at("cambios").as_array())
                l << aQ(c.at("id").as_string());
            return std::pair(l, qint64(o.at("cursor").as_int64()));
        };
        QCOMPARE(ids(0), std::pair(QStringList{"t0", "t1", "t2"}, qint64(0)));
        QCOMPARE(ids(1), std::pair(QStringList{"t3", "t4", "t5"}, qint64(50)));
        // The first pass counts; the failed one changed nothing.
        QCOMPARE(a().cursor(), 50);
        QVERIFY(a().porId("x1"));
        for (int k = 0; k < 7; ++k)
            QCOMPARE(a().porId(QStringLiteral("t%1").arg(k))->sucio, k >= 3);
        QCOMPARE(a().pendientes(), 4);
        // Saved and loaded again, nothing of that is lost either.
        m_entorno->reloj().avanzar(1000);
        QVERIFY(a().esperarGuardado());
        a().guardarYa();
        QVERIFY(a().esperarGuardado());
        Almacen::reiniciar();
        QSignalSpy otraVez(&a(), &Almacen::sincronizado);
        a().cargarDe(m_entorno->ficheroAgenda()); // loading starts a pass
        QVERIFY(esperarFin(otraVez));
        QCOMPARE(otraVez.count(), 1);
        QVERIFY(otraVez.last().at(0).toBool());
        QCOMPARE(falso.peticiones().size(), 4);
        QCOMPARE(ids(2), std::pair(QStringList{"t3", "t4", "t5"}, qint64(50)));
        QCOMPARE(ids(3), std::pair(QStringList{"t6"}, qint64(60)));
        QCOMPARE(a().pendientes(), 0);
        QCOMPARE(a().cursor(), 60);
        QVERIFY(a().porId("x1"));
    }

    // A service that keeps saying "mas" without moving its cursor is not asked again at once.
    void unMasSinAvanceNoEncadena() {
        if (m_postgres) QSKIP("no depende de la base");
        ServidorFalso falso;
        a().cargarDe(m_entorno->ficheroAgenda());
        falso.porDefecto(200, "{\"ok\":true,\"registros\":[],\"cursor\":0,\"mas\":true}");
        QSignalSpy fin(&a(), &Almacen::sincronizado);
        a().cambiarServidor(falso.url(), QStringLiteral("clave-1"));
        QVERIFY(esperarFin(fin));
        QVERIFY(fin.last().at(0).toBool());
        QVERIFY(!a().sincronizando());
        QCOMPARE(falso.peticiones().size(), 1);
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return enSqliteYPostgres<TestSincronizacionTandas>(argc, argv);
}
#include "test_sincronizacion_tandas.moc"
