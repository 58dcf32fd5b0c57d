// The rules of the office sections without a window: orders, keys, ages, filters and what the
// editors save.
#include "datos/almacen.h"
#include "entorno_prueba.h"
#include "referencias.h"
#include "secciones/aniversarios.h"
#include "secciones/direcciones.h"
#include "secciones/llamadas.h"
#include "secciones/notas.h"
#include "secciones/tareas.h"

#include <QTest>
#include <random>

namespace {

// "clave=valor;clave=valor" as a map of texts; "#" before a value makes it a number.
json::object mapa(const QString& texto) {
    // "nombre=Ana;dia=#5" gives the text "Ana" under nombre and the number 5 under dia.
    json::object d;
    // Empty parts are skipped, so an empty text gives an object without keys. A value cannot
    // contain a semicolon.
    for (const QString& par : texto.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString clave = par.section(QLatin1Char('='), 0, 0);
        // Takes everything after the first "=", so a value may contain that sign itself. "fecha="
        // stores an empty text, which is a different case from leaving the key out.
        const QString valor = par.section(QLatin1Char('='), 1);
        if (valor.startsWith(QLatin1Char('#')))
            d[aStd(clave)] = valor.mid(1).toLongLong();
        else
            d[aStd(clave)] = aJ(valor);
    }
    return d;
}

// Saves a record of any type from the short text form. It goes through the real store, so the
// rules under test read it as they would read any other record.
RegistroPtr poner(const char* tipo, const QString& valores) {
    return Almacen::yo().guardar(QLatin1String(tipo), mapa(valores));
}

// Keeps the order of the list, which lets a test compare a whole ordering as one list of texts.
QStringList valores(const QList<RegistroPtr>& l, const char* clave) {
    QStringList res;
    for (const RegistroPtr& r : l)
        res << r->s(clave);
    return res;
}

// A missing key gives "<falta>" and a key with an empty text gives "", so a test can tell a value
// that was never written from one written empty.
QString texto(const json::object& o, const char* clave) {
    const json::value* v = o.if_contains(clave);
    return v ? textoDe(*v) : QStringLiteral("<falta>");
}

} // namespace

// Rules that depend on the day take it as an argument, so the tests pass fixed dates and read back
// plain data. The address book tests also run referencia::contactosListados, a plain version of
// the same listing, and require both results to match.
class TestReglasSecciones : public QObject {
    Q_OBJECT
    std::unique_ptr<EntornoPrueba> m_entorno;

private slots:
    // Builds a new environment for each test and each data row, so records never carry over from
    // one row to the next.
    void init() { m_entorno = std::make_unique<EntornoPrueba>(); }
    // Destroys the environment here and not on the next assignment in init, where the new one
    // would be built while the old one was still alive.
    void cleanup() { m_entorno.reset(); }

    // ---- tasks

    void ordenDePendientes_data() {
        QTest::addColumn<QStringList>("tareas"); // "titulo=..;fecha=..;prioridad=.."
        QTest::addColumn<QStringList>("orden");
        // "c" has the earliest date. "a" and "b" share 1 March, so Alta goes before Baja. "d" has
        // no date and comes last in spite of being Alta.
        QTest::newRow("fecha y luego prioridad")
            << QStringList{"titulo=b;fecha=2025-03-01;prioridad=Baja",
                           "titulo=a;fecha=2025-03-01;prioridad=Alta",
                           "titulo=c;fecha=2025-02-15;prioridad=Baja", "titulo=d;prioridad=Alta"}
            << QStringList{"c", "a", "b", "d"};
        // A missing priority and an unknown one such as "Urgente" both rank above Alta, and here
        // they keep the order in which they were stored.
        QTest::newRow("sin prioridad antes que Alta")
            << QStringList{"titulo=alta;fecha=2025-03-01;prioridad=Alta", "titulo=sin;fecha=2025-03-01",
                           "titulo=rara;fecha=2025-03-01;prioridad=Urgente"}
            << QStringList{"sin", "rara", "alta"};
        // An empty date counts the same as a missing one. Even a date in 2030 goes before both,
        // and among the undated tasks priority decides again, Alta before Normal.
        QTest::newRow("sin fecha al final sea cual sea su prioridad")
            << QStringList{"titulo=x;prioridad=Alta", "titulo=y;fecha=2030-12-31;prioridad=Baja",
                           "titulo=z;fecha=;prioridad=Normal"}
            << QStringList{"y", "x", "z"};
        // The rank is Alta, Normal, Baja. Alphabetical order would put Baja second, so sorting on
        // the text would fail here.
        QTest::newRow("Normal entre Alta y Baja") << QStringList{"titulo=n;fecha=2025-01-01;prioridad=Normal",
                                                                 "titulo=b;fecha=2025-01-01;prioridad=Baja",
                                                                 "titulo=a;fecha=2025-01-01;prioridad=Alta"}
                                                  << QStringList{"a", "n", "b"};
    }
    void ordenDePendientes() {
        QFETCH(QStringList, tareas);
        QFETCH(QStringList, orden);
        for (const QString& t : tareas)
            poner("tarea", t);
        poner("tarea", "titulo=hecha;hecha=x"); // a text is not true: still pending
        Almacen::yo().guardar("tarea", {{"titulo", "ya"}, {"hecha", true}});
        const ListasTareas l = listasTareas();
        QStringList sinHecha = valores(l.pendientes, "titulo");
        // The extra task is taken out because the table does not list it. removeOne returns false
        // when it finds nothing, so this also proves that the task counted as pending.
        QVERIFY(sinHecha.removeOne(QStringLiteral("hecha")));
        QCOMPARE(sinHecha, orden);
        QCOMPARE(valores(l.hechas, "titulo"), QStringList{"ya"});
        // Each neighbour pair agrees with the plain comparison.
        for (int k = 1; k < l.pendientes.size(); ++k)
            QVERIFY(!antesTarea(*l.pendientes[k], *l.pendientes[k - 1]));
    }

    // Each title repeats the done date, so the expected order can be read from the titles alone.
    void hechasPorDiaDeHechaDescendente() {
        for (const char* el : {"2025-01-10", "", "2025-03-01", "2024-12-31"}) {
            json::object d = mapa(QStringLiteral("titulo=") + QLatin1String(el));
            d["hecha"] = true;
            // The empty entry gets no "hechaEl" key: a done task of unknown day, which has to sort
            // after all the dated ones.
            if (*el) d["hechaEl"] = el;
            Almacen::yo().guardar("tarea", d);
        }
        QCOMPARE(valores(listasTareas().hechas, "titulo"),
                 (QStringList{"2025-03-01", "2025-01-10", "2024-12-31", ""}));
    }

    void marcarYDesmarcar() {
        const QDate hoy(2025, 3, 7);
        // Pending, with an old done date and a category: ticking must replace the first and keep
        // the second.
        const RegistroPtr t = poner("tarea", "titulo=t;hechaEl=2024-01-01;categoria=Oficina");
        // Returns the new data without saving it; the test stores it itself further down.
        const json::object hecha = datosTareaMarcada(*t, true, hoy);
        QCOMPARE(hecha.at("hecha").as_bool(), true);
        QCOMPARE(texto(hecha, "hechaEl"), QStringLiteral("2025-03-07"));
        QCOMPARE(texto(hecha, "categoria"), QStringLiteral("Oficina"));
        // Passing the id saves over the same task, so the next step starts from a record that is
        // really done.
        const RegistroPtr guardada = Almacen::yo().guardar("tarea", hecha, t->id);
        // The day passed is 12 March. Unticking ignores it and keeps 7 March, the day the task was
        // ticked.
        const json::object desmarcada = datosTareaMarcada(*guardada, false, hoy.addDays(5));
        QCOMPARE(desmarcada.at("hecha").as_bool(), false);
        QCOMPARE(texto(desmarcada, "hechaEl"), QStringLiteral("2025-03-07"));
    }

    void respuestaDelEditorDeTareas_data() {
        QTest::addColumn<QString>("antes"); // "" for a new task
        QTest::addColumn<bool>("hechaEnRespuesta");
        QTest::addColumn<QString>("hechaEl");
        // A new task left undone must not get the key at all, not even with an empty text.
        QTest::newRow("nueva sin hacer") << "" << false << "<falta>";
        QTest::newRow("nueva ya hecha") << "" << true << "2025-03-07";
        QTest::newRow("pendiente que se marca") << "titulo=t" << true << "2025-03-07";
        // Saving a task that was already done keeps its first done date. Only the change from not
        // done to done writes today's.
        QTest::newRow("hecha que sigue hecha")
            << "titulo=t;hechaEl=2025-01-02;hecha=#1" << true << "2025-01-02";
        QTest::newRow("hecha que se desmarca")
            << "titulo=t;hechaEl=2025-01-02;hecha=#1" << false << "2025-01-02";
    }
    void respuestaDelEditorDeTareas() {
        QFETCH(QString, antes);
        QFETCH(bool, hechaEnRespuesta);
        QFETCH(QString, hechaEl);
        // Stays empty for a new task and then becomes the null pointer passed to respuestaTarea,
        // which is how that function tells a new task from an edited one.
        std::optional<Registro> r;
        if (!antes.isEmpty()) {
            r = Registro{};
            r->datos = mapa(antes);
            // "hecha=#1" stands for the boolean true.
            if (r->datos.contains("hecha")) r->datos["hecha"] = true;
        }
        // Starts from the values the editor would show and changes only "hecha", so an old done
        // date is already in the answer and has to survive.
        json::object resp = r ? r->datos : datosNuevaTarea();
        resp["hecha"] = hechaEnRespuesta;
        const json::object d = respuestaTarea(r ? &*r : nullptr, resp, QDate(2025, 3, 7));
        QCOMPARE(texto(d, "hechaEl"), hechaEl);
    }

    void vencida_data() {
        // The comparison with the day is strict: a task due on 7 March is not overdue on 7 March,
        // but one due on the 6th is. A missing or unreadable date never makes a task overdue.
        QTest::addColumn<QString>("tarea");
        QTest::addColumn<bool>("vencida");
        QTest::newRow("ayer pendiente") << "fecha=2025-03-06" << true;
        QTest::newRow("hoy") << "fecha=2025-03-07" << false;
        QTest::newRow("mañana") << "fecha=2025-03-08" << false;
        QTest::newRow("sin fecha") << "" << false;
        QTest::newRow("fecha ilegible") << "fecha=ayer" << false;
    }
    void vencida() {
        QFETCH(QString, tarea);
        QFETCH(bool, vencida);
        const RegistroPtr t = poner("tarea", tarea);
        QCOMPARE(tareaVencida(*t, QDate(2025, 3, 7)), vencida);
        // Done tasks are never overdue.
        json::object d = t->datos;
        d["hecha"] = true;
        // Saved under the same id with the same date, so "hecha" is the only difference between
        // this check and the one before.
        QVERIFY(!tareaVencida(*Almacen::yo().guardar("tarea", d, t->id), QDate(2025, 3, 7)));
    }

    // ---- calls

    void ordenDeLlamadas() {
        // The same three calls are stored twice, once pending and once done, so both lists sort
        // equal data and their orders can be compared directly.
        for (bool hecha : {false, true}) {
            for (const char* c :
                 {"nombre=nueve;fecha=2025-03-01;hora=09:00", "nombre=sinHora;fecha=2025-03-01",
                  "nombre=antes;fecha=2025-02-28;hora=23:00"}) {
                json::object d = mapa(QString::fromUtf8(c));
                d["hecha"] = hecha;
                Almacen::yo().guardar("llamada", d);
            }
        }
        const ListasLlamadas l = listasLlamadas();
        // On the same day a call without an hour goes before one at 09:00, as an empty text sorts
        // before any hour. The history is the exact reverse, newest first.
        QCOMPARE(valores(l.porHacer, "nombre"), (QStringList{"antes", "sinHora", "nueve"}));
        QCOMPARE(valores(l.historial, "nombre"), (QStringList{"nueve", "sinHora", "antes"}));
    }

    void llamadaNuevaDesdeUnaDireccion_data() {
        QTest::addColumn<QString>("contacto");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("telefono");
        // Without a landline the mobile number is used. The "solo apellidos" row has both numbers
        // and takes telefono.
        QTest::newRow("nombre y apellidos, sin teléfono con móvil")
            << "nombre=Ana;apellidos=Peña Ruiz;movil=600111222"
            << "Ana Peña Ruiz"
            << "600111222";
        // The company stands in for the name only when the contact has neither name nor surnames.
        QTest::newRow("solo empresa") << "empresa=Talleres Ñandú;telefono=911"
                                      << "Talleres Ñandú"
                                      << "911";
        QTest::newRow("solo apellidos") << "apellidos=Úbeda;telefono=1;movil=2"
                                        << "Úbeda"
                                        << "1";
        QTest::newRow("nada") << "cargo=Gerente"
                              << ""
                              << "";
    }
    void llamadaNuevaDesdeUnaDireccion() {
        QFETCH(QString, contacto);
        QFETCH(QString, nombre);
        QFETCH(QString, telefono);
        const RegistroPtr c = poner("contacto", contacto);
        // The 59 seconds are cut off and not rounded, so the hour is "09:05" and not "09:06". The
        // leading zero matters because hours are kept as text and sorted that way.
        const json::object d = datosNuevaLlamada(c.get(), QDateTime(QDate(2025, 3, 7), QTime(9, 5, 59)));
        QCOMPARE(texto(d, "nombre"), nombre);
        QCOMPARE(texto(d, "telefono"), telefono);
        QCOMPARE(texto(d, "contactoId"), c->id);
        QCOMPARE(texto(d, "fecha"), QStringLiteral("2025-03-07"));
        QCOMPARE(texto(d, "hora"), QStringLiteral("09:05"));
        QCOMPARE(texto(d, "sentido"), QStringLiteral("Hay que llamar"));
        // Without a contact the keys are still there with empty texts; a missing key would read as
        // "<falta>" and fail the checks.
        const json::object sin = datosNuevaLlamada(nullptr, QDateTime(QDate(2025, 3, 7), QTime(18, 0)));
        QCOMPARE(texto(sin, "nombre"), QString());
        QCOMPARE(texto(sin, "contactoId"), QString());
    }

    void respuestaDelEditorDeLlamadas_data() {
        QTest::addColumn<bool>("nueva");
        QTest::addColumn<QString>("sentido");
        QTest::addColumn<bool>("terminada");
        QTest::addColumn<bool>("hecha");
        // A new call is stored as done when it is ticked, or when its sense is anything other than
        // "Hay que llamar".
        QTest::newRow("nueva por hacer") << true << "Hay que llamar" << false << false;
        QTest::newRow("nueva por hacer pero terminada") << true << "Hay que llamar" << true << true;
        QTest::newRow("nueva hecha") << true << "Llamada hecha" << false << true;
        QTest::newRow("nueva recibida") << true << "Nos ha llamado" << false << true;
        // An existing call follows its tick alone, so a received call can be reopened and saved as
        // still to do.
        QTest::newRow("existente recibida sin terminar") << false << "Nos ha llamado" << false << false;
    }
    void respuestaDelEditorDeLlamadas() {
        QFETCH(bool, nueva);
        QFETCH(QString, sentido);
        QFETCH(bool, terminada);
        QFETCH(bool, hecha);
        json::object d = datosNuevaLlamada(nullptr, QDateTime(QDate(2025, 3, 7), QTime(10, 0)));
        d["sentido"] = aJ(sentido);
        d["hecha"] = terminada;
        const json::object r = respuestaLlamada(nueva, d);
        QCOMPARE(r.at("hecha").as_bool(), hecha);
        QCOMPARE(texto(r, "sentido"), sentido);
    }

    // Marking as done also changes the sense to "Llamada hecha", even on a received call, and
    // leaves the other values alone.
    void marcarLlamadaHecha() {
        const RegistroPtr l = poner("llamada", "nombre=x;sentido=Nos ha llamado;asunto=recibo");
        const json::object d = datosLlamadaHecha(*l);
        QCOMPARE(d.at("hecha").as_bool(), true);
        QCOMPARE(texto(d, "sentido"), QStringLiteral("Llamada hecha"));
        QCOMPARE(texto(d, "asunto"), QStringLiteral("recibo"));
    }

    void llamadasDeUnaDireccion() {
        const RegistroPtr c = poner("contacto", "nombre=Ana");
        // One call for each day from 1 to 25 January. The day is padded to two digits so that the
        // dates sort correctly as text.
        for (int k = 1; k <= 25; ++k)
            poner("llamada", QStringLiteral("nombre=Ana;contactoId=%1;fecha=2025-01-%2")
                                 .arg(c->id)
                                 .arg(k, 2, 10, QLatin1Char('0')));
        // Belongs to another contact and has the newest date of all, so it would come first if the
        // filter by contact let it through.
        poner("llamada", "nombre=otra;fecha=2026-01-01;contactoId=otro");
        const QList<RegistroPtr> l = llamadasDeContacto(c->id, kLlamadasEnFicha);
        // Of 25 calls the limit keeps the 20 newest, from the 25th down to the 6th. The limit
        // therefore has to be applied after sorting.
        QCOMPARE(l.size(), 20);
        QCOMPARE(l.first()->s("fecha"), QStringLiteral("2025-01-25"));
        QCOMPARE(l.last()->s("fecha"), QStringLiteral("2025-01-06"));
        // An empty contact id gives an empty list.
        QVERIFY(llamadasDeContacto(QString(), 20).isEmpty());
    }

    // ---- anniversaries

    void edades_data() {
        QTest::addColumn<QString>("aniversario");
        QTest::addColumn<int>("edad");
        QTest::addColumn<bool>("hoy");
        // With 10 March 2025 as today, the age is the one reached on the next occurrence, today
        // included: 2025 - 1980 = 45. The day before has already passed, so the next one is in
        // 2026 and gives 46.
        QTest::newRow("el mismo día") << "dia=#10;mes=#3;anio=#1980" << 45 << true;
        QTest::newRow("el día anterior: el año que viene") << "dia=#9;mes=#3;anio=#1980" << 46 << false;
        QTest::newRow("el día siguiente: este año") << "dia=#11;mes=#3;anio=#1980" << 45 << false;
        QTest::newRow("diciembre") << "dia=#31;mes=#12;anio=#2000" << 25 << false;
        // A year of 0 and a missing year both mean that the age is unknown, which is returned as
        // 0. Someone born this year also gives 0, so the number alone does not tell these cases
        // apart.
        QTest::newRow("sin año") << "dia=#11;mes=#3;anio=#0" << 0 << false;
        QTest::newRow("año sin dar") << "dia=#11;mes=#3" << 0 << false;
        QTest::newRow("este año, aún por llegar") << "dia=#11;mes=#3;anio=#2025" << 0 << false;
        // Day, month and year may also be stored as texts; they are read as numbers and give the
        // same results.
        QTest::newRow("guardado como texto") << "dia=10;mes=3;anio=1990" << 35 << true;
    }
    void edades() {
        QFETCH(QString, aniversario);
        QFETCH(int, edad);
        QFETCH(bool, hoy);
        const RegistroPtr a = poner("aniversario", aniversario);
        QCOMPARE(edadAniversario(*a, QDate(2025, 3, 10)), edad);
        QCOMPARE(aniversarioEsHoy(*a, QDate(2025, 3, 10)), hoy);
    }

    // Sorted by month and then by day, both as numbers: as texts, "10" would go before "9" and
    // "12" before "3". The records are stored out of order on purpose.
    void ordenDelAnio() {
        poner("aniversario", "nombre=dic;dia=#1;mes=#12");
        poner("aniversario", "nombre=mar10;dia=#10;mes=#3");
        poner("aniversario", "nombre=mar9;dia=#9;mes=#3");
        poner("aniversario", "nombre=ene;dia=#31;mes=#1");
        QCOMPARE(valores(aniversariosOrdenados(), "nombre"), (QStringList{"ene", "mar9", "mar10", "dic"}));
    }

    // Lists the twelve months from the given one and wraps from 12 to 1, so starting at 5 ends at
    // 4 and no month is repeated.
    void mesesDeUnaPagina() {
        QCOMPARE(mesesDesde(5), (QList<int>{5, 6, 7, 8, 9, 10, 11, 12, 1, 2, 3, 4}));
        QCOMPARE(mesesDesde(1), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
        QCOMPARE(mesesDesde(12).first(), 12);
    }

    void valoresDelEditorDeAniversarios_data() {
        QTest::addColumn<QString>("aniversario");
        QTest::addColumn<QString>("dia");
        QTest::addColumn<QString>("mes");
        QTest::addColumn<QString>("anio");
        QTest::newRow("normal") << "dia=#5;mes=#6;anio=#1970"
                                << "5"
                                << "Junio"
                                << "1970";
        // A month outside 1 to 12 moves to the nearest end, so 0 shows Enero and 13 shows
        // Diciembre. A year of 0, or none, shows as an empty field.
        QTest::newRow("mes 0") << "dia=#5;mes=#0;anio=#0"
                               << "5"
                               << "Enero"
                               << "";
        QTest::newRow("mes 13") << "dia=#5;mes=#13"
                                << "5"
                                << "Diciembre"
                                << "";
    }
    void valoresDelEditorDeAniversarios() {
        QFETCH(QString, aniversario);
        QFETCH(QString, dia);
        QFETCH(QString, mes);
        QFETCH(QString, anio);
        const RegistroPtr a = poner("aniversario", aniversario);
        // The 3 is the month offered for a new anniversary. With a record it must be ignored,
        // which is why no row expects Marzo.
        const json::object d = datosEditorAniversario(a.get(), 3);
        QCOMPARE(texto(d, "dia"), dia);
        QCOMPARE(texto(d, "mes"), mes);
        QCOMPARE(texto(d, "anio"), anio);
        // The editor works with texts, so the stored number 5 has to arrive as the text "5".
        QVERIFY(d.at("dia").is_string());
    }

    void nuevoAniversarioEnUnMes() {
        // With no record the month comes from the argument and the rest from defaults: day 1 and
        // Cumpleaños.
        const json::object d = datosEditorAniversario(nullptr, 10);
        QCOMPARE(texto(d, "mes"), QStringLiteral("Octubre"));
        QCOMPARE(texto(d, "dia"), QStringLiteral("1"));
        QCOMPARE(texto(d, "tipo"), QStringLiteral("Cumpleaños"));
        // The way back turns the editor's texts into numbers again: "Octubre" becomes 10, "1"
        // becomes 1 and the year left blank becomes 0.
        const json::object r = respuestaAniversario(d);
        // The type is checked separately because to_number also accepts a floating value such as
        // 1.0.
        QVERIFY(r.at("dia").is_int64() || r.at("dia").is_uint64());
        QCOMPARE(r.at("dia").to_number<int>(), 1);
        QCOMPARE(r.at("mes").to_number<int>(), 10);
        QCOMPARE(r.at("anio").to_number<int>(), 0);
        QVERIFY(r.at("mes").is_number() && r.at("anio").is_number());
    }

    void respuestaDelEditorDeAniversarios_data() {
        QTest::addColumn<QString>("respuesta");
        QTest::addColumn<int>("dia");
        QTest::addColumn<int>("mes");
        QTest::addColumn<qint64>("anio");
        // The years are written as qint64 because Qt Test requires each value to have exactly the
        // type of its column; a plain 0 would be an int.
        QTest::newRow("todo") << "dia=31;mes=Diciembre;anio=1999" << 31 << 12 << qint64(1999);
        // An unreadable day falls back to 1, while an unreadable year becomes 0, the value for an
        // unknown year.
        QTest::newRow("día ilegible") << "dia=x;mes=Mayo;anio=" << 1 << 5 << qint64(0);
        // An unknown or missing month becomes 0 and not a guessed month. The editor would then
        // show Enero for it, as the "mes 0" row above checks.
        QTest::newRow("mes desconocido") << "dia=2;mes=Brumario;anio=abc" << 2 << 0 << qint64(0);
        QTest::newRow("sin mes") << "dia=2" << 2 << 0 << qint64(0);
    }
    void respuestaDelEditorDeAniversarios() {
        QFETCH(QString, respuesta);
        QFETCH(int, dia);
        QFETCH(int, mes);
        QFETCH(qint64, anio);
        const json::object r = respuestaAniversario(mapa(respuesta));
        QCOMPARE(r.at("dia").to_number<int>(), dia);
        QCOMPARE(r.at("mes").to_number<int>(), mes);
        QCOMPARE(r.at("anio").to_number<qint64>(), anio);
    }

    // ---- address book

    void claves_data() {
        QTest::addColumn<QString>("contacto");
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QString>("nombre");
        // The sort key is in capitals, with the acute accent removed from vowels but the Ñ kept as
        // a letter of its own. The name shown keeps its accents and puts the surnames first.
        QTest::newRow("apellidos con tilde") << "nombre=Luis;apellidos=Álvarez Núñez"
                                             << "ALVAREZ NUÑEZ"
                                             << "Álvarez Núñez, Luis";
        QTest::newRow("eñe minúscula") << "apellidos=ñandú"
                                       << "ÑANDU"
                                       << "ñandú";
        QTest::newRow("diéresis") << "nombre=Güemes"
                                  << "GUEMES"
                                  << "Güemes";
        // Only acute accents and the diaeresis are removed. Ç stays as it is, which decides where
        // such names go in the list and under which letter.
        QTest::newRow("otras tildes se quedan") << "nombre=Çelik"
                                                << "ÇELIK"
                                                << "Çelik";
        // A company gives a sort key but not a name, so nombreContacto returns an empty text here.
        QTest::newRow("solo empresa") << "empresa=3M Iberia"
                                      << "3M IBERIA"
                                      << "";
        QTest::newRow("nada") << "cargo=Gerente"
                              << ""
                              << "";
    }
    void claves() {
        QFETCH(QString, contacto);
        QFETCH(QString, clave);
        QFETCH(QString, nombre);
        const RegistroPtr c = poner("contacto", contacto);
        QCOMPARE(claveOrden(*c), clave);
        QCOMPARE(nombreContacto(*c), nombre);
    }

    void ordenYLetras_data() {
        QTest::addColumn<QString>("letra");
        QTest::addColumn<QStringList>("listados");
        // Keys are compared by character code: the empty key first, then the digit, then A to Z.
        // "ÀNGEL", "ÇELIK" and "ÑANDU" keep a first letter whose code is above Z, so they follow
        // ZAPATA in that order.
        QTest::newRow("todas") << ""
                               << QStringList{"vacío", "7", "Álvarez", "Zapata", "Àngel", "Çelik", "Ñandú"};
        QTest::newRow("A") << "A" << QStringList{"Álvarez"};
        QTest::newRow("N no tiene la Ñ") << "N" << QStringList{};
        QTest::newRow("Ñ") << "Ñ" << QStringList{"Ñandú"};
        // "#" gathers every key that starts with neither A to Z nor Ñ, including the contact with
        // no name at all, whose key is empty.
        QTest::newRow("#") << "#" << QStringList{"vacío", "7", "Àngel", "Çelik"};
    }
    void ordenYLetras() {
        QFETCH(QString, letra);
        QFETCH(QStringList, listados);
        // These contacts keep their name in different fields, so each also carries a label in
        // notas by which the result can be read.
        for (const char* c : {"apellidos=Zapata;notas=Zapata", "apellidos=Ñandú;notas=Ñandú",
                              "apellidos=Álvarez;notas=Álvarez", "empresa=7 Mares;notas=7",
                              "apellidos=Çelik;notas=Çelik", "nombre=Àngel;notas=Àngel", "notas=vacío"})
            poner("contacto", QString::fromUtf8(c));
        QCOMPARE(valores(contactosListados(letra, QString()), "notas"), listados);
        // Compares the records themselves with the plain algorithm, while the line above compares
        // only their labels.
        QCOMPARE(contactosListados(letra, QString()), referencia::contactosListados(letra, QString()));
    }

    void busqueda_data() {
        QTest::addColumn<QString>("letra");
        QTest::addColumn<QString>("busqueda");
        QTest::addColumn<QStringList>("encontrados");
        QTest::newRow("en las notas, sin mayúsculas") << ""
                                                      << "proveedor" << QStringList{"Ruiz"};
        QTest::newRow("en la categoría") << ""
                                         << "FAMILIA" << QStringList{"Peña"};
        QTest::newRow("sin tilde no encuentra la tilde") << ""
                                                         << "peña" << QStringList{"Peña"};
        // Unlike upper and lower case, the ñ is significant in a search: "pena" does not find
        // "Peña".
        QTest::newRow("sin tilde") << ""
                                   << "pena" << QStringList{};
        // The text may be anywhere in a value: "6001" starts the mobile number 600111 and ends the
        // telephone 96001.
        QTest::newRow("teléfono") << ""
                                  << "6001" << QStringList{"Peña", "Ruiz"};
        // Once there is a search text the chosen letter is ignored, so Ruiz is found while Z is
        // selected.
        QTest::newRow("la letra no cuenta al buscar") << "Z"
                                                      << "ruiz" << QStringList{"Ruiz"};
        // Ruiz is a surname and Proveedor begins the notes. The values must stay separated when
        // searched, or this text would match across the two.
        QTest::newRow("no cruza de un valor a otro") << ""
                                                     << "ruizproveedor" << QStringList{};
    }
    void busqueda() {
        QFETCH(QString, letra);
        QFETCH(QString, busqueda);
        QFETCH(QStringList, encontrados);
        poner("contacto", "apellidos=Peña;categoria=Familia;movil=600111");
        poner("contacto", "apellidos=Ruiz;notas=Proveedor de\nrecambios;telefono=96001");
        poner("contacto", "apellidos=Zapata;notas=nada");
        QCOMPARE(valores(contactosListados(letra, busqueda), "apellidos"), encontrados);
        QCOMPARE(contactosListados(letra, busqueda), referencia::contactosListados(letra, busqueda));
    }

    // The cached list follows every change of the store exactly as the plain algorithm does.
    void listaIgualQueLaReferenciaTrasCambios() {
        // The fixed seed makes the same changes in every run, so a failing round can be repeated.
        std::mt19937 rng(7);
        const QStringList trozos{"Ana", "ñu", "Álvaro", "Úrsula", "zeta", "9", "Ça", "", "pérez", "PEÑA"};
        auto uno = [&] { return trozos[int(rng() % trozos.size())]; };
        QList<RegistroPtr> puestos;
        for (int ronda = 0; ronda < 60; ++ronda) {
            json::object d;
            d["nombre"] = aJ(uno());
            d["apellidos"] = aJ(uno());
            d["empresa"] = aJ(uno());
            d["notas"] = aJ(uno() + uno());
            // About one contact in five also gets a value that is a number, so the lists are
            // compared with data that is not all text.
            if (rng() % 5 == 0) d["numero"] = int(rng() % 100);
            // 0 deletes, 1 saves over an existing contact, and 2 or 3 add one, as do 0 and 1 while
            // there is nothing to pick. Additions are the most frequent, so the list tends to
            // grow.
            const int op = int(rng() % 4);
            if (op == 0 && !puestos.isEmpty()) {
                // The deleted contact stays in puestos, so a later round may delete it again or
                // save over it, and the cached list has to follow those cases too.
                Almacen::yo().borrar(puestos[int(rng() % puestos.size())]->id);
            } else if (op == 1 && !puestos.isEmpty()) {
                Almacen::yo().guardar("contacto", d, puestos[int(rng() % puestos.size())]->id);
            } else {
                puestos << Almacen::yo().guardar("contacto", d);
            }
            // Compared after every single change and not only at the end, so a failure points at
            // the operation that caused it.
            for (const QString& letra :
                 {QString(), QStringLiteral("A"), QStringLiteral("Ñ"), QStringLiteral("#")})
                QCOMPARE(contactosListados(letra, QString()),
                         referencia::contactosListados(letra, QString()));
            for (const QString& b : {QStringLiteral("a"), QStringLiteral("pe"), QStringLiteral("9")})
                QCOMPARE(contactosListados(QString(), b), referencia::contactosListados(QString(), b));
        }
    }

    // The first reading made on another thread from a snapshot, then taken by the first list
    // after the store changed in between: the same lists as the plain algorithm.
    void preparadaEnOtroHilo_data() {
        // The number selects the change made between the snapshot and the first list; 0 makes none
        // and checks the prepared result just as it is.
        QTest::addColumn<int>("cambio");
        QTest::newRow("nada") << 0;
        QTest::newRow("contacto renombrado") << 1;
        QTest::newRow("contacto borrado") << 2;
        QTest::newRow("contacto nuevo") << 3;
        QTest::newRow("contacto convertido en nota") << 4;
        QTest::newRow("una cita") << 5;
    }
    void preparadaEnOtroHilo() {
        QFETCH(int, cambio);
        QList<RegistroPtr> puestos;
        // Surnames run from A to Z and start again, so k = 0 and k = 26 both give "A Pérez", and
        // the letters A to N have two contacts each.
        for (int k = 0; k < 40; ++k)
            puestos << poner("contacto", QStringLiteral("apellidos=%1 Pérez;nombre=Ana;notas=n%2")
                                             .arg(QChar(char16_t(u'A' + k % 26)))
                                             .arg(k));
        prepararContactosEnSegundoPlano();
        // Stays true until a list takes the result, even when the other thread has already
        // finished, so this check does not depend on timing.
        QVERIFY(contactosEnPreparacion());
        // Whether the other thread has finished by now or not, the change comes after its snapshot.
        Almacen& a = Almacen::yo();
        // Case 4 saves another type under a contact's id, so that contact must leave the lists
        // although nothing was deleted. Case 5 changes the store without touching any contact, and
        // the lists must stay as they were.
        if (cambio == 1)
            a.guardar("contacto", mapa("apellidos=Zzz;notas=cambiado"), puestos[3]->id);
        else if (cambio == 2)
            a.borrar(puestos[5]->id);
        else if (cambio == 3)
            poner("contacto", "apellidos=Ñandú;notas=nuevo");
        else if (cambio == 4)
            a.guardar("nota", mapa("titulo=Antes contacto"), puestos[7]->id);
        else if (cambio == 5)
            poner("cita", "titulo=Visita;fecha=2025-03-07");
        for (const QString& letra :
             {QString(), QStringLiteral("A"), QStringLiteral("Z"), QStringLiteral("Ñ")})
            QCOMPARE(contactosListados(letra, QString()), referencia::contactosListados(letra, QString()));
        // The first list above took the prepared result, so nothing is pending any more, whatever
        // change was made in between.
        QVERIFY(!contactosEnPreparacion());
        // "n3" matches the notes n3 and n30 to n39, "cambiado" exists only in the renamed case,
        // and "ana" is found in the first names whatever the capitals.
        for (const QString& b : {QStringLiteral("ana"), QStringLiteral("cambiado"), QStringLiteral("n3")})
            QCOMPARE(contactosListados(QString(), b), referencia::contactosListados(QString(), b));
        // And it follows the changes after that as before.
        a.guardar("contacto", mapa("apellidos=Aaa;notas=luego"), puestos[1]->id);
        QCOMPARE(contactosListados(QString(), QString()),
                 referencia::contactosListados(QString(), QString()));
    }

    void lineasDeLaFicha() {
        // The name is not a line of the card, and a value made only of spaces counts as empty, so
        // this contact gives no lines at all.
        const RegistroPtr solo = poner("contacto", "nombre=Ana;apellidos=  ");
        QVERIFY(lineasFicha(*solo).isEmpty());
        // Covers joining, trimming and skipping at once: the company and post share a line, " 91 "
        // loses its spaces, and the email of three spaces gives no line.
        const RegistroPtr c =
            poner("contacto",
                  "nombre=Ana;empresa=Talleres;cargo=Gerente;telefono= 91 ;direccion=Calle Mayor 1;cp=28001;"
                  "poblacion=Madrid;provincia=Madrid;notas=a\nb;email=   ");
        const QList<LineaFicha> l = lineasFicha(*c);
        QStringList etiquetas, vistos;
        for (const LineaFicha& x : l) {
            etiquetas << x.etiqueta;
            vistos << x.valor;
        }
        QCOMPARE(etiquetas, (QStringList{"Empresa", "Teléfono", "Dirección", "Notas"}));
        // The address is built from four values on three lines: the street, the postcode with the
        // town, and the province. Line breaks inside the notes are kept.
        QCOMPARE(vistos,
                 (QStringList{"Talleres · Gerente", "91", "Calle Mayor 1\n28001 Madrid\nMadrid", "a\nb"}));
    }

    // ---- notes

    void notas() {
        // The new note is already stored when nueva returns, as the lookup by id below confirms,
        // and its date comes from the test clock.
        const RegistroPtr n = nueva();
        QCOMPARE(n->tipo, QStringLiteral("nota"));
        QCOMPARE(n->s("titulo"), QStringLiteral("Nota nueva"));
        QCOMPARE(n->s("texto"), QString());
        QCOMPARE(n->s("fecha"), QStringLiteral("2025-03-07"));
        QCOMPARE(Almacen::yo().porId(n->id), n);

        // One second later, so the two notes have different times; without it, which of them is
        // the latest would not be settled by time.
        m_entorno->reloj().avanzar(1000);
        const RegistroPtr otra = nueva();
        QCOMPARE(notasOrdenadas().first(), otra);

        // Unchanged texts write nothing; changed ones keep the other values and move it first.
        QVERIFY(!guardarNota(n->id, QStringLiteral("Nota nueva"), QString()));
        m_entorno->reloj().avanzar(1000);
        // An empty title is accepted and stored empty. The text "(sin título)" is supplied by
        // tituloNota when the title is read.
        QVERIFY(guardarNota(n->id, QString(), QStringLiteral("hola")));
        const RegistroPtr guardada = Almacen::yo().porId(n->id);
        QCOMPARE(guardada->s("fecha"), QStringLiteral("2025-03-07"));
        QCOMPARE(tituloNota(*guardada), QStringLiteral("(sin título)"));
        // The older note moves back to first place because it was saved last, although its "fecha"
        // is unchanged: the order follows the last save, not that date.
        QCOMPARE(notasOrdenadas().first()->id, n->id);

        // Deleted or missing notes are never written back.
        Almacen::yo().borrar(n->id);
        QVERIFY(!guardarNota(n->id, QStringLiteral("x"), QStringLiteral("y")));
        // The refused save must also leave the deletion mark in place, so a late save from an open
        // editor cannot bring the note back.
        QVERIFY(Almacen::yo().porId(n->id)->borrado);
        QVERIFY(!guardarNota(QStringLiteral("no-existe"), QStringLiteral("x"), QString()));
        // Saving under an unknown id must not create a note with that id.
        QVERIFY(!Almacen::yo().porId(QStringLiteral("no-existe")));
        // Not a note: left alone.
        const RegistroPtr t = poner("tarea", "titulo=t");
        QVERIFY(!guardarNota(t->id, QStringLiteral("x"), QString()));
    }
};

// These tests use no widgets, so this macro creates only a QCoreApplication and they can run
// without a display.
QTEST_GUILESS_MAIN(TestReglasSecciones)
#include "test_reglas_secciones.moc"
