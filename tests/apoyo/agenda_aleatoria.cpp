/*
 * Fills the store with clients, policies, appointments, tasks and anniversaries, mixing
 * well-formed values with odd ones. Clients go first, because policies pick their clienteId among
 * the ids the store gave back. Nearly everything is drawn from one seeded generator, so adding,
 * removing or moving a draw changes the values that follow it for the same seed. Records are added
 * to those the store already holds.
 */
#include "agenda_aleatoria.h"

#include "base/formatos.h"
#include "datos/almacen.h"

#include <random>

namespace {

const char* kNombres[] = {"Ana",    "José Luis", "María",  "Íñigo", "Núria",
                          "Begoña", "Óscar",     "ÁLVARO", "Zoë",   "Çelik"};
const char* kApellidos[] = {"García López", "Núñez",  "Ñíguez",     "Pérez-Gil",   "O'Donnell", "Straße",
                            "Müller",       "Ibáñez", "de la Peña", "Zubizarreta", "  Blanco  "};
const char* kRamos[] = {"Automóvil", "Moto", "Hogar", "Comunidad de propietarios", "Salud", "Vida riesgo",
                        "Decesos",   "",     "Otros", "Camión / furgoneta"};
const char* kPeriodos[] = {"Anual", "Semestral", "Trimestral", "Mensual", "Sin renovación", "", "Bienal"};
const char* kEstados[] = {"Vigente", "En trámite", "Anulada", ""};
// The last entry differs from the second only in its capital, and the empty text is a value apart
// from a missing field.
const char* kRepetir[] = {"No se repite", "Cada semana", "Cada mes", "Cada año", "", "cada semana"};
// "10:00" is listed twice to make equal hours more frequent, two draws in seven; "9:00" lacks its
// leading zero.
const char* kHoras[] = {"", "08:00", "09:30", "10:00", "10:00", "23:59", "9:00"};

} // namespace

void llenarAgendaAleatoria(quint64 semilla, int clientes, int polizas, int citas) {
    std::mt19937_64 g(semilla);
    // Both ends are included. The standard library chooses the distribution's algorithm, so a
    // seed's values may differ between libraries.
    auto entre = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(g); };
    auto uno = [&](const auto& lista) { return lista[entre(0, int(std::size(lista)) - 1)]; };
    auto digitos = [&](int n) {
        std::string s;
        for (int k = 0; k < n; ++k)
            s += char('0' + entre(0, 9));
        return s;
    };
    // Adds 0 to `dias` days to 1 January: fecha(2018, 3650) ends at 30 December 2027.
    auto fecha = [&](int desdeAnio, int dias) {
        return aStd(fIso(QDate(desdeAnio, 1, 1).addDays(entre(0, dias))));
    };
    Almacen& a = Almacen::yo();
    QStringList ids;
    for (int k = 0; k < clientes; ++k) {
        json::object d;
        const int tipo = entre(0, 9);
        // 0 gives a company, 1 to 6 a private client, and 7 to 9 leave the field out.
        if (tipo < 7) d["tipoCliente"] = tipo == 0 ? "Empresa" : "Particular";
        d["nombre"] = uno(kNombres);
        // A draw used as a condition fails only on 0: this field is present four times in five.
        if (entre(0, 4)) d["apellidos"] = uno(kApellidos);
        if (entre(0, 3)) d["dni"] = digitos(8) + char('A' + entre(0, 25));
        d["movil"] = entre(0, 1) ? "6" + digitos(8) : "6" + digitos(2) + " " + digitos(3) + " " + digitos(3);
        d["direccion"] = "C/ Mayor, " + std::to_string(entre(1, 99)) + (entre(0, 1) ? " 2º" : "");
        // Elements of mixed types, for readers that expect only texts.
        if (entre(0, 5) == 0) d["etiquetas"] = json::array{"vip", 7, nullptr, true};
        if (entre(0, 5) == 0) d["cuota"] = entre(0, 1) ? json::value(12.5) : json::value(40);
        d["notas"] = entre(0, 1) ? "Llamar\npor la tarde" : "";
        const RegistroPtr r = a.guardar(QStringLiteral("cliente"), d);
        // Kept even when the next line deletes the client, so some policies belong to a deleted
        // one.
        ids << r->id;
        if (entre(0, 19) == 0) a.borrar(r->id);
    }
    // An id meant to match no client. It also keeps the list from being empty when `clientes` is
    // 0, which would give the draw below an invalid range.
    ids << QStringLiteral("no-existe");
    for (int k = 0; k < polizas; ++k) {
        json::object d;
        d["clienteId"] = aJ(ids[entre(0, int(ids.size()) - 1)]);
        d["ramo"] = uno(kRamos);
        d["numero"] = digitos(3) + "/" + digitos(6);
        d["estado"] = uno(kEstados);
        const int v = entre(0, 19);
        // One in twenty is empty and one in twenty has the day first.
        d["vencimiento"] = v == 0 ? "" : v == 1 ? "31/01/2025" : fecha(2018, 10 * 365);
        d["renovacion"] = uno(kPeriodos);
        // The amount comes either as text in Spanish notation or as a number.
        d["prima"] = entre(0, 1) ? json::value("1.234,5") : json::value(350.5);
        if (entre(0, 2) == 0) d["matricula"] = digitos(4) + (entre(0, 1) ? "-" : " ") + "BCD";
        if (entre(0, 3) == 0)
            d["asegurados"] = json::array{json::object{{"nombre", uno(kNombres)},
                                                       {"apellidos", uno(kApellidos)},
                                                       {"dni", digitos(8)},
                                                       {"fechaNacimiento", fecha(1950, 20000)}}};
        if (entre(0, 3) == 0) d["garantias"] = json::array{"Terceros", "Lunas"};
        if (entre(0, 4) == 0) d["gestionadas"] = json::array{json::string(fecha(2024, 800))};
        const RegistroPtr r = a.guardar(QStringLiteral("poliza"), d);
        if (entre(0, 19) == 0) a.borrar(r->id);
    }
    for (int k = 0; k < citas; ++k) {
        json::object d;
        d["titulo"] = "Cita " + std::to_string(k);
        const int v = entre(0, 29);
        // 29 February has no match in most years and 31 January none in shorter months, which
        // tests yearly and monthly repetition.
        d["fecha"] = v == 0 ? "" : v == 1 ? "2024-02-29" : v == 2 ? "2024-01-31" : fecha(2023, 3 * 365);
        d["hora"] = uno(kHoras);
        if (entre(0, 9)) d["repetir"] = uno(kRepetir);
        // Days taken out of a series, some of them on it, some not, some not dates. Drawn without
        // the generator, which keeps every other value of a seed as it was.
        if (k % 5 == 2 && d.at("fecha").as_string().size() == 10) {
            const QDate f = QDate::fromString(aQ(d.at("fecha").as_string()), Qt::ISODate);
            // With k = 7 and f = 2024-01-31 the dates are f, 2024-03-20, 2024-08-31 and
            // 2025-01-31. With k = 27 the second repeats the first, since 27 % 9 is 0. The last
            // three elements are an unpadded text, a number and a nested list.
            d["excepciones"] = json::array{aJ(fIso(f)),
                                           aJ(fIso(f.addDays(7 * (k % 9)))),
                                           aJ(fIso(f.addMonths(k % 13))),
                                           aJ(fIso(f.addYears(1))),
                                           "2025-3-7",
                                           20250307,
                                           json::array{aJ(fIso(f.addDays(14)))}};
        }
        const RegistroPtr r = a.guardar(QStringLiteral("cita"), d);
        if (entre(0, 19) == 0) a.borrar(r->id);

        // Each appointment brings one task and one anniversary, so `citas` sets the number of all
        // three.
        json::object t;
        t["titulo"] = "Tarea";
        t["fecha"] = entre(0, 4) ? fecha(2024, 3 * 365) : "";
        // A third are true; the rest split evenly between the text "true" and false.
        t["hecha"] = entre(0, 2) == 0 ? json::value(true)
                     : entre(0, 1)    ? json::value("true")
                                      : json::value(false);
        a.guardar(QStringLiteral("tarea"), t);

        json::object n;
        n["nombre"] = "Aniversario";
        if (entre(0, 9))
            n["dia"] = entre(0, 2) ? json::value(entre(1, 31)) : json::value(std::to_string(entre(1, 31)));
        // Drawn apart from the day, so combinations such as 31 February occur, as do anniversaries
        // lacking either.
        if (entre(0, 9)) n["mes"] = entre(1, 12);
        a.guardar(QStringLiteral("aniversario"), n);
    }
}
