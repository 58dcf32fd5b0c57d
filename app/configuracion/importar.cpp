/*
 * Turns the rows of a spreadsheet into a plan of new and changed clients and policies, and later
 * carries that plan out. A file is read and accepted if it has a heading that is recognised, the
 * headings are mapped to record fields, and each row is then split into a client part and a policy
 * part. Each part is matched against the records of the agenda and those made by earlier rows, and
 * merged into a working copy. All matching runs on indexes that must be refreshed after each
 * merge, or later rows would not find what earlier ones added. Planning only collects changes; the
 * records are written when the plan is applied.
 */
#include "configuracion/importar.h"

#include "base/formatos.h"
#include "comun/grupos_ramo.h"
#include "configuracion/companias_ramos.h"
#include "datos/deshacer.h"
#include "seguros/campos_poliza.h"
#include "seguros/clientes.h"
#include "seguros/edicion_poliza.h"
#include "seguros/exportar.h"
#include "seguros/importes.h"
#include "seguros/listado_clientes.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// A missing key reads as an empty string, so callers can treat "not there" and "empty" alike with
// isEmpty().
QString textoValor(const json::object& o, std::string_view clave) {
    const json::value* v = o.if_contains(clave);
    return v ? textoDe(*v) : QString();
}

// --- Columns -----------------------------------------------------------------------------------

struct DefDestino {
    // The part before the colon picks the record and the part after it is the JSON key. A star
    // marks a value that is no field of its own: planificar stores "*razon" as the name and takes
    // "*nombre" apart. "ignorar" and "notas" have no prefix and must be handled before the record
    // is picked.
    const char* clave;
    const char* etiqueta;
    // An entry with no titles is not reached by a heading: columnasDe falls back on "notas" by
    // itself and swaps "poliza:notas" in for the client's remarks.
    std::initializer_list<const char*> titulos; // already in the form `claveTitulo` gives
};

// The titles are compared in lower case, accents folded, with nothing but letters and digits.
const DefDestino kDestinos[] = {
    {"cliente:nombre", "Cliente: nombre", {"nombre", "nombrecliente", "nombredelcliente"}},
    {"cliente:apellidos", "Cliente: apellidos", {"apellidos", "apellido", "apellidos1y2"}},
    {"cliente:*razon", "Cliente: razón social", {"razonsocial", "empresa", "denominacion"}},
    {"cliente:*nombre", "Cliente (apellidos, nombre)", {"cliente", "tomador", "asegurado", "titular"}},
    {"cliente:tipoCliente", "Cliente: tipo", {"tipo", "tipocliente", "tipodecliente"}},
    {"cliente:dni",
     "Cliente: DNI",
     {"dni", "nif", "cif", "nie", "dninif", "dninie", "nifcif", "dninifcif", "dniniecif", "documento"}},
    {"cliente:telefono",
     "Cliente: teléfono",
     {"telefono", "tlf", "tfno", "tel", "telefonofijo", "telefono1"}},
    {"cliente:movil", "Cliente: móvil", {"movil", "celular", "telefonomovil", "telefono2"}},
    {"cliente:email", "Cliente: correo", {"email", "correo", "correoelectronico", "mail"}},
    {"cliente:direccion", "Cliente: dirección", {"direccion", "domicilio", "calle"}},
    {"cliente:cp", "Cliente: código postal", {"cp", "codigopostal", "codpostal"}},
    {"cliente:poblacion", "Cliente: población", {"poblacion", "localidad", "municipio", "ciudad"}},
    {"cliente:provincia", "Cliente: provincia", {"provincia"}},
    {"cliente:fechaNacimiento",
     "Cliente: fecha de nacimiento",
     {"nacimiento", "fechadenacimiento", "fechanacimiento", "fnac", "fnacimiento"}},
    {"cliente:fechaCarnet",
     "Cliente: fecha del carné",
     {"carne", "carnet", "fechacarne", "fechadelcarne", "fechacarnet", "fechadelcarnedeconducir"}},
    {"cliente:iban", "Cliente: IBAN", {"iban", "cuenta", "cuentabancaria", "ccc"}},
    {"cliente:profesion", "Cliente: profesión", {"profesion", "ocupacion"}},
    {"cliente:notas", "Cliente: observaciones", {"observaciones", "notas", "nota", "comentarios"}},
    {"poliza:compania", "Seguro: compañía", {"compania", "aseguradora", "companiaaseguradora"}},
    {"poliza:ramo", "Seguro: ramo", {"ramo", "producto", "modalidad"}},
    {"poliza:numero",
     "Seguro: número de póliza",
     {"poliza", "npoliza", "numpoliza", "nopoliza", "numeropoliza", "numerodepoliza", "numero"}},
    {"poliza:estado", "Seguro: estado", {"estado", "situacion"}},
    {"poliza:efecto",
     "Seguro: fecha de efecto",
     {"efecto", "fechaefecto", "fechadeefecto", "fefecto", "alta"}},
    {"poliza:vencimiento",
     "Seguro: vencimiento",
     {"vencimiento", "fechavencimiento", "fechadevencimiento", "fvencimiento", "vto"}},
    {"poliza:renovacion", "Seguro: se renueva", {"renovacion", "serenueva", "periodicidad"}},
    {"poliza:prima", "Seguro: prima", {"prima", "primatotal", "importe", "primaanual", "primaneta"}},
    {"poliza:formaPago", "Seguro: forma de pago", {"formadepago", "formapago", "pago"}},
    {"poliza:matricula", "Seguro: matrícula", {"matricula"}},
    {"poliza:vehiculo", "Seguro: vehículo", {"vehiculo", "marcaymodelo"}},
    {"poliza:conductor", "Seguro: conductor", {"conductor", "conductorhabitual"}},
    {"poliza:riesgo", "Seguro: riesgo", {"riesgo", "riesgoasegurado", "direccionasegurada"}},
    {"poliza:enlace", "Seguro: enlace", {"enlace", "web", "url"}},
    {"poliza:notas", "Seguro: observaciones", {}},
    // Worked out by the program from the other values: read back, they would only repeat them.
    {"ignorar", "No se importa", {"proximarenovacion", "detallescapitalesgarantiasasegurados"}},
    {"notas", "A observaciones («Columna: valor»)", {}},
};

// Headings and the titles of kDestinos meet in this form, so a title added to the table must be
// written as this would return it: "Nº póliza" gives "npoliza".
QString claveTitulo(const QString& titulo) {
    QString t = normalizar(titulo);
    t.replace(QChar(0xF1), QLatin1Char('n')); // "Compañía" like "Compania"
    // Unicode counts the ordinal signs º and ª as letters, so the letter test alone would keep
    // them; they are dropped by code.
    t.removeIf([](QChar c) { return !c.isLetterOrNumber() || c == QChar(0xBA) || c == QChar(0xAA); });
    return t;
}

// Built on first use and kept. A title must stand under one destination only: insert replaces, so
// of two entries with the same title the later one would win.
const QHash<QString, QString>& porTitulo() {
    static const QHash<QString, QString> t = [] {
        QHash<QString, QString> res;
        for (const DefDestino& d : kDestinos)
            for (const char* titulo : d.titulos)
                res.insert(QString::fromUtf8(titulo), QString::fromUtf8(d.clave));
        return res;
    }();
    return t;
}

// False for "ignorar", "notas" and an empty destination too, so false alone does not mean that a
// column belongs to the client.
bool esDePoliza(const QString& destino) {
    return destino.startsWith(QLatin1String("poliza:"));
}

// "poliza:prima" gives "prima". Without a colon indexOf returns -1, the cut starts at 0 and the
// whole text comes back.
QString claveDe(const QString& destino) {
    return destino.mid(destino.indexOf(QLatin1Char(':')) + 1);
}

// --- Values ------------------------------------------------------------------------------------

bool esFecha(const QString& clave) {
    // The four keys differ between client and policy, so the bare key is enough to tell a date
    // without its prefix.
    return clave == QLatin1String("fechaNacimiento") || clave == QLatin1String("fechaCarnet") ||
           clave == QLatin1String("efecto") || clave == QLatin1String("vencimiento");
}

// A date as the forms store it; empty when the text is no date.
QString fechaGuardada(const QString& texto) {
    // A bare number is taken as a spreadsheet's serial day, so "45000" becomes 2023-03-15. Texts
    // of 6 or 8 characters are left out of this and go on to leerFechaEscrita as written dates.
    static const QRegularExpression serie(QStringLiteral("^[0-9]{1,7}(\\.[0-9]+)?$"));
    if (serie.match(texto).hasMatch() && texto.size() != 6 && texto.size() != 8) {
        const QDate d = fechaDeSerie(texto.toDouble());
        // A number outside the range of serial days ends here as empty instead of being tried as a
        // written date; planificar then keeps the cell as a line of notes.
        return d.isValid() ? fIso(d) : QString();
    }
    // A date-time (as some programs write a date cell) counts by its day.
    QString t = texto;
    static const QRegularExpression hora(
        QStringLiteral("[ T][0-9]{1,2}:[0-9]{2}(:[0-9]{2})?(\\.[0-9]+)?Z?$"));
    // "2024-03-01 00:00:00" is cut to "2024-03-01". The pattern is tied to the end of the text, so
    // only a trailing time is removed.
    t.remove(hora);
    const QDate d = leerFechaEscrita(t.trimmed());
    return d.isValid() ? fIso(d) : QString();
}

// The option of `opciones` written like `texto` (case and accents aside), else the text.
QString comoOpcion(const QString& texto, const QStringList& opciones) {
    // Returning the list's own spelling keeps "PARTICULAR" and "Particular" from becoming two
    // values. A text that matches no option is kept, so nothing the file says is lost.
    const QString n = normalizar(texto);
    for (const QString& o : opciones)
        if (normalizar(o) == n) return o;
    return texto;
}

QString dniGuardado(const QString& dni) {
    // The DNI goes through the same conversion as a client's values on saving, so that cells and
    // stored records can be compared as plain text. The result must hold a "dni" key, since at()
    // throws without one.
    return textoDe(valoresClienteAGuardar({{"dni", aJ(dni)}}).at("dni"));
}

// The form in which phone numbers are compared, not stored: "+34 600 111 222" and "600111222" both
// give 600111222.
QString soloDigitos(const QString& telefono) {
    QString d;
    for (QChar c : telefono)
        if (c.isDigit()) d += c;
    // The prefix is cut only when nine digits remain after it. A nine-digit number that happens to
    // begin with 34 stays whole, and so does a foreign number of another length.
    if (d.size() == 13 && d.startsWith(QLatin1String("0034"))) d = d.mid(4);
    if (d.size() == 11 && d.startsWith(QLatin1String("34"))) d = d.mid(2);
    return d;
}

// Whether a stored value already says what the cell says.
bool mismoValor(const QString& clave, const QString& guardado, const QString& nuevo) {
    // `nuevo` must already be in stored form, as planificar leaves it; only `guardado` is
    // converted below. A true answer makes fundir keep the stored spelling, so a mere difference
    // in writing does not count as an update.
    if (guardado.simplified() == nuevo.simplified()) return true;
    if (clave == QLatin1String("prima")) return primaCsv(guardado.trimmed()) == nuevo;
    if (clave == QLatin1String("dni")) return dniGuardado(guardado) == nuevo;
    if (clave == QLatin1String("matricula")) return guardado.trimmed().toUpper() == nuevo;
    // The same number written another way ("600 111 222", "+34 600111222") keeps the stored one.
    if (clave == QLatin1String("telefono") || clave == QLatin1String("movil"))
        return !nuevo.isEmpty() && soloDigitos(guardado) == soloDigitos(nuevo);
    return false;
}

// Company endings after a comma: "Talleres Pérez, S.L." is one name, "Pérez Gil, Ana" two parts.
bool esFormaSocial(const QString& texto) {
    static const QSet<QString> formas = {QStringLiteral("sl"),   QStringLiteral("sa"),  QStringLiteral("slu"),
                                         QStringLiteral("sau"),  QStringLiteral("sc"),  QStringLiteral("cb"),
                                         QStringLiteral("scp"),  QStringLiteral("sll"), QStringLiteral("sal"),
                                         QStringLiteral("scoop")};
    // Going through claveTitulo drops dots and spaces, so " S.L.U." is found as "slu".
    return formas.contains(claveTitulo(texto));
}

// --- Matching ----------------------------------------------------------------------------------

QString nombreMostrado(const json::object& datos) {
    // Only what the display name is made of is copied.
    Registro r;
    for (const char* k : {"nombre", "apellidos", "tipoCliente"})
        if (const json::value* v = datos.if_contains(k)) r.datos.emplace(k, *v);
    // This text is a lookup key: stored clients and the rows of the file must both come through
    // here for their names to meet.
    return compacto(nombreCliente(r));
}

// The working state of one import. The constructor loads and indexes the agenda; then, for each
// row, planificar looks up or adds a record, merges the cells into it and indexes it again. The
// indexes hold positions in `fichas`, not pointers, because the vector moves its elements when it
// grows.
struct Trabajo {
    // Held by reference, so the agenda must outlive this object.
    const AgendaExistente& agenda;
    PlanImportacion& plan;
    // The identifiers already stored plus those given out during this import; idNuevo checks
    // against both.
    QSet<QString> ids;
    // Added to the agenda's fixed time, so each new identifier gets a time part of its own
    // although the clock is read once.
    int siguienteId = 0;
    // One random part for the whole import (the system's generator is slow to ask 40,000
    // times); the counter in the time part keeps the identifiers apart.
    const QString azar = Almacen::aleatorio(4);

    // Every client and policy that the import may touch: what it holds now.
    struct Ficha {
        QString id;
        QString tipo;
        // Empty for a new record. For a stored one it stays as loaded and is compared with `datos`
        // at the end to see whether the import changed anything.
        json::object original;
        json::object datos;
        bool nuevo = false;
        QString indexado; // the values the client was last indexed by
    };
    // Records are only appended, never removed or reordered, which keeps the positions in the
    // indexes valid. It also puts a client ahead of the policies added for it, an order that the
    // list of changes inherits.
    std::vector<Ficha> fichas;
    QHash<QString, size_t> porId;
    // Keyed by the DNI as dniGuardado gives it. If two stored clients share one, the client
    // indexed last is found.
    QHash<QString, size_t> clientePorDni;
    QHash<QString, size_t> clientePorNombreContacto; // compact name + "|" + digits or e-mail
    // A list, because several clients may share a name; it keeps the order of indexing, and
    // buscarCliente takes the first.
    QHash<QString, QList<size_t>> clientesPorNombre;
    QHash<QString, size_t> polizaPorNumero;    // company | number
    QHash<QString, size_t> polizaPorMatricula; // client | branch | plate
    // Without company or plate: the same client, branch, number and dates.
    QHash<QString, size_t> polizaPorResto;
    // planificar adds the new names it meets in the file, so later rows that differ only in case
    // or accents take the first spelling.
    QHash<QString, QString> companias; // folded name → spelling
    QHash<QString, QString> ramos;

    explicit Trabajo(const AgendaExistente& a, PlanImportacion& p) : agenda(a), plan(p) {
        // All stored records are indexed up front, so a row is matched by a few hash lookups
        // instead of a walk through the whole agenda.
        for (const RegistroPtr& c : a.clientes) {
            ids.insert(c->id);
            indexarCliente(anadir(c->id, c->tipo, c->datos, false));
        }
        for (const RegistroPtr& r : a.polizas) {
            ids.insert(r->id);
            indexarPoliza(anadir(r->id, r->tipo, r->datos, false));
        }
        for (const QString& c : a.companias)
            companias.insert(normalizar(c.trimmed()), c);
        for (const QString& r : a.ramos)
            ramos.insert(normalizar(r.trimmed()), r);
    }

    // Returns the position of the new entry but does not index it: the caller must fill it in and
    // then call indexarCliente or indexarPoliza. The push may move the vector, so no reference to
    // a Ficha may be kept across this call.
    size_t anadir(const QString& id, const QString& tipo, const json::object& datos, bool nuevo) {
        fichas.push_back({id, tipo, nuevo ? json::object() : datos, datos, nuevo, QString()});
        porId.insert(id, fichas.size() - 1);
        return fichas.size() - 1;
    }

    QString s(size_t i, const char* clave) const { return textoValor(fichas[i].datos, clave); }

    void indexarCliente(size_t i) {
        // Each field adds a separator, so the signature is not empty even for a blank client and
        // the first indexing always takes place. After that, rows that leave these fields alone
        // cost only this comparison.
        QString firma;
        for (const char* k : {"dni", "nombre", "apellidos", "tipoCliente", "telefono", "movil", "email"})
            firma += s(i, k) + QChar(0);
        if (firma == fichas[i].indexado) return;
        fichas[i].indexado = firma;
        // A stored DNI may be written in another form than the import uses, so it is converted
        // before it becomes a key.
        const QString dni = dniGuardado(s(i, "dni"));
        // Keys are added and none removed: a client whose phone or name changes during the import
        // is still found by the former one in later rows.
        if (!dni.isEmpty()) clientePorDni.insert(dni, i);
        const QString nombre = nombreMostrado(fichas[i].datos);
        // A client without a name gets no name keys and can be found by DNI alone.
        if (nombre.isEmpty()) return;
        // A client is indexed again when, say, its phone changes; without this test it would be
        // listed twice under the same name.
        if (!clientesPorNombre.value(nombre).contains(i)) clientesPorNombre[nombre].append(i);
        for (const char* k : {"telefono", "movil"}) {
            // Phone and mobile share one set of keys, so a number held as a phone is also found
            // when the file has it in the mobile column.
            const QString d = soloDigitos(s(i, k));
            if (!d.isEmpty()) clientePorNombreContacto.insert(nombre + QLatin1Char('|') + d, i);
        }
        const QString email = s(i, "email").trimmed().toLower();
        if (!email.isEmpty()) clientePorNombreContacto.insert(nombre + QLatin1Char('|') + email, i);
    }

    // Empty fields keep their place between the bars, so values cannot slide into each other:
    // client "c1", branch "Hogar", no number, effect 2024-03-01 and no expiry give
    // "c1|hogar||2024-03-01|". planificar builds the key of a row with this same function.
    static QString claveResto(const QString& cliente, const json::object& d) {
        return cliente + QLatin1Char('|') + normalizar(textoValor(d, "ramo").trimmed()) + QLatin1Char('|') +
               textoValor(d, "numero").trimmed() + QLatin1Char('|') + textoValor(d, "efecto").trimmed() +
               QLatin1Char('|') + textoValor(d, "vencimiento").trimmed();
    }

    // The policy's "clienteId" must be set before this is called, since two of the three keys
    // contain it.
    void indexarPoliza(size_t i) {
        polizaPorResto.insert(claveResto(s(i, "clienteId"), fichas[i].datos), i);
        const QString compania = normalizar(s(i, "compania").trimmed());
        const QString numero = s(i, "numero").trimmed();
        // Both parts are needed: otherwise all policies of a company that have no number would
        // share one key and overwrite each other.
        if (!compania.isEmpty() && !numero.isEmpty())
            polizaPorNumero.insert(compania + QLatin1Char('|') + numero, i);
        const QString matricula = s(i, "matricula").trimmed().toUpper();
        if (!matricula.isEmpty())
            polizaPorMatricula.insert(s(i, "clienteId") + QLatin1Char('|') +
                                          normalizar(s(i, "ramo").trimmed()) + QLatin1Char('|') + matricula,
                                      i);
    }

    QString idNuevo() {
        QString id;
        do {
            // The counter goes up on each attempt, so a clash leads to another identifier and the
            // loop ends.
            id = agenda.dispositivo + QLatin1Char('-') + QString::number(agenda.ahoraMs + siguienteId++, 36) +
                 QLatin1Char('-') + azar;
        } while (ids.contains(id));
        ids.insert(id);
        return id;
    }

    // Tries the surest evidence first: DNI, then name with phone or mobile, then name with e-mail,
    // and the name alone last. `valores` must hold the DNI in stored form, because it is looked up
    // as it stands.
    std::optional<size_t> buscarCliente(const json::object& valores, bool soloNombre) const {
        const QString dni = textoValor(valores, "dni");
        if (!dni.isEmpty()) {
            // A DNI that no client has does not end the search: the client may be stored without
            // one and still be found by name and contact.
            if (auto it = clientePorDni.constFind(dni); it != clientePorDni.cend()) return *it;
        }
        const QString nombre = nombreMostrado(valores);
        if (nombre.isEmpty()) return std::nullopt;
        // Set when the row carries any contact at all. If that contact matches nobody, the name
        // alone is not tried, so a namesake with another phone is not mistaken for this client.
        bool contacto = false;
        for (const char* k : {"telefono", "movil"}) {
            const QString d = soloDigitos(textoValor(valores, k));
            if (d.isEmpty()) continue;
            contacto = true;
            // Name and phone are accepted only if one side lacks a DNI. If both have one they
            // differ, since the lookup by DNI failed, and the two are different people, such as a
            // father and son with one name and one phone.
            if (auto it = clientePorNombreContacto.constFind(nombre + QLatin1Char('|') + d);
                it != clientePorNombreContacto.cend() && (dni.isEmpty() || s(*it, "dni").isEmpty()))
                return *it;
        }
        const QString email = textoValor(valores, "email").trimmed().toLower();
        if (!email.isEmpty()) {
            contacto = true;
            if (auto it = clientePorNombreContacto.constFind(nombre + QLatin1Char('|') + email);
                it != clientePorNombreContacto.cend() && (dni.isEmpty() || s(*it, "dni").isEmpty()))
                return *it;
        }
        // A policy row naming its client by name alone (as the policies file does for a client
        // without DNI) finds the first client of that name: the file says no more.
        if (soloNombre && !contacto && dni.isEmpty()) {
            const QList<size_t> mismos = clientesPorNombre.value(nombre);
            if (!mismos.isEmpty()) return mismos.first();
        }
        return std::nullopt;
    }

    // Puts the cells' values into a record: empty cells leave what is stored; the notes get the
    // lines they do not hold yet.
    void fundir(size_t i, const json::object& valores, const QStringList& lineas) {
        // This reference is valid only while nothing is added to `fichas`, which holds throughout
        // this method.
        json::object& d = fichas[i].datos;
        for (const auto& [k, v] : valores) {
            const QString clave = aQ(k);
            const QString nuevo = textoDe(v);
            if (nuevo.isEmpty()) continue;
            if (clave == QLatin1String("notas")) {
                if (textoValor(d, "notas").simplified().contains(nuevo.simplified())) continue;
            } else if (mismoValor(clave, textoValor(d, k), nuevo)) {
                continue;
            }
            d[k] = v;
        }
        QString notas = textoValor(d, "notas");
        const QString antes = notas;
        for (const QString& l : lineas) {
            // Compared with runs of spaces and line breaks reduced to one space, so importing the
            // same file again does not add the same line twice.
            if (notas.simplified().contains(l.simplified())) continue;
            if (!notas.isEmpty() && !notas.endsWith(QLatin1Char('\n'))) notas += QLatin1Char('\n');
            notas += l;
        }
        // Written only when it changed: an empty "notas" added to a record that had none would
        // make it differ from its original and count as updated.
        if (notas != antes) d["notas"] = aJ(notas);
    }
};

// Puts a dot before every third digit from the right: 1234567 becomes "1234.567" and then
// "1.234.567". Meant for counts; a minus sign would be taken for a digit.
QString numeroEs(int n) {
    QString t = QString::number(n);
    for (qsizetype k = t.size() - 3; k > 0; k -= 3)
        t.insert(k, QLatin1Char('.'));
    return t;
}

QString cuenta(int n, const char* uno, const char* varios) {
    return numeroEs(n) + QLatin1Char(' ') + QString::fromUtf8(n == 1 ? uno : varios);
}

// "1 cliente y 2 seguros", "3 clientes", "" for none.
QString clientesYSeguros(int c, int p) {
    QStringList partes;
    if (c) partes << cuenta(c, "cliente", "clientes");
    if (p) partes << cuenta(p, "seguro", "seguros");
    return partes.join(QStringLiteral(" y "));
}

} // namespace

// Built once in the order of kDestinos; the reference stays valid for the life of the program.
const QList<DestinoColumna>& destinosColumna() {
    static const QList<DestinoColumna> l = [] {
        QList<DestinoColumna> res;
        for (const DefDestino& d : kDestinos)
            res.append({QString::fromUtf8(d.clave), QString::fromUtf8(d.etiqueta)});
        return res;
    }();
    return l;
}

QString etiquetaDestino(const QString& clave) {
    for (const DestinoColumna& d : destinosColumna())
        if (d.clave == clave) return d.etiqueta;
    // An unknown key is returned as it is, so there is still something to show.
    return clave;
}

// An empty result means that the heading is not recognised.
QString destinoDeTitulo(const QString& titulo) {
    return porTitulo().value(claveTitulo(titulo));
}

// Gives one entry per heading in the same order, which planificar relies on to pair column k with
// cell k of a row. A heading that is not recognised goes to the notes, so its values are kept.
QList<Columna> columnasDe(const Hoja& hoja) {
    QList<Columna> res;
    // The remarks column may stand to the left of the first policy column, so the switch below has
    // to wait until all headings have been seen.
    bool dePolizas = false;
    for (const QString& t : hoja.cabecera) {
        const QString d = destinoDeTitulo(t);
        res.append({t, d.isEmpty() ? kDestinoNotas : d, !d.isEmpty()});
        dePolizas = dePolizas || esDePoliza(d);
    }
    // In a policies sheet the remarks are the policy's.
    if (dePolizas)
        for (Columna& c : res)
            if (c.destino == QLatin1String("cliente:notas")) c.destino = QStringLiteral("poliza:notas");
    return res;
}

// Gathers the records, names, clock and device in one go, so the whole plan is worked out against
// a single state and a single "today".
AgendaExistente AgendaExistente::deAlmacen() {
    const Almacen& a = Almacen::yo();
    AgendaExistente e;
    for (const RegistroPtr& r : a.lista(QStringLiteral("cliente")))
        e.clientes.push_back(r);
    for (const RegistroPtr& r : a.lista(QStringLiteral("poliza")))
        e.polizas.push_back(r);
    // Companies are JSON objects; one without a name is left out.
    for (const json::value& c : a.companias())
        if (const json::value* n = c.get_object().if_contains("nombre")) e.companias << textoDe(*n);
    e.ramos = a.ramos();
    e.dispositivo = a.dispositivo();
    e.ahoraMs = Reloj::actual().ahoraMs();
    e.hoy = Reloj::actual().hoy();
    e.generacion = a.generacion();
    return e;
}

PlanImportacion planificar(const LibroHojas& libro, const AgendaExistente& agenda,
                           const QList<QList<Columna>>& columnas,
                           const std::function<void(int, int)>& avance) {
    PlanImportacion plan;
    plan.generacion = agenda.generacion;
    Trabajo w(agenda, plan);
    int total = 0, hechas = 0;
    for (const Hoja& h : libro.hojas)
        total += int(h.filas.size());
    QSet<QString> companiasVistas, ramosVistos;
    // Made once for the whole import; only the starting values of a new policy are taken from it.
    const json::object nuevaPoliza = datosNuevaPoliza(QString(), agenda.hoy);
    for (qsizetype nh = 0; nh < libro.hojas.size(); ++nh) {
        const Hoja& hoja = libro.hojas[nh];
        // The caller's columns for a sheet are used only if there are as many as headings;
        // otherwise they are worked out from the headings. Either way `cols` lines up with the
        // cells, and the plan records the columns really used.
        const QList<Columna> cols = nh < columnas.size() && columnas[nh].size() == hoja.cabecera.size()
                                        ? columnas[nh]
                                        : columnasDe(hoja);
        plan.columnas.append(cols);
        bool dePolizas = false;
        // The destinations that have a column, even if the cell of a row is blank. This tells "the
        // file leaves it empty" from "the file does not say", which decides on the starting values
        // below.
        QSet<QString> presentes;
        for (const Columna& c : cols) {
            dePolizas = dePolizas || esDePoliza(c.destino);
            presentes.insert(c.destino);
        }
        for (qsizetype nf = 0; nf < hoja.filas.size(); ++nf) {
            // Reports every 2000 rows to keep the callback cheap; `hechas` is counted only when
            // there is a callback.
            if (avance && ++hechas % 2000 == 0) avance(hechas, total);
            const QStringList& fila = hoja.filas[nf];
            const auto omitir = [&](const QString& motivo) {
                plan.omitidas.append({hoja.nombre, hoja.numeros.value(nf), motivo});
            };
            json::object cliente, poliza;
            // Lines for the notes. They go to the policy if the row has one, otherwise to the
            // client.
            QStringList lineas;
            QString mostrado;
            bool razon = false;
            for (qsizetype k = 0; k < cols.size(); ++k) {
                // value() gives an empty string past the end, so a row shorter than the header is
                // read as if it ended in blank cells.
                const QString valor = fila.value(k).trimmed();
                if (valor.isEmpty()) continue;
                const QString& destino = cols[k].destino;
                const auto linea = [&] {
                    lineas << cols[k].titulo.simplified() + QStringLiteral(": ") + valor;
                };
                if (destino == kDestinoIgnorar) continue;
                if (destino == kDestinoNotas) {
                    linea();
                    continue;
                }
                const QString clave = claveDe(destino);
                json::object& r = esDePoliza(destino) ? poliza : cliente;
                QString v = valor;
                // Set aside until the whole row is read, because separate name or surname columns
                // take precedence wherever they stand.
                if (clave == QLatin1String("*nombre")) {
                    mostrado = v;
                    continue;
                }
                if (clave == QLatin1String("*razon")) {
                    r["nombre"] = aJ(v);
                    razon = true;
                    continue;
                }
                if (esFecha(clave)) {
                    v = fechaGuardada(valor);
                    if (v.isEmpty()) {
                        linea(); // kept as written, where the user sees it
                        continue;
                    }
                    // A birth or a licence is in the past: "1/3/80" is 1980, not 2080.
                    const QDate d = QDate::fromString(v, Qt::ISODate);
                    // The prefix picks fechaNacimiento and fechaCarnet. The effect and expiry of a
                    // policy do not begin with "fecha" and may well lie in the future.
                    if (clave.startsWith(QLatin1String("fecha")) && d > agenda.hoy)
                        v = fIso(d.addYears(-100));
                } else if (clave == QLatin1String("prima")) {
                    v = primaCsv(valor);
                } else if (clave == QLatin1String("dni")) {
                    v = dniGuardado(valor);
                } else if (clave == QLatin1String("matricula")) {
                    v = valor.toUpper();
                } else if (clave == QLatin1String("tipoCliente")) {
                    v = comoOpcion(valor, {QStringLiteral("Particular"), QStringLiteral("Empresa")});
                } else if (clave == QLatin1String("estado")) {
                    v = comoOpcion(valor, estadosPoliza());
                } else if (clave == QLatin1String("renovacion")) {
                    v = comoOpcion(valor, periodosRenovacion());
                } else if (clave == QLatin1String("formaPago")) {
                    v = comoOpcion(valor, formasPago());
                } else if (clave == QLatin1String("compania") || clave == QLatin1String("ramo")) {
                    // References to the index itself, so a name added below is known to the rows
                    // that follow.
                    QHash<QString, QString>& conocidos =
                        clave == QLatin1String("ramo") ? w.ramos : w.companias;
                    QSet<QString>& vistos = clave == QLatin1String("ramo") ? ramosVistos : companiasVistas;
                    const QString n = normalizar(valor);
                    if (auto it = conocidos.constFind(n); it != conocidos.cend()) {
                        v = *it;
                    } else if (!vistos.contains(n)) {
                        vistos.insert(n);
                        // From here on the name counts as known: it is listed once as new, and
                        // later rows take this spelling.
                        conocidos.insert(n, valor);
                        (clave == QLatin1String("ramo") ? plan.ramosNuevos : plan.companiasNuevas) << valor;
                    }
                }
                // If two columns have the same destination, the last one with a value in the row
                // wins.
                r[aStd(clave)] = aJ(v);
            }
            // A company name implies the type only if the file has no type column; if it has one,
            // what it says stands, even when blank.
            if (razon && !presentes.contains(QStringLiteral("cliente:tipoCliente")))
                cliente["tipoCliente"] = "Empresa";
            // The display name of the policies file: "apellidos, nombre" of a person.
            const bool nombreDeMostrado =
                !mostrado.isEmpty() && !cliente.contains("nombre") && !cliente.contains("apellidos");
            if (nombreDeMostrado) {
                // The last comma separates the first name: "García Ruiz, Ana" gives surnames
                // "García Ruiz" and name "Ana", while "Talleres Pérez, S.L." stays whole as the
                // name. A comma in first place does not split.
                const qsizetype coma = mostrado.lastIndexOf(QLatin1Char(','));
                if (coma > 0 && !esFormaSocial(mostrado.mid(coma + 1))) {
                    cliente["apellidos"] = aJ(mostrado.left(coma).trimmed());
                    cliente["nombre"] = aJ(mostrado.mid(coma + 1).trimmed());
                } else {
                    cliente["nombre"] = aJ(mostrado);
                }
            }
            // Blank cells, ignored columns and unreadable dates put nothing into `poliza`, so it
            // is empty when the row tells nothing about a policy.
            const bool hayPoliza = !poliza.empty();
            const bool identificado =
                !textoValor(cliente, "dni").isEmpty() || !nombreMostrado(cliente).isEmpty();
            if (!identificado) {
                omitir(hayPoliza ? QStringLiteral("no dice de qué cliente es el seguro")
                                 : QStringLiteral("no tiene nombre ni DNI del cliente"));
                continue;
            }
            // The client: found, or new.
            std::optional<size_t> c = w.buscarCliente(cliente, dePolizas);
            // Otherwise fundir would write the parts guessed from the comma over the stored name
            // and surnames.
            if (c && nombreDeMostrado) {
                // Found by the name it shows: the name is not read back into its parts.
                cliente.erase("nombre");
                cliente.erase("apellidos");
            }
            if (!c) {
                json::object datos = datosNuevoCliente(agenda.hoy);
                // The form's default type is dropped if the file has its own say, so a blank type
                // cell leaves a new client without a type rather than with a guessed one.
                if (presentes.contains(QStringLiteral("cliente:tipoCliente")) || razon)
                    datos.erase("tipoCliente");
                c = w.anadir(w.idNuevo(), QStringLiteral("cliente"), datos, true);
            }
            w.fundir(*c, cliente, hayPoliza ? QStringList() : lineas);
            // Indexed after the merge so that the following rows find this client: one with five
            // policies on five rows is created once.
            w.indexarCliente(*c);
            if (!hayPoliza) continue;
            // The policy: same company and number, or same client, branch and plate.
            const QString clienteId = w.fichas[*c].id;
            // The keys are tried from strongest to weakest, each only if the one before found
            // nothing.
            std::optional<size_t> p;
            const QString compania = normalizar(textoValor(poliza, "compania"));
            const QString numero = textoValor(poliza, "numero");
            if (!compania.isEmpty() && !numero.isEmpty())
                if (auto it = w.polizaPorNumero.constFind(compania + QLatin1Char('|') + numero);
                    it != w.polizaPorNumero.cend())
                    p = *it;
            // The key includes the client, so the same plate and branch under another client is
            // another policy.
            const QString matricula = textoValor(poliza, "matricula");
            if (!p && !matricula.isEmpty())
                if (auto it = w.polizaPorMatricula.constFind(clienteId + QLatin1Char('|') +
                                                             normalizar(textoValor(poliza, "ramo")) +
                                                             QLatin1Char('|') + matricula);
                    it != w.polizaPorMatricula.cend())
                    p = *it;
            // Client, branch, number and dates are weak evidence, so they are tried only when the
            // row has neither company nor plate.
            if (!p && (compania.isEmpty() || textoValor(poliza, "compania").isEmpty()) && matricula.isEmpty())
                if (auto it = w.polizaPorResto.constFind(Trabajo::claveResto(clienteId, poliza));
                    it != w.polizaPorResto.cend())
                    p = *it;
            if (!p) {
                // The values the policy form starts with, for what the file has no column of.
                json::object datos;
                // A column that exists but is blank in this row gets no default: the new policy
                // keeps the field empty, as the file has it.
                for (const char* k : {"estado", "renovacion", "formaPago"})
                    if (!presentes.contains(QStringLiteral("poliza:") + QString::fromLatin1(k)))
                        datos[k] = nuevaPoliza.at(k);
                p = w.anadir(w.idNuevo(), QStringLiteral("poliza"), datos, true);
            }
            // Must come before indexarPoliza, whose keys use it. A policy found by company and
            // number under another client passes to the client of this row.
            w.fichas[*p].datos["clienteId"] = aJ(clienteId);
            w.fundir(*p, poliza, lineas);
            w.indexarPoliza(*p);
        }
    }
    for (Trabajo::Ficha& f : w.fichas) {
        // A stored record that ends as it began is left out, so importing a file with nothing new
        // makes no changes.
        if (!f.nuevo && f.datos == f.original) continue;
        const bool esCliente = f.tipo == QLatin1String("cliente");
        if (f.nuevo)
            ++(esCliente ? plan.clientesNuevos : plan.polizasNuevas);
        else
            ++(esCliente ? plan.clientesActualizados : plan.polizasActualizadas);
        // The data is moved out, so a Ficha must not be read after this point; the comparison
        // above has already used it.
        plan.cambios.push_back({f.tipo, std::move(f.datos), f.id, false});
    }
    // A last call brings the progress to the end, as the calls inside the loop come only at
    // multiples of 2000.
    if (avance) avance(total, total);
    return plan;
}

// Says what the import would do, such as "Se crearán 2 clientes; se actualizará 1 seguro". The
// verb agrees with clients and policies added together. The parts start in lower case where they
// may follow another, and mayus raises the first letter of the whole.
QString PlanImportacion::resumen() const {
    QStringList partes;
    const int crear = clientesNuevos + polizasNuevas;
    if (crear)
        partes << (crear == 1 ? QStringLiteral("Se creará ") : QStringLiteral("Se crearán ")) +
                      clientesYSeguros(clientesNuevos, polizasNuevas);
    const int actualizar = clientesActualizados + polizasActualizadas;
    if (actualizar)
        partes << (actualizar == 1 ? QStringLiteral("se actualizará ") : QStringLiteral("se actualizarán ")) +
                      clientesYSeguros(clientesActualizados, polizasActualizadas);
    // Tested before the unreadable rows are added, so a file with nothing but such rows still says
    // that nothing will change.
    if (partes.isEmpty())
        partes << QStringLiteral("No hay nada que cambiar: la agenda ya tiene lo que trae el fichero");
    const int n = int(omitidas.size());
    if (n)
        partes << (n == 1 ? QStringLiteral("1 fila no se puede leer")
                          : numeroEs(n) + QStringLiteral(" filas no se pueden leer"));
    QString t = partes.join(QStringLiteral("; "));
    return mayus(t);
}

// The same counts told as done, such as "Importado 1 seguro; actualizados 3 clientes". Omitted
// rows are not mentioned.
QString PlanImportacion::hecho() const {
    QStringList partes;
    if (clientesNuevos + polizasNuevas)
        partes << (clientesNuevos + polizasNuevas == 1 ? QStringLiteral("Importado ")
                                                       : QStringLiteral("Importados ")) +
                      clientesYSeguros(clientesNuevos, polizasNuevas);
    if (clientesActualizados + polizasActualizadas)
        partes << (clientesActualizados + polizasActualizadas == 1 ? QStringLiteral("actualizado ")
                                                                   : QStringLiteral("actualizados ")) +
                      clientesYSeguros(clientesActualizados, polizasActualizadas);
    return partes.isEmpty() ? QStringLiteral("Importación hecha") : mayus(partes.join(QStringLiteral("; ")));
}

// Only numbers are filled in, so no value needs escaping and none can be mistaken for a later
// placeholder.
QByteArray PlanImportacion::json() const {
    return QStringLiteral(
               R"({"clientesNuevos":%1,"clientesActualizados":%2,"polizasNuevas":%3,"polizasActualizadas":%4,"filasOmitidas":%5})")
        .arg(clientesNuevos)
        .arg(clientesActualizados)
        .arg(polizasNuevas)
        .arg(polizasActualizadas)
        .arg(omitidas.size())
        .toUtf8();
}

// The new companies and branches are saved before the records that name them. Only the record
// changes pass through `deshacer`; with a null pointer they go straight to the store.
void aplicar(const PlanImportacion& plan, Deshacer* deshacer) {
    for (const QString& c : plan.companiasNuevas)
        guardarCompania(std::nullopt, Compania{c.trimmed(), {}, {}});
    // The file gives no group for a new branch, so it is worked out from the branch's name.
    for (const QString& r : plan.ramosNuevos)
        anadirRamo(r, grupoPorId(grupoDe(r)).etiqueta);
    if (deshacer)
        deshacer->guardarLote(plan.cambios);
    else
        Almacen::yo().guardarLote(plan.cambios);
}

// One recognised heading in any sheet is enough to accept the whole book.
std::optional<LibroHojas> leerParaImportar(const QString& ruta, QString* error, const AvanceLectura& avance) {
    std::optional<LibroHojas> libro = leerLibro(ruta, error, avance);
    // The reason has been left to leerLibro, which was given the same `error`; only the refusal
    // below sets its own, and only if the caller passed a pointer.
    if (!libro) return libro;
    for (const Hoja& h : libro->hojas)
        for (const QString& t : h.cabecera)
            if (!destinoDeTitulo(t).isEmpty()) return libro;
    if (error) *error = QStringLiteral("no tiene ninguna columna de clientes ni de seguros que se reconozca");
    return std::nullopt;
}
