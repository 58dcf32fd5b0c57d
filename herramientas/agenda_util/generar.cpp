// agenda_util generar N FICHERO [--semilla S] [--secciones M]: a realistic synthetic agenda for
// benchmarks and manual trials, deterministic for a seed (it never reads the clock). With
// --secciones, M more tasks, calls, anniversaries, address book entries and notes each (some
// calls noted from the entries), to try the office sections at their size.
#include "comandos.h"

#include "base/formatos.h"
#include "datos/cerrojo_agenda.h"
#include "datos/escritor_agenda.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <random>

namespace {

// uno() takes the length of these tables from their type, so entries can be added without touching
// a count. A new length still changes which entry each draw picks, and so the agenda that a seed
// gives.
const char* kNombres[] = {"José",      "María",  "Antonio", "Carmen", "Manuel",  "Ana",
                          "Francisco", "Isabel", "Javier",  "Lucía",  "Ángel",   "Begoña",
                          "Íñigo",     "Nuria",  "Sergio",  "Pilar",  "Raúl",    "Núria",
                          "Jesús",     "Rocío",  "Álvaro",  "Marta",  "Óscar",   "Elena",
                          "Iñaki",     "Sofía",  "Ramón",   "Ainhoa", "Joaquín", "Montserrat"};
const char* kApellidos[] = {"García",    "Martínez",  "López",       "Sánchez", "Pérez",      "Gómez",
                            "Fernández", "Muñoz",     "Jiménez",     "Ruiz",    "Hernández",  "Díaz",
                            "Moreno",    "Álvarez",   "Romero",      "Núñez",   "Ibáñez",     "Peña",
                            "Castaño",   "Ordóñez",   "Zubizarreta", "Quelmar", "Echevarría", "Cañizares",
                            "Úbeda",     "Rodríguez", "Gil",         "Serrano", "Blanco",     "Molina"};
const char* kEmpresas[] = {"Talleres Ñandú",         "Construcciones Peña", "Panadería La Espiga",
                           "Frutas Úbeda",           "Transportes Ibáñez",  "Asesoría Gómez",
                           "Clínica Dental Sonrisa", "Bar El Rincón"};
// Runs in parallel with kProvincias: one index, drawn from 0 to 11, picks from both, so index 6 is
// Logroño and La Rioja. A new town needs its province at the same position and a wider range in
// cliente and otro.
const char* kPoblaciones[] = {"Madrid",   "Málaga",   "Córdoba",  "León",
                              "Cádiz",    "Ávila",    "Logroño",  "Alcalá de Henares",
                              "A Coruña", "Donostia", "Móstoles", "Castellón"};
const char* kProvincias[] = {"Madrid",   "Málaga", "Córdoba",  "León",     "Cádiz",  "Ávila",
                             "La Rioja", "Madrid", "A Coruña", "Gipuzkoa", "Madrid", "Castellón"};
const char* kCalles[] = {"Calle Mayor",
                         "Avenida de España",
                         "Calle del Olmo",
                         "Paseo de la Castellana",
                         "Plaza de la Constitución",
                         "Calle Real",
                         "Ronda de Toledo",
                         "Calle Cañada"};
const char* kRamos[] = {"Automóvil",      "Moto",      "Camión / furgoneta",
                        "Hogar",          "Comunidad", "Comercio",
                        "Empresa / pyme", "Vida",      "Salud",
                        "Accidentes",     "Decesos",   "Responsabilidad civil",
                        "Mascotas",       "Viaje",     "Otros"};
const char* kCompanias[] = {"Allianz",       "AXA",    "Caser",           "Generali", "Helvetia",
                            "Línea Directa", "Mapfre", "Mutua Madrileña", "Ocaso",    "Occident",
                            "Pelayo",        "Reale",  "Santalucía",      "Zurich"};
// Repeated entries are weights, since uno() gives each position the same chance: Anual fills 4 of
// 8 places, so about half the policies get it. kEstados, kRepetir and kPrioridades work the same
// way.
const char* kPeriodos[] = {"Anual",     "Anual",      "Anual",   "Anual",
                           "Semestral", "Trimestral", "Mensual", "Sin renovación"};
const char* kPagos[] = {"Anual", "Semestral", "Trimestral", "Mensual", "Pago único"};
const char* kEstados[] = {"Vigente", "Vigente", "Vigente", "Vigente", "Vigente", "En trámite", "Anulada"};
const char* kVehiculos[] = {"Seat León",   "Renault Clio", "Volkswagen Golf", "Toyota Corolla",
                            "Peugeot 208", "Citroën C4",   "Dacia Sandero",   "Ford Transit"};
const char* kGarantias[] = {"Terceros",    "Terceros ampliado",   "Lunas",           "Robo", "Incendio",
                            "Todo riesgo", "Asistencia en viaje", "Defensa jurídica"};
const char* kCoberturas[] = {
    "Incendio", "Daños por agua", "Robo", "Responsabilidad civil", "Rotura de cristales", "Asistencia"};
// The empty last entry is handled apart in cita, which may then leave the key out altogether.
const char* kRepetir[] = {"No se repite", "No se repite", "No se repite", "No se repite",
                          "Cada semana",  "Cada mes",     "Cada año",     ""};
const char* kTitulosCita[] = {"Visita cliente",     "Firma póliza",       "Revisión de cartera",
                              "Peritación",         "Reunión con Mapfre", "Llamar por siniestro",
                              "Café con proveedor", "Renovación hogar"};
const char* kLugares[] = {"Oficina", "Domicilio del cliente", "Cafetería Central", "", "Taller Ñandú"};
const char* kPrioridades[] = {"Alta", "Normal", "Normal", "Baja"};
const char* kSentidos[] = {"Hay que llamar", "Llamada hecha", "Nos ha llamado"};
const char* kTiposAniversario[] = {"Cumpleaños", "Aniversario", "Santo", "Otro"};
// Twenty letters, which matricula indexes with a draw from 0 to 19; change both together.
const char* kConsonantes = "BCDFGHJKLMNPRSTVWXYZ";

// The single source of chance for the whole agenda. Each draw advances the same engine, so adding,
// removing or reordering one changes what follows for a given seed. generarAgenda in the
// benchmarks keeps a file that already exists, so one made before such a change differs from a
// fresh one of the same name.
class Generador {
public:
    explicit Generador(quint64 semilla) : m_rng(semilla) {}

    // Both ends can come out. a must not be greater than b, or the distribution has no defined
    // result: whoever picks from a vector with size() - 1 needs at least one element in it.
    int entre(int a, int b) { return std::uniform_int_distribution<int>(a, b)(m_rng); }
    // The draw runs from 1 to 100, so moneda(30) is true for 1 to 30, moneda(0) never is and
    // moneda(100) always is.
    bool moneda(int porcentaje) { return entre(1, 100) <= porcentaje; }
    // Takes the array by reference so that N is deduced; a plain pointer would not compile here.
    template <size_t N> const char* uno(const char* (&lista)[N]) { return lista[entre(0, int(N) - 1)]; }
    QString hex(int n) {
        QString s;
        for (int k = 0; k < n; ++k)
            s += QString::number(entre(0, 15), 16);
        return s;
    }
    QString digitos(int n) {
        QString s;
        for (int k = 0; k < n; ++k)
            s += QChar(u'0' + entre(0, 9));
        return s;
    }
    QString telefono(char primero) { return QChar::fromLatin1(primero) + digitos(8); }
    // Four digits, a dash and three letters, as in 0482-KTB.
    QString matricula() {
        QString s = digitos(4) + QLatin1Char('-');
        for (int k = 0; k < 3; ++k)
            s += QChar::fromLatin1(kConsonantes[entre(0, 19)]);
        return s;
    }
    QDate fecha(const QDate& desde, int dias) { return desde.addDays(entre(0, dias)); }
    // The amount is text with a decimal comma: 745 euros give "745" or, half of the time,
    // something like "745,08", where the padding keeps the zero of 08. The limits apply to the
    // euros alone, so importe(60, 2400) can reach "2400,99".
    QString importe(int min, int max) {
        const int euros = entre(min, max);
        return moneda(50) ? QString::number(euros)
                          : QStringLiteral("%1,%2").arg(euros).arg(entre(0, 99), 2, 10, QLatin1Char('0'));
    }
    // Walks the list once and keeps each entry with a chance of 40 in 100 until it has cuantos, so
    // the result follows the list's order, repeats no position and may be empty. The pointer
    // carries no length: n must be the table's real size, 8 for kGarantias and 6 for kCoberturas.
    json::array algunos(const char* const* lista, int n, int cuantos) {
        json::array a;
        for (int k = 0; k < n && int(a.size()) < cuantos; ++k)
            if (moneda(40)) a.emplace_back(lista[k]);
        return a;
    }
    std::mt19937_64& rng() { return m_rng; }

private:
    std::mt19937_64 m_rng;
};

json::object persona(Generador& g) {
    json::object p;
    p["nombre"] = g.uno(kNombres);
    // The tables hold UTF-8 text. A single entry goes into the JSON as it is, but joining two
    // through QString needs fromUtf8 to keep the accents; toStdString gives UTF-8 back.
    p["apellidos"] = QStringLiteral("%1 %2")
                         .arg(QString::fromUtf8(g.uno(kApellidos)), QString::fromUtf8(g.uno(kApellidos)))
                         .toStdString();
    // The letter is drawn like the digits, not worked out from them.
    p["dni"] = (g.digitos(8) + QChar(u'A' + g.entre(0, 25))).toStdString();
    p["fechaNacimiento"] = aStd(fIso(g.fecha(QDate(1940, 1, 1), 30000)));
    p["parentesco"] = g.moneda(50) ? "Titular" : "Cónyuge";
    return p;
}

json::object cliente(Generador& g, const QDate& base) {
    json::object d;
    // About 12 clients in 100 are companies. They have no apellidos, fechaNacimiento or
    // fechaCarnet key at all, rather than empty ones, so a reader has to allow for their absence.
    const bool empresa = g.moneda(12);
    d["tipoCliente"] = empresa ? "Empresa" : "Particular";
    if (empresa) {
        d["nombre"] = g.uno(kEmpresas);
        d["dni"] = (QChar(u'B') + g.digitos(8)).toStdString();
    } else {
        d["nombre"] = g.uno(kNombres);
        d["apellidos"] = QStringLiteral("%1 %2")
                             .arg(QString::fromUtf8(g.uno(kApellidos)), QString::fromUtf8(g.uno(kApellidos)))
                             .toStdString();
        d["dni"] = (g.digitos(8) + QChar(u'A' + g.entre(0, 25))).toStdString();
        d["fechaNacimiento"] = aStd(fIso(g.fecha(QDate(1940, 1, 1), 28000)));
        if (g.moneda(70)) d["fechaCarnet"] = aStd(fIso(g.fecha(QDate(1970, 1, 1), 18000)));
    }
    if (g.moneda(50)) d["telefono"] = aStd(g.telefono('9'));
    d["movil"] = aStd(g.telefono('6'));
    d["email"] = QStringLiteral("cliente%1@correo.es").arg(g.digitos(5)).toStdString();
    // Drawn once and used for both tables below, which keeps the town in its own province. The
    // postcode is drawn apart and has no relation to either.
    const int pob = g.entre(0, 11);
    d["direccion"] =
        QStringLiteral("%1, %2").arg(QString::fromUtf8(g.uno(kCalles))).arg(g.entre(1, 120)).toStdString();
    d["cp"] = aStd(g.digitos(5));
    d["poblacion"] = kPoblaciones[pob];
    d["provincia"] = kProvincias[pob];
    if (g.moneda(60)) d["iban"] = (QStringLiteral("ES") + g.digitos(22)).toStdString();
    if (g.moneda(20)) d["notas"] = "Prefiere que le llamen por la tarde.\nCliente desde hace años.";
    // Ten years before 2026-06-01 plus at most 3650 days ends on 2026-05-30, so no client is
    // registered after the base day.
    d["alta"] = aStd(fIso(g.fecha(base.addYears(-10), 3650)));
    return d;
}

json::object poliza(Generador& g, const QString& clienteId, const QDate& base) {
    json::object d;
    const char* ramo = g.uno(kRamos);
    const QString r = QString::fromUtf8(ramo);
    d["clienteId"] = aJ(clienteId);
    d["ramo"] = ramo;
    d["compania"] = g.uno(kCompanias);
    d["numero"] = aStd(g.digitos(3) + QLatin1Char('/') + g.digitos(7));
    d["estado"] = g.uno(kEstados);
    // From 2020-06-01 to 2026-05-31. The expiry is one year later whatever period renovacion gets,
    // so expiries fall on both sides of the base day; an efecto of 2024-02-29 expires on
    // 2025-02-28, as addYears moves to the last valid day.
    const QDate efecto = g.fecha(base.addYears(-6), 6 * 365);
    d["efecto"] = aStd(fIso(efecto));
    d["vencimiento"] = aStd(fIso(efecto.addYears(1)));
    d["renovacion"] = g.uno(kPeriodos);
    d["prima"] = aStd(g.importe(60, 2400));
    d["formaPago"] = g.uno(kPagos);
    if (g.moneda(30)) d["enlace"] = "https://www.mapfre.es/particulares/";
    if (g.moneda(15)) d["notas"] = "Pendiente de recibir la documentación firmada.";
    if (r == QLatin1String("Automóvil") || r == QLatin1String("Moto") ||
        r.startsWith(QLatin1String("Camión"))) {
        d["matricula"] = aStd(g.matricula());
        d["vehiculo"] = g.uno(kVehiculos);
        d["garantias"] = g.algunos(kGarantias, 8, 4);
        if (g.moneda(40)) d["franquicia"] = aStd(g.importe(150, 600));
    } else if (r == QLatin1String("Hogar") || r == QLatin1String("Comunidad") ||
               r == QLatin1String("Comercio")) {
        d["riesgo"] = QStringLiteral("%1, %2")
                          .arg(QString::fromUtf8(g.uno(kCalles)))
                          .arg(g.entre(1, 120))
                          .toStdString();
        d["capitalContinente"] = aStd(g.importe(60000, 400000));
        d["capitalContenido"] = aStd(g.importe(10000, 80000));
        d["coberturas"] = g.algunos(kCoberturas, 6, 4);
        if (r == QLatin1String("Comercio")) d["actividad"] = "Comercio minorista";
    } else if (r == QLatin1String("Vida") || r == QLatin1String("Accidentes")) {
        d["capitalFallecimiento"] = aStd(g.importe(30000, 300000));
        if (r == QLatin1String("Accidentes")) d["capitalInvalidez"] = aStd(g.importe(30000, 200000));
        d["beneficiarios"] = "Cónyuge e hijos a partes iguales";
        d["dobleCapital"] = g.moneda(30);
    } else if (r == QLatin1String("Salud") || r == QLatin1String("Decesos")) {
        json::array asegurados;
        // The count is drawn once, in the initialiser, and then run down to zero: between one and
        // four people. Drawing it in the condition would use up a number on each turn.
        for (int k = g.entre(1, 4); k > 0; --k)
            asegurados.emplace_back(persona(g));
        d["asegurados"] = std::move(asegurados);
        if (r == QLatin1String("Salud")) d["copago"] = g.moneda(50) ? "Con copago" : "Sin copago";
    } else {
        // Any line of business that no branch above recognises, Mascotas or Viaje for instance,
        // ends here with just an insured sum.
        d["capitalAsegurado"] = aStd(g.importe(3000, 600000));
    }
    if (g.moneda(20)) {
        json::array gestionadas;
        // The same date as vencimiento, so the entry refers to this policy's own expiry.
        gestionadas.emplace_back(aStd(fIso(efecto.addYears(1))));
        d["gestionadas"] = std::move(gestionadas);
    }
    return d;
}

json::object cita(Generador& g, const QDate& base, const std::vector<QString>& clientes) {
    json::object d;
    d["titulo"] = g.uno(kTitulosCita);
    // Spreads the appointments from two years before the base day to two years after it.
    d["fecha"] = aStd(fIso(g.fecha(base.addYears(-2), 4 * 365)));
    if (g.moneda(85)) {
        const int h = g.entre(7, 21), m = g.entre(0, 3) * 15;
        d["hora"] = QStringLiteral("%1:%2")
                        .arg(h, 2, 10, QLatin1Char('0'))
                        .arg(m, 2, 10, QLatin1Char('0'))
                        .toStdString();
        // One hour after the start, so 09:45 ends at 10:45, or empty. With starts up to 21 the sum
        // stays at 22 or less; the cap at 23 matters only if that range is widened.
        d["horaFin"] = g.moneda(50) ? QStringLiteral("%1:%2")
                                          .arg(std::min(h + 1, 23), 2, 10, QLatin1Char('0'))
                                          .arg(m, 2, 10, QLatin1Char('0'))
                                          .toStdString()
                                    : "";
    } else {
        d["hora"] = "";
        d["horaFin"] = "";
    }
    d["lugar"] = g.uno(kLugares);
    const char* repetir = g.uno(kRepetir);
    // One draw in eight gives the empty text, and half of those leave the key out. Readers thus
    // meet both a missing and an empty repetir. The second draw happens only for an empty text.
    if (*repetir || g.moneda(50)) d["repetir"] = repetir;
    d["notas"] = g.moneda(30) ? "Llevar la documentación\nY el recibo del banco" : "";
    // The emptiness check comes first because entre(0, -1) would be an invalid range.
    if (!clientes.empty() && g.moneda(30))
        d["clienteId"] = aJ(clientes[size_t(g.entre(0, int(clientes.size()) - 1))]);
    return d;
}

json::object otro(Generador& g, const QString& tipo, const QDate& base) {
    json::object d;
    if (tipo == QLatin1String("tarea")) {
        d["titulo"] = g.uno(kTitulosCita);
        // From 2026-03-01 to 2026-08-28, so dated tasks fall before and after the base day; about
        // 30 in 100 keep an empty date.
        d["fecha"] = g.moneda(70) ? aStd(fIso(g.fecha(base.addMonths(-3), 180))) : "";
        d["prioridad"] = g.uno(kPrioridades);
        d["categoria"] = g.moneda(50) ? "Oficina" : "";
        d["notas"] = "";
        d["hecha"] = g.moneda(40);
        // Present only on finished tasks, and never later than 2026-05-30.
        if (d["hecha"].as_bool()) d["hechaEl"] = aStd(fIso(g.fecha(base.addMonths(-3), 90)));
    } else if (tipo == QLatin1String("llamada")) {
        d["nombre"] = QStringLiteral("%1 %2")
                          .arg(QString::fromUtf8(g.uno(kNombres)), QString::fromUtf8(g.uno(kApellidos)))
                          .toStdString();
        d["telefono"] = aStd(g.telefono('6'));
        d["fecha"] = aStd(fIso(g.fecha(base.addMonths(-3), 120)));
        d["hora"] = QStringLiteral("%1:%2")
                        .arg(g.entre(8, 20), 2, 10, QLatin1Char('0'))
                        .arg(g.entre(0, 59), 2, 10, QLatin1Char('0'))
                        .toStdString();
        d["sentido"] = g.uno(kSentidos);
        d["asunto"] = "Consulta sobre el recibo";
        d["notas"] = "";
        d["hecha"] = g.moneda(60);
        // Empty here, yet the key has to exist: generar looks for it to know which records it may
        // link to a contact.
        d["contactoId"] = "";
    } else if (tipo == QLatin1String("aniversario")) {
        d["nombre"] = QStringLiteral("%1 %2")
                          .arg(QString::fromUtf8(g.uno(kNombres)), QString::fromUtf8(g.uno(kApellidos)))
                          .toStdString();
        d["tipo"] = g.uno(kTiposAniversario);
        // Drawing a whole date and splitting it guarantees that day and month go together. anio is
        // 0 in about 30 of 100.
        const QDate f = g.fecha(QDate(1940, 1, 1), 30000);
        d["dia"] = f.day();
        d["mes"] = f.month();
        d["anio"] = g.moneda(70) ? f.year() : 0;
        d["notas"] = "";
    } else if (tipo == QLatin1String("contacto")) {
        d["nombre"] = g.uno(kNombres);
        d["apellidos"] = g.uno(kApellidos);
        d["empresa"] = g.moneda(50) ? g.uno(kEmpresas) : "";
        d["cargo"] = g.moneda(30) ? "Gerente" : "";
        d["telefono"] = aStd(g.telefono('9'));
        d["movil"] = aStd(g.telefono('6'));
        d["email"] = QStringLiteral("contacto%1@correo.es").arg(g.digitos(4)).toStdString();
        const int pob = g.entre(0, 11);
        d["poblacion"] = kPoblaciones[pob];
        d["provincia"] = kProvincias[pob];
        d["categoria"] = g.moneda(50) ? "Proveedor" : "Familia";
        d["notas"] = "";
    } else { // nota
        // Reached by any tipo not named above, so a misspelt one would quietly get the contents of
        // a note.
        d["titulo"] = g.moneda(80) ? "Ideas para la campaña de otoño" : "";
        d["texto"] = "Revisar las renovaciones de hogar.\nLlamar a los clientes con copago.\n— Pedir tarifas "
                     "a Mapfre y Reale.";
        d["fecha"] = aStd(fIso(g.fecha(base.addYears(-1), 365)));
    }
    return d;
}

// Checks the arguments, builds the whole agenda in memory and only then touches the disk. Wrong
// arguments end with 2, a failure of the folder, the lock or the writing with 1.
int generar(const QStringList& args, const QCommandLineParser& opciones) {
    bool ok = false;
    const qint64 n = args[0].toLongLong(&ok);
    if (!ok || n < 0) {
        error(QStringLiteral("N debe ser un número entero positivo"));
        return 2;
    }
    quint64 semilla = 1;
    if (opciones.isSet(QStringLiteral("semilla"))) {
        semilla = opciones.value(QStringLiteral("semilla")).toULongLong(&ok);
        if (!ok) {
            error(QStringLiteral("--semilla debe ir seguido de un número entero positivo"));
            return 2;
        }
    }
    qint64 porSeccion = 0;
    if (opciones.isSet(QStringLiteral("secciones"))) {
        porSeccion = opciones.value(QStringLiteral("secciones")).toLongLong(&ok);
        if (!ok || porSeccion < 0) {
            error(QStringLiteral("--secciones debe ir seguido de un número entero positivo"));
            return 2;
        }
    }

    Generador g(semilla);
    // The day most dates are placed around. It is fixed because taking today instead would make
    // the same seed give another agenda tomorrow.
    const QDate base(2026, 6, 1);
    const qint64 modBase = 1767225600000LL; // 2026-01-01 UTC
    // Taken from the generator before any record, so it depends on the seed too; every record id
    // begins with it.
    const QString dispositivo = g.hex(12);
    InstantaneaAgenda a;
    a.fichero = QFileInfo(args[1]).absoluteFilePath();
    a.dispositivo = dispositivo;
    a.registros.reserve(size_t(n));

    // A tenth of the records, but at least one when n is not zero, because policies need a client
    // to point to. With n = 5 the division gives 0 and is raised to 1; then come 1 policy, 1
    // appointment and 2 others.
    const qint64 nClientes = std::max<qint64>(n > 0 ? 1 : 0, n / 10);
    const qint64 nPolizas = n * 3 / 10;
    const qint64 nCitas = n * 35 / 100;
    static const char* otros[] = {"tarea", "llamada", "aniversario", "contacto", "nota"};
    std::vector<QString> clientes;
    clientes.reserve(size_t(nClientes));
    qint64 mod = modBase;
    // Completes a record around contents already drawn by the caller, stores it and gives back its
    // id for others to refer to. That id is returned even if the record comes out as borrado, so a
    // policy can belong to a deleted client.
    auto nuevo = [&](const QString& tipo, json::object datos) {
        auto r = std::make_shared<Registro>();
        r->id = dispositivo + QLatin1Char('-') + QString::number(mod, 36) + QLatin1Char('-') + g.hex(8);
        r->tipo = tipo;
        r->datos = std::move(datos);
        r->mod = mod;
        // Moves forward by at least one millisecond, so mod grows strictly and no two ids share
        // their middle part, even if the random ending repeats. At about 2.5 seconds a step,
        // 100000 records span nearly three days.
        mod += g.entre(1, 5000);
        r->sucio = g.moneda(2);
        r->borrado = g.moneda(1);
        a.registros.push_back(r);
        return r->id;
    };
    // The position decides the type. With n = 100, records 0 to 9 are clients, 10 to 39 policies,
    // 40 to 74 appointments, and the last 25 take the other five types in turn. Clients must come
    // first: the rest choose from the ids gathered so far.
    for (qint64 k = 0; k < n; ++k) {
        if (k < nClientes) {
            clientes.push_back(nuevo(QStringLiteral("cliente"), cliente(g, base)));
        } else if (k < nClientes + nPolizas) {
            nuevo(QStringLiteral("poliza"),
                  poliza(g, clientes[size_t(g.entre(0, int(clientes.size()) - 1))], base));
        } else if (k < nClientes + nPolizas + nCitas) {
            nuevo(QStringLiteral("cita"), cita(g, base, clientes));
        } else {
            // The 5 is the length of otros.
            const QString tipo = QString::fromLatin1(otros[(k - nClientes - nPolizas - nCitas) % 5]);
            nuevo(tipo, otro(g, tipo, base));
        }
    }
    std::vector<QString> contactos;
    contactos.reserve(size_t(porSeccion));
    // The contacts go before the other sections because the calls below pick their ids from this
    // list. Each unit of --secciones adds five records, so 2 adds two contacts and eight more.
    for (qint64 k = 0; k < porSeccion; ++k)
        contactos.push_back(nuevo(QStringLiteral("contacto"), otro(g, QStringLiteral("contacto"), base)));
    for (qint64 k = 0; k < porSeccion; ++k) {
        for (const char* tipo : {"tarea", "llamada", "aniversario", "nota"}) {
            json::object d = otro(g, QString::fromLatin1(tipo), base);
            // Only calls carry the key, so about 30 in 100 of them are linked. The calls of the
            // main loop keep it empty.
            if (d.contains("contactoId") && !contactos.empty() && g.moneda(30))
                d["contactoId"] = aJ(contactos[size_t(g.entre(0, int(contactos.size()) - 1))]);
            nuevo(QString::fromLatin1(tipo), std::move(d));
        }
    }
    QString fallo;
    // A fresh machine has no data folder yet: make it, as the program does on its first save.
    const QString carpeta = QFileInfo(a.fichero).absolutePath();
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(carpeta)) {
        error(QStringLiteral("No se puede crear la carpeta: ") + carpeta);
        return 1;
    }
    // Needs a name: the lock lasts as long as this variable, which is until after the write. When
    // it is null the reason has already been printed.
    const auto cerrojo = tomarParaEscribir(a.fichero);
    if (!cerrojo) return 1;
    if (!escribirAgendaAtomica(a.fichero, serializarAgenda(a), &fallo)) {
        error(QStringLiteral("No se ha podido escribir: ") + fallo);
        return 1;
    }
    salida(a.fichero);
    return 0;
}

// Neither positional is marked optional, so both are present when generar reads args[0] and
// args[1].
Comando c("generar",
          "Escribe una agenda sintética y realista de N registros, siempre la misma para una semilla.",
          {{"N", "número de registros"}, {"FICHERO", "la agenda que se escribe"}},
          {{"semilla", "S", "semilla del generador (1)"},
           {"secciones", "M", "M tareas, llamadas, aniversarios, contactos y notas más de cada clase"}},
          generar);

} // namespace
