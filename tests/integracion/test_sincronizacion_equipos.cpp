// Three computers share one agenda through the real agenda_servidor on loopback. Each computer is
// a data folder of its own; the single store is switched between them as a computer would start:
// saved, discarded, loaded again from that computer's file (which runs the start-up pass).
#include "apoyo/entorno_prueba.h"
#include "apoyo/equipos_prueba.h"
#include "apoyo/servidor_prueba.h"
#include "datos/almacen.h"
#include "datos/deshacer.h"
#include "datos/sincronizacion.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <limits>

class TestSincronizacionEquipos : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;
    std::unique_ptr<ServidorPrueba> m_srv;
    std::unique_ptr<Equipos> m_pcs;

    Almacen& a() { return Almacen::yo(); }
    RelojManual& reloj() { return m_entorno->reloj(); }
    quint16 m_puerto = 0; // where the computers find the service

    // The service's whole content: id -> version, as a store would hold it.
    Foto fotoServicio() {
        json::object o{{"clave", aJ(m_srv->clave())},
                       {"cursor", 0},
                       {"dispositivo", "prueba"},
                       {"cambios", json::array()}};
        const auto r = m_srv->enviar(QByteArray::fromStdString(json::serialize(o)));
        Foto f;
        if (r.estado != 200) return f;
        const json::value doc = json::parse(r.cuerpo.toStdString());
        for (const json::value& e : doc.at("registros").as_array()) {
            Registro reg;
            reg.id = aQ(e.at("id").as_string());
            reg.tipo = aQ(e.at("tipo").as_string());
            reg.mod = e.at("mod").as_int64();
            reg.borrado = e.at("borrado").as_int64() == 1;
            reg.datos = json::parse(e.at("datos").as_string()).as_object();
            f[reg.id] = huella(reg, false);
        }
        return f;
    }

private slots:
    void init() {
        m_entorno = std::make_unique<EntornoPrueba>();
        m_srv = std::make_unique<ServidorPrueba>();
        QVERIFY2(m_srv->arrancado(), qPrintable(m_srv->error()));
        m_puerto = m_srv->puerto();
        m_pcs = std::make_unique<Equipos>(m_entorno->raiz(), m_srv->url(), m_srv->clave(), 3);
    }
    void cleanup() {
        if (m_pcs) m_pcs->quieto();
        Almacen::reiniciar();
        m_pcs.reset();
        m_srv.reset();
        m_entorno.reset();
    }

    void unRegistroCreadoLlegaALosDemas() {
        QVERIFY(m_pcs->usar(0));
        const QString id =
            a().guardar("cliente", json::object{{"nombre", "Ana"}, {"apellidos", "Pérez Ñ"}})->id;
        QVERIFY(m_pcs->pasar());
        QCOMPARE(a().pendientes(), 0);
        const QString enA = foto().value(id);
        for (int pc : {1, 2}) {
            QVERIFY(m_pcs->usar(pc));
            QVERIFY(a().porId(id));
            QCOMPARE(foto().value(id), enA);
            QCOMPARE(a().lista("cliente").size(), 1);
        }
    }

    void unBorradoViajaComoLapida() {
        QVERIFY(m_pcs->usar(0));
        const QString id = a().guardar("tarea", json::object{{"texto", "llamar"}})->id;
        QVERIFY(m_pcs->pasar());
        QVERIFY(m_pcs->usar(1));
        QVERIFY(a().porId(id));
        a().borrar(id);
        QVERIFY(m_pcs->pasar());
        for (int pc : {2, 0}) {
            QVERIFY(m_pcs->usar(pc));
            const RegistroPtr r = a().porId(id);
            QVERIFY(r);
            QVERIFY(r->borrado);
            QCOMPARE(r->s("texto"), QStringLiteral("llamar"));
            QVERIFY(a().lista("tarea").isEmpty());
        }
    }

    // A client deleted with its policies on one computer, the deletion already everywhere, and
    // then undone: the next passes bring all three back on every computer, values and all.
    void unBorradoDeshechoVuelveEnLosDemas() {
        QVERIFY(m_pcs->usar(0));
        const QString cliente = a().guardar("cliente", json::object{{"nombre", "Ana"}, {"dni", "1X"}})->id;
        QStringList ids{cliente};
        for (const char* ramo : {"Automóvil", "Hogar"})
            ids << a().guardar("poliza", json::object{{"clienteId", aJ(cliente)}, {"ramo", ramo}})->id;
        QVERIFY(m_pcs->ronda());
        QVERIFY(m_pcs->usar(0));
        QMap<QString, json::object> antes;
        for (const QString& id : ids)
            antes[id] = a().porId(id)->datos;

        Deshacer deshacer;
        for (const RegistroPtr& p : a().polizasDe(cliente))
            deshacer.borrar(p->id);
        deshacer.borrar(cliente);
        reloj().avanzar(1000);
        QVERIFY(m_pcs->pasar());
        QVERIFY(m_pcs->usar(1));
        for (const QString& id : ids)
            QVERIFY(a().porId(id)->borrado);

        QVERIFY(m_pcs->usar(0));
        // The store was loaded again: the record of what was deleted still applies to it.
        QCOMPARE(deshacer.deshacer(), 3);
        QVERIFY(m_pcs->pasar());
        for (int pc : {1, 2}) {
            QVERIFY(m_pcs->usar(pc));
            QCOMPARE(a().lista("cliente").size(), 1);
            QCOMPARE(a().polizasDe(cliente).size(), 2);
            for (const QString& id : ids) {
                const RegistroPtr r = a().porId(id);
                QVERIFY(!r->borrado);
                QCOMPARE(r->datos, antes.value(id));
            }
        }
    }

    // An edit made on another computer after the deletion reached it is newer than the undo:
    // undoing later leaves that edit everywhere.
    void deshacerNoPisaUnaEdicionPosterior() {
        QVERIFY(m_pcs->usar(0));
        const QString id = a().guardar("tarea", json::object{{"titulo", "original"}})->id;
        QVERIFY(m_pcs->pasar());
        Deshacer deshacer;
        deshacer.borrar(id);
        QVERIFY(m_pcs->pasar());
        QVERIFY(m_pcs->usar(1));
        reloj().avanzar(1000);
        a().guardar("tarea", json::object{{"titulo", "rehecha en el otro"}}, id);
        QVERIFY(m_pcs->pasar());
        QVERIFY(m_pcs->usar(0));
        QCOMPARE(deshacer.deshacer(), 0);
        QVERIFY(m_pcs->ronda());
        for (int pc : {0, 1, 2}) {
            QVERIFY(m_pcs->usar(pc));
            QCOMPARE(a().porId(id)->s("titulo"), QStringLiteral("rehecha en el otro"));
        }
    }

    // The days taken out of a series travel as any other value, and come back untouched from a
    // computer that edits the appointment knowing nothing of them.
    void lasExcepcionesViajanIntactas() {
        QVERIFY(m_pcs->usar(0));
        const json::value excepciones = json::array{"2025-03-10", "2025-03-24", 7};
        const QString id = a().guardar("cita", json::object{{"titulo", "Clase"},
                                                            {"fecha", "2025-03-03"},
                                                            {"repetir", "Cada semana"},
                                                            {"excepciones", excepciones}})
                               ->id;
        QVERIFY(m_pcs->pasar());
        QVERIFY(m_pcs->usar(1));
        QCOMPARE(*a().porId(id)->valor("excepciones"), excepciones);
        // An older program saves what its form gave back: every value, its own keys changed.
        json::object editado = a().porId(id)->datos;
        editado["titulo"] = "Clase de inglés";
        a().guardar("cita", editado, id);
        QVERIFY(m_pcs->pasar());
        QVERIFY(m_pcs->usar(2));
        QCOMPARE(a().porId(id)->s("titulo"), QStringLiteral("Clase de inglés"));
        QCOMPARE(*a().porId(id)->valor("excepciones"), excepciones);
    }

    void edicionesConcurrentes_data() {
        QTest::addColumn<int>("masTarde"); // who stamps later; -1: both in the same millisecond
        QTest::addColumn<int>("primero");  // who reaches the service first
        QTest::addColumn<int>("gana");
        QTest::newRow("el último en editar envía antes") << 0 << 0 << 0;
        QTest::newRow("el último en editar envía después") << 0 << 1 << 0;
        QTest::newRow("el otro edita después y envía antes") << 1 << 1 << 1;
        QTest::newRow("mismo sello, el primero en llegar es el otro") << -1 << 1 << 0;
        QTest::newRow("mismo sello, el primero en llegar es el 0") << -1 << 0 << 1;
    }

    void edicionesConcurrentes() {
        QFETCH(int, masTarde);
        QFETCH(int, primero);
        QFETCH(int, gana);
        QVERIFY(m_pcs->usar(0));
        const QString id = a().guardar("cita", json::object{{"titulo", "base"}})->id;
        QVERIFY(m_pcs->pasar());
        QVERIFY(m_pcs->usar(1));
        QVERIFY(m_pcs->usar(2));
        reloj().avanzar(1000);

        // Both edit the same version before either has sent anything.
        const int antes = masTarde == 0 ? 1 : 0;
        const int despues = 1 - antes;
        QVERIFY(m_pcs->usar(antes));
        a().guardar("cita", json::object{{"titulo", QStringLiteral("de %1").arg(antes).toStdString()}}, id);
        if (masTarde >= 0) reloj().avanzar(50);
        QVERIFY(m_pcs->usar(despues));
        a().guardar("cita", json::object{{"titulo", QStringLiteral("de %1").arg(despues).toStdString()}}, id);

        QVERIFY(m_pcs->pasarEn(primero));
        QVERIFY(m_pcs->pasarEn(1 - primero));
        QVERIFY(m_pcs->ronda());

        const QString esperado = QStringLiteral("de %1").arg(gana);
        Foto primera;
        for (int pc : {0, 1, 2}) {
            QVERIFY(m_pcs->usar(pc));
            QCOMPARE(a().porId(id)->s("titulo"), esperado);
            QCOMPARE(a().pendientes(), 0);
            if (pc == 0) primera = foto();
            QCOMPARE(foto(), primera);
        }
    }

    void unCambioDuranteElPasoVaEnElSiguiente() {
        QVERIFY(m_pcs->usar(0));
        const QString id = a().guardar("nota", json::object{{"texto", "uno"}})->id;
        QSignalSpy fin(&a(), &Almacen::sincronizado);
        a().sincronizar();
        a().guardar("nota", json::object{{"texto", "dos"}}, id); // the request is already on its way
        QVERIFY(esperarFin(fin));
        QVERIFY(fin.last().at(0).toBool());
        QVERIFY(a().porId(id)->sucio);
        QCOMPARE(a().porId(id)->s("texto"), QStringLiteral("dos"));
        QVERIFY(m_pcs->usar(1));
        QCOMPARE(a().porId(id)->s("texto"), QStringLiteral("uno"));
        QVERIFY(m_pcs->usar(0)); // its start-up pass sends what stayed dirty
        QCOMPARE(a().pendientes(), 0);
        QVERIFY(m_pcs->usar(1));
        QCOMPARE(a().porId(id)->s("texto"), QStringLiteral("dos"));
    }

    void diezCambiosDanUnPasoTresSegundosDespuesDelUltimo() {
        QVERIFY(m_pcs->usar(0));
        const int pedidos = a().pasosPedidos();
        for (int k = 0; k < 10; ++k) {
            a().guardar("llamada", json::object{{"n", k}});
            reloj().avanzar(100);
        }
        reloj().avanzar(2899);
        QCOMPARE(a().pasosPedidos(), pedidos);
        QCOMPARE(a().pendientes(), 10);
        QSignalSpy fin(&a(), &Almacen::sincronizado);
        reloj().avanzar(1);
        QCOMPARE(a().pasosPedidos(), pedidos + 1);
        QVERIFY(esperarFin(fin));
        QVERIFY(fin.last().at(0).toBool());
        QCOMPARE(a().pendientes(), 0);
        QCOMPARE(fotoServicio().size(), 10);
        QVERIFY(m_pcs->usar(1));
        QCOMPARE(a().lista("llamada").size(), 10);
    }

    void cambiarServidorConUnBlancoReenviaTodo() {
        QVERIFY(m_pcs->usar(0));
        for (int k = 0; k < 3; ++k)
            a().guardar("contacto", json::object{{"n", k}}, QStringLiteral("c%1").arg(k));
        a().borrar("c1");
        QVERIFY(m_pcs->pasar());
        QVERIFY(a().cursor() > 0);
        const Foto servicio = fotoServicio();
        QCOMPARE(servicio.size(), 3);

        // The service's base is lost and a new, empty one answers at the same address.
        QVERIFY(m_pcs->apagar());
        const quint16 puerto = m_srv->puerto();
        m_srv.reset();
        ServidorPrueba::Opciones op;
        op.puerto = puerto;
        m_srv = std::make_unique<ServidorPrueba>(op);
        QVERIFY2(m_srv->arrancado(), qPrintable(m_srv->error()));
        QVERIFY(fotoServicio().isEmpty());
        QVERIFY(m_pcs->usar(0)); // its start-up pass has nothing to send: all was accepted

        // The same address typed again with a blank at its end sends the whole agenda anew.
        QSignalSpy fin(&a(), &Almacen::sincronizado);
        a().cambiarServidor(a().servidor() + QStringLiteral(" "), a().clave());
        QCOMPARE(a().cursor(), 0);
        QCOMPARE(a().pendientes(), 3);
        QVERIFY(esperarFin(fin));
        QVERIFY(fin.last().at(0).toBool());
        QCOMPARE(a().pendientes(), 0);
        QVERIFY(!a().servidor().endsWith(u' '));
        QCOMPARE(fotoServicio(), servicio);
    }

    void unaSecuenciaAleatoriaAcabaIgualEnTodos() {
        const quint32 semilla = 20250307;
        QRandomGenerator azar(semilla);
        // The version with the highest stamp of every record ever written: where all must end.
        Foto modelo;
        QHash<QString, qint64> sello;
        auto anotar = [&](const RegistroPtr& r) {
            if (!sello.contains(r->id) || r->mod > sello[r->id]) {
                sello[r->id] = r->mod;
                modelo[r->id] = huella(*r, false);
            }
        };
        const QStringList tipos{"cita", "tarea", "cliente", "poliza"};
        QVERIFY(m_pcs->usar(0));
        for (int paso = 0; paso < 100; ++paso) {
            reloj().avanzar(1000); // timers of the computer in force may start a pass here
            const int pc = int(azar.bounded(3));
            QVERIFY2(m_pcs->usar(pc),
                     qPrintable(QStringLiteral("paso %1, semilla %2").arg(paso).arg(semilla)));
            const int operaciones = 1 + int(azar.bounded(3));
            for (int k = 0; k < operaciones; ++k) {
                const auto& regs = a().registros();
                const int tirada = int(azar.bounded(100));
                if (tirada < 35 || regs.empty()) {
                    const QString tipo = tipos[int(azar.bounded(qsizetype(tipos.size())))];
                    anotar(a().guardar(tipo, json::object{{"v", paso * 10 + k}, {"pc", pc}}));
                } else if (tirada < 75) {
                    const RegistroPtr r = regs[azar.bounded(quint32(regs.size()))];
                    anotar(a().guardar(r->tipo, json::object{{"v", paso * 10 + k}, {"pc", pc}, {"e", true}},
                                       r->id));
                } else if (tirada < 92) {
                    const QString id = regs[azar.bounded(quint32(regs.size()))]->id;
                    a().borrar(id);
                    anotar(a().porId(id));
                } else {
                    QVERIFY(m_pcs->pasar());
                }
            }
        }
        QVERIFY(m_pcs->ronda());

        Foto limpio;
        for (auto it = modelo.cbegin(); it != modelo.cend(); ++it)
            limpio[it.key()] = it.value() + QStringLiteral("|limpio");
        for (int pc : {0, 1, 2}) {
            QVERIFY(m_pcs->usar(pc));
            QCOMPARE(foto().size(), limpio.size());
            QCOMPARE(foto(), limpio);
        }
        QCOMPARE(fotoServicio(), modelo);
    }

    // The service on the same address with the given base and clock (ahead of the test's clock by
    // `desfaseMs`); the computer in force is shut down first.
    bool reiniciarServicio(const QString& base, qint64 desfaseMs) {
        if (!m_pcs->apagar()) return false;
        ServidorPrueba::Opciones op;
        op.puerto = m_puerto;
        op.base = base;
        op.desfaseRelojMs = desfaseMs;
        m_srv.reset();
        m_srv = std::make_unique<ServidorPrueba>(op);
        return m_srv->arrancado();
    }

    // The office puts the service's base back from an older copy, on a machine whose clock is
    // behind: the changes made since the copy are on the computers only, and what the service
    // hands out next is numbered below the cursors they hold. They heal by themselves.
    void unaBaseRepuestaDeUnaCopiaSeCuraSola() {
        const QString base = m_entorno->raiz() + QStringLiteral("/servicio.sqlite");
        const QString copia = m_entorno->raiz() + QStringLiteral("/copia.sqlite");
        QVERIFY(reiniciarServicio(base, 0));
        QVERIFY(m_pcs->usar(0));
        const QString r1 = a().guardar("cliente", json::object{{"nombre", "En la copia"}})->id;
        QVERIFY(m_pcs->pasar());
        QVERIFY(m_pcs->apagar());
        m_srv->parar();
        QVERIFY(QFile::copy(base, copia));
        QVERIFY(reiniciarServicio(base, 0));

        QVERIFY(m_pcs->usar(1));
        const QString r2 = a().guardar("cliente", json::object{{"nombre", "Tras la copia, de 1"}})->id;
        QVERIFY(m_pcs->pasar());
        QVERIFY(m_pcs->usar(2));
        const QString r3 = a().guardar("tarea", json::object{{"texto", "Tras la copia, de 2"}})->id;
        QVERIFY(m_pcs->pasar());
        QVERIFY(m_pcs->ronda());
        QCOMPARE(fotoServicio().size(), 3);

        // The copy goes back in place; the service's clock is an hour behind.
        QVERIFY(m_pcs->apagar());
        m_srv->parar();
        for (const QString& f : {base, base + QStringLiteral("-wal"), base + QStringLiteral("-shm")})
            QFile::remove(f);
        QVERIFY(QFile::copy(copia, base));
        QVERIFY(reiniciarServicio(base, -3600000));
        QCOMPARE(fotoServicio().keys(), QStringList{r1});

        // A change made on the restored service before the others have passed.
        QVERIFY(m_pcs->usar(1));
        QVERIFY(m_pcs->quieto());
        const QString r4 = a().guardar("cita", json::object{{"titulo", "Tras la vuelta atrás"}})->id;
        QVERIFY(m_pcs->pasar());
        QVERIFY(m_pcs->ronda());

        const Foto servicio = fotoServicio();
        QCOMPARE(QSet<QString>(servicio.keyBegin(), servicio.keyEnd()), QSet<QString>({r1, r2, r3, r4}));
        for (int pc : {0, 1, 2}) {
            QVERIFY(m_pcs->usar(pc));
            QVERIFY(m_pcs->quieto());
            QCOMPARE(a().pendientes(), 0);
            Foto sinSucio;
            for (const RegistroPtr& r : a().registros())
                sinSucio[r->id] = huella(*r, false);
            QCOMPARE(sinSucio, servicio);
        }
    }

    // A reply that once put a computer's cursor far ahead of the service does not hide from it
    // what the others send afterwards.
    void unCursorMuyAdelantadoSeCura() {
        QVERIFY(m_pcs->usar(1));
        QString error;
        const qint64 lejos = std::numeric_limits<qint64>::max() - 1000;
        QVERIFY2(aplicarRespuesta(
                     a(), "{\"ok\":true,\"registros\":[],\"cursor\":" + QByteArray::number(lejos) + "}", {},
                     &error),
                 qPrintable(error));
        QCOMPARE(a().cursor(), lejos);
        QVERIFY(m_pcs->usar(0));
        const QString id = a().guardar("cliente", json::object{{"nombre", "Nuevo"}})->id;
        QVERIFY(m_pcs->pasar());
        QVERIFY(m_pcs->usar(1));
        QVERIFY(m_pcs->quieto());
        QVERIFY(a().porId(id));
        QVERIFY(a().cursor() < lejos);
        QCOMPARE(a().pendientes(), 0);
    }

    // Computer 1's clock is an hour and a minute behind. Computer 0 edits a record; computer 1,
    // which has not seen that edit, edits it half a minute later: the later edit wins everywhere,
    // and computer 1 is told about its clock.
    void relojesDeUnaHoraDistintosGanaLaUltimaEdicion() {
        const qint64 t0 = reloj().ahoraMs();
        // The service's clock is the right one: 90 s ahead of where the test starts.
        QVERIFY(reiniciarServicio(QString(), 90000));
        QVERIFY(m_pcs->usar(0));
        const QString id = a().guardar("cliente", json::object{{"nombre", "Base"}})->id;
        QVERIFY(m_pcs->pasar());
        QVERIFY(m_pcs->usar(1));
        QVERIFY(a().porId(id));
        QVERIFY(m_pcs->usar(0));
        reloj().fijar(t0 + 60000);
        a().guardar("cliente", json::object{{"nombre", "De 0, antes"}}, id);
        QVERIFY(m_pcs->apagar()); // not sent yet
        QVERIFY(a().avisoReloj().isEmpty());

        reloj().fijar(t0 + 90000 - 61 * 60000);
        QVERIFY(m_pcs->usar(1));
        QCOMPARE(a().avisoReloj(), QStringLiteral("El reloj de este equipo va 61 minutos atrasado"));
        a().guardar("cliente", json::object{{"nombre", "De 1, después"}}, id);
        QVERIFY(a().porId(id)->mod > t0 + 60000);
        QVERIFY(m_pcs->pasar());

        reloj().fijar(t0 + 100000);
        QVERIFY(m_pcs->usar(0)); // sends its older edit
        QVERIFY(m_pcs->ronda());
        for (int pc : {0, 1, 2}) {
            QVERIFY(m_pcs->usar(pc));
            QCOMPARE(a().porId(id)->s("nombre"), QStringLiteral("De 1, después"));
        }
        QVERIFY(fotoServicio().value(id).contains(QStringLiteral("De 1, después")));
    }

    // The service refuses a change whose identifier is empty or too long, and keeps nothing of
    // that request.
    void unIdentificadorVacioOLargoSeRechaza_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("estado");
        QTest::newRow("vacío") << QString() << 400;
        QTest::newRow("201 caracteres") << QString(201, u'x') << 400;
        QTest::newRow("201 eñes") << QString(201, u'ñ') << 400;
        QTest::newRow("200 eñes") << QString(200, u'ñ') << 200;
    }
    void unIdentificadorVacioOLargoSeRechaza() {
        QFETCH(QString, id);
        QFETCH(int, estado);
        auto cambio = [](const QString& i) {
            return json::object{
                {"id", aJ(i)}, {"tipo", "cliente"}, {"datos", "{}"}, {"mod", 5}, {"borrado", false}};
        };
        json::object o{{"clave", aJ(m_srv->clave())},
                       {"cursor", 0},
                       {"dispositivo", "prueba"},
                       {"cambios", json::array{cambio(QStringLiteral("bueno")), cambio(id)}}};
        const auto r = m_srv->enviar(QByteArray::fromStdString(json::serialize(o)));
        QCOMPARE(r.estado, estado);
        if (estado == 400) {
            const QString motivo = aQ(json::parse(r.cuerpo.toStdString()).at("error").as_string());
            QVERIFY2(motivo.contains(QStringLiteral("\"id\"")), qPrintable(motivo));
            QVERIFY(fotoServicio().isEmpty());
        } else {
            QCOMPARE(fotoServicio().size(), 2);
        }
    }
};

QTEST_GUILESS_MAIN(TestSincronizacionEquipos)
#include "test_sincronizacion_equipos.moc"
