/*
 * Turns the store's records into printable documents: renewals, a client's card, the agenda by
 * day, week or month, policies, tasks and calls. Each builder asks the same lists and text
 * functions for its data, starts a document with `nuevo` and adds headings, then a table or a
 * sentence saying that there is nothing. Cells are matched to columns by position alone, so a
 * table's columns and the rows that follow must keep the same order. The moment `ahora` comes from
 * the caller and serves both as the printing date and, where a builder needs it, as today.
 */
#include "impresion/documentos.h"

#include "base/formatos.h"
#include "comun/estilo.h"
#include "comun/grupos_ramo.h"
#include "datos/almacen.h"
#include "seccion_agenda/celda_mes.h"
#include "seccion_agenda/contenido_dia.h"
#include "seccion_agenda/filas_dia.h"
#include "seccion_agenda/lineas_semana.h"
#include "secciones/llamadas.h"
#include "secciones/tareas.h"
#include "seguros/clientes.h"
#include "seguros/datos_ficha.h"
#include "seguros/importes.h"
#include "seguros/renovaciones.h"
#include "seguros/textos_polizas.h"

namespace {

DocumentoImpreso nuevo(const QString& titulo, const QString& subtitulo, quint32 color,
                       const QDateTime& ahora) {
    DocumentoImpreso d;
    d.titulo = titulo;
    d.subtitulo = subtitulo;
    // The colour is a plain 0xRRGGBB number; `QColor` ignores the alpha byte of a `QRgb` and makes
    // it opaque.
    d.color = QColor(QRgb(color));
    d.impreso = ahora;
    return d;
}

QColor colorGrupo(const Registro& poliza) {
    return QColor(grupoPorId(grupoPoliza(poliza)).color);
}

// Joins the phones that are not blank: two give "a / b", one gives just itself with no slash. A
// null client gives an empty text, so callers need not check.
QString telefonoDe(const Registro* cliente) {
    if (!cliente) return {};
    QStringList t;
    for (const char* clave : {"telefono", "movil"})
        if (const QString v = cliente->s(clave).trimmed(); !v.isEmpty()) t << v;
    return t.join(QStringLiteral(" / "));
}

// The order must match the cells of `filaRenovacion`. The numbers are relative weights, not
// percentages: they add up to 13.05, so the client's 2.6 is about a fifth of the table when the
// widths are shared by weight.
QList<ColumnaImpresa> columnasRenovaciones() {
    return {{QStringLiteral("Fecha"), 1.25},      {QStringLiteral("Cliente"), 2.6},
            {QStringLiteral("Ramo"), 1.5},        {QStringLiteral("Compañía"), 1.6},
            {QStringLiteral("Número"), 1.35},     {QStringLiteral("Matrícula"), 1.15},
            {QStringLiteral("Prima"), 1.2, true}, {QStringLiteral("Teléfono"), 2.4}};
}

FilaImpresa filaRenovacion(const Renovacion& r, bool gestionada) {
    // `r.poliza` is dereferenced unchecked, so a renewal must come with its policy.
    const Registro& p = *r.poliza;
    const RegistroPtr c = Almacen::yo().porId(p.s("clienteId"));
    FilaImpresa f;
    f.celdas = {fFecha(r.fecha),
                c ? nombreCliente(*c) : QStringLiteral("(cliente borrado)"),
                p.s("ramo"),
                p.s("compania"),
                p.s("numero"),
                p.s("matricula"),
                textoImporte(p.s("prima")),
                telefonoDe(c.get())};
    f.color = colorGrupo(p);
    f.apagada = gestionada;
    return f;
}

// "Pendientes" with 3 gives "Pendientes (3)".
QString titulada(const QString& texto, qsizetype n) {
    return texto + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
}

} // namespace

Periodo periodoEntre(const QDate& desde, const QDate& hasta) {
    return {desde, hasta, QStringLiteral("del %1 al %2").arg(fFecha(desde), fFecha(hasta))};
}

DocumentoImpreso documentoRenovaciones(const Periodo& periodo, const QDateTime& ahora) {
    const RenovacionesPeriodo r = renovacionesPeriodo(periodo);
    QString sub = fDiaLargo(periodo.desde);
    // A period of one day shows just that day; a longer one reads "Del … al …".
    if (periodo.hasta != periodo.desde)
        sub = QStringLiteral("Del ") + sub + QStringLiteral(" al ") + fDiaLargo(periodo.hasta);
    DocumentoImpreso d = nuevo(QStringLiteral("Renovaciones · ") + periodo.etiqueta, mayus(sub),
                               estilo::colorRenovaciones, ahora);
    d.apaisado = true;
    QString pendientes = titulada(QStringLiteral("Pendientes"), r.pendientes.size());
    // The sum is left out of the heading when it is zero.
    if (r.primasPendientes > 0) pendientes += QStringLiteral(" · primas ") + euros(r.primasPendientes);
    d.apartado(pendientes);
    if (r.pendientes.isEmpty())
        d.texto(QStringLiteral("No hay renovaciones pendientes en este periodo."));
    else
        d.tabla(columnasRenovaciones());
    for (const Renovacion& x : r.pendientes)
        d.fila(filaRenovacion(x, false));
    d.apartado(titulada(QStringLiteral("Gestionadas"), r.gestionadas.size()), QColor(QRgb(estilo::gris)));
    if (r.gestionadas.isEmpty())
        d.texto(QStringLiteral("Ninguna marcada todavía."));
    else
        d.tabla(columnasRenovaciones());
    for (const Renovacion& x : r.gestionadas)
        d.fila(filaRenovacion(x, true));
    return d;
}

DocumentoImpreso documentoCliente(const Registro& cliente, const QDateTime& ahora) {
    const QDate hoy = ahora.date();
    const int dias = Almacen::yo().diasAviso();
    DocumentoImpreso d =
        nuevo(nombreCliente(cliente), QStringLiteral("Ficha del cliente"), estilo::colorClientes, ahora);
    d.apartado(QStringLiteral("Datos"));
    const QList<LineaDato> datos = lineasDatosCliente(cliente);
    if (datos.isEmpty()) d.texto(QStringLiteral("Sin datos."));
    // Untitled columns, so no head is printed. With no data the table stays without rows and takes
    // no space under "Sin datos.".
    d.tabla({{QString(), 1}, {QString(), 4}});
    for (const LineaDato& l : datos) {
        if (l.etiqueta == QLatin1String("Observaciones")) continue;
        // A row is one line high, so line breaks and repeated blanks in the value are folded into
        // single blanks.
        d.fila({{l.etiqueta, l.valor.simplified()}});
    }
    // The observations go after the table as a paragraph, where they wrap and keep their line
    // breaks; in a cell they would be cut to one line.
    for (const LineaDato& l : datos)
        if (l.etiqueta == QLatin1String("Observaciones"))
            d.texto(QStringLiteral("Observaciones: ") + l.valor);

    const QList<RegistroPtr> polizas = polizasOrdenadas(cliente.id);
    d.apartado(titulada(QStringLiteral("Seguros"), polizas.size()));
    if (polizas.isEmpty())
        d.texto(QStringLiteral("Sin seguros."));
    else
        d.tabla({{QStringLiteral("Ramo"), 1.6},
                 {QStringLiteral("Compañía"), 1.6},
                 {QStringLiteral("Número"), 1.4},
                 {QStringLiteral("Objeto"), 1.7},
                 {QStringLiteral("Estado"), 1.1},
                 {QStringLiteral("Renueva"), 1.2},
                 {QStringLiteral("Prima"), 1.2, true}});
    for (const RegistroPtr& p : polizas) {
        const TextosTarjeta t = textosTarjeta(*p, hoy, dias);
        FilaImpresa f;
        // The first of plate, vehicle and address of the risk that is not empty says what is
        // insured.
        QString objeto = p->s("matricula");
        if (objeto.isEmpty()) objeto = p->s("vehiculo");
        if (objeto.isEmpty()) objeto = p->s("direccionRiesgo");
        f.celdas = {p->s("ramo"),
                    p->s("compania"),
                    p->s("numero"),
                    objeto,
                    t.anulada ? QStringLiteral("ANULADA") : t.estado,
                    t.proxima.isValid() ? fFecha(t.proxima) : QString(),
                    textoImporte(p->s("prima"))};
        f.color = colorGrupo(*p);
        f.apagada = t.anulada;
        f.negrita = t.pronto;
        d.fila(f);
    }
    // The total may be absent, and then no line is printed. As a paragraph it closes the table, so
    // a row added after it would open another.
    if (const auto total = totalPrimas(polizas)) d.texto(textoTotalPrimas(*total));

    const QList<RegistroPtr> citas = citasCliente(cliente.id, 1000);
    d.apartado(titulada(QStringLiteral("Citas"), citas.size()), QColor(QRgb(estilo::colorAgenda)));
    if (citas.isEmpty()) d.texto(QStringLiteral("Sin citas."));
    // Appointments before today are grey; those of today still count as current.
    for (const RegistroPtr& c : citas)
        d.texto(lineaCita(*c), {}, c->f("fecha") < hoy);
    return d;
}

namespace {

// A line of the page without what only the screen needs: the mark its column already says
// ("Renueva: "), the link to follow (" · ver").
QString sinPrefijo(QString texto, const QString& prefijo) {
    // Only a mark at the very start is taken off; a text without it comes back unchanged.
    if (texto.startsWith(prefijo)) texto.remove(0, prefijo.size());
    return texto;
}

void ponerDia(DocumentoImpreso& d, const QDate& dia, const QDate& hoy) {
    // Each day gets a table of its own, untitled, so the column widths are worked out for each day
    // separately.
    d.tabla({{QString(), 1}, {QString(), 7}});
    // A copy of the row, because completing it changes it.
    for (FilaDia f : filasDia(dia, hoy)) {
        // Rows can arrive without their texts filled in, so this has to come before anything is
        // read from them.
        if (!f.completa) completarFila(f);
        switch (f.tipo) {
        case FilaDia::Tipo::hora:
            if (f.citas.isEmpty()) {
                // An hour with no appointments still prints its mark beside an empty cell.
                d.fila({{f.textoMarca, QString()}});
            } else {
                // One row for each appointment of the hour, with its own time if it has one and
                // the hour's mark otherwise. A repeated "Visita" with detail "oficina" reads
                // "Visita ↻ · oficina".
                for (const TextoCita& c : f.citas) {
                    FilaImpresa x{
                        {c.hora.isEmpty() ? f.textoMarca : c.hora,
                         c.titulo + (c.repite ? QStringLiteral(" ↻") : QString()) +
                             (c.detalle.isEmpty() ? QString() : QStringLiteral(" · ") + c.detalle)}};
                    x.color = QColor(QRgb(estilo::colorAgenda));
                    d.fila(x);
                }
            }
            break;
        case FilaDia::Tipo::citaSinHora:
            for (const TextoCita& c : f.citas) {
                FilaImpresa x{
                    {QStringLiteral("Cita"),
                     c.titulo + (c.detalle.isEmpty() ? QString() : QStringLiteral(" · ") + c.detalle)}};
                x.color = QColor(QRgb(estilo::colorAgenda));
                d.fila(x);
            }
            break;
        case FilaDia::Tipo::renovacion: {
            // Handled: grey, with "(gestionada)" where the screen strikes it through.
            FilaImpresa x{
                {QStringLiteral("Renueva"), sinPrefijo(f.texto, QStringLiteral("Renueva: ")) +
                                                (f.hecho ? QStringLiteral(" (gestionada)") : QString())}};
            // Without a policy the row is printed with no band or tint.
            if (f.renovacion.poliza) x.color = colorGrupo(*f.renovacion.poliza);
            x.apagada = f.tachado;
            d.fila(x);
            break;
        }
        case FilaDia::Tipo::aniversario:
            d.fila({{QStringLiteral("Aniversario"), f.texto}});
            break;
        case FilaDia::Tipo::tarea:
            d.fila({{QStringLiteral("Tarea"), f.texto}});
            break;
        case FilaDia::Tipo::aviso:
            d.fila({{QStringLiteral("Aviso"),
                     f.texto.endsWith(QLatin1String(" · ver")) ? f.texto.chopped(6) : f.texto},
                    QColor(QRgb(estilo::colorRenovaciones)),
                    false,
                    true});
            break;
        }
    }
}

} // namespace

// Day and week return from inside the switch; the month leaves it and is built below. The day
// indices are prepared once, before any view asks for its rows. `dias` matters to the day view
// alone.
DocumentoImpreso documentoAgenda(Vista vista, const QDate& dia, const QDateTime& ahora, int dias) {
    const QDate hoy = ahora.date();
    prepararIndicesDia();
    switch (vista) {
    case Vista::dia: {
        // The number of days is held between 1 and 31, so 0 prints one day. The first day counts:
        // 7 days from the 3rd end on the 9th.
        const int n = std::clamp(dias, 1, 31);
        const QDate ultimo = dia.addDays(n - 1);
        DocumentoImpreso d =
            nuevo(n == 1 ? tituloDia(dia, QDate())
                         : tituloDia(dia, QDate()) + QStringLiteral(" – ") + fDiaPagina(ultimo),
                  QStringLiteral("Agenda"), estilo::colorAgenda, ahora);
        for (QDate x = dia; x <= ultimo; x = x.addDays(1)) {
            // With a single day the document's title already names it, so no heading is added.
            if (n > 1) d.apartado(tituloDia(x, hoy));
            ponerDia(d, x, hoy);
        }
        return d;
    }
    case Vista::semana: {
        // This list hides the parameter of the same name: the week always prints the days of
        // `diasSemana`, whatever count was asked for.
        const QList<QDate> dias = diasSemana(dia);
        DocumentoImpreso d = nuevo(tituloSemana(dia),
                                   QStringLiteral("Del ") + fDiaLargo(dias.first()) + QStringLiteral(" al ") +
                                       fDiaLargo(dias.last()),
                                   estilo::colorAgenda, ahora);
        for (const QDate& x : dias) {
            QList<LineaBloque> lineas = lineasBloque(x, hoy);
            d.apartado(mayus(fDiaLargo(x)), QColor(QRgb(x == hoy ? estilo::rojoHoy : estilo::colorAgenda)));
            // Notes whether the day has printed any row, to decide on the "Nada anotado." line at
            // the end.
            bool algo = false;
            d.tabla({{QString(), 1}, {QString(), 7}});
            for (LineaBloque& l : lineas) {
                if (!l.completa) completarLinea(l);
                // The header line is skipped because the heading above already gives the day, and
                // it does not count as something noted.
                if (l.tipo == LineaBloque::Tipo::cabecera) continue;
                algo = true;
                FilaImpresa f;
                switch (l.tipo) {
                case LineaBloque::Tipo::renovacion:
                    f.celdas = {QStringLiteral("Renueva"),
                                sinPrefijo(l.texto, QStringLiteral("🛡 Renueva "))};
                    if (l.renovacion.poliza) f.color = colorGrupo(*l.renovacion.poliza);
                    f.apagada = l.tachado;
                    break;
                case LineaBloque::Tipo::aniversario:
                    f.celdas = {QStringLiteral("Aniversario"), sinPrefijo(l.texto, QStringLiteral("🎂 "))};
                    break;
                // Any other kind of line is printed as an appointment, so a new kind in
                // `LineaBloque` needs a case of its own here.
                default:
                    f.celdas = {QStringLiteral("Cita"), l.texto};
                    f.color = QColor(QRgb(estilo::colorAgenda));
                    break;
                }
                d.fila(f);
            }
            // The week's page has no room for tasks; on paper the day's pending ones go under it.
            for (const RegistroPtr& t : tareasDelDia(x)) {
                algo = true;
                d.fila({{QStringLiteral("Tarea"), t->s("titulo")}});
            }
            // The row is grey and has no band: the empty braces are the colour and `true` is the
            // grey flag.
            if (!algo) d.fila({{QString(), QStringLiteral("Nada anotado.")}, {}, true});
        }
        return d;
    }
    case Vista::mes:
        break;
    }
    const QDate primero = primeroDeMes(dia);
    DocumentoImpreso d = nuevo(tituloMes(dia), QStringLiteral("Agenda del mes"), estilo::colorAgenda, ahora);
    d.tabla({{QStringLiteral("Día"), 1.5},
             {QStringLiteral("Citas"), 5},
             {QStringLiteral("Aniversario"), 2},
             {QStringLiteral("Tareas"), 1.1, true},
             {QStringLiteral("Renovaciones"), 1.6, true}});
    // Stops at the first day of the next month, so the table has one row per day whatever the
    // month's length: 28 rows in a common February.
    for (QDate x = primero; x.month() == primero.month(); x = x.addDays(1)) {
        // This is the month view's `celda`, not the painting helper of the same name, which is
        // local to its own file.
        const CeldaMes c = celda(x, primero, QDate(), hoy);
        QString citas = c.citas.join(QStringLiteral(" · "));
        if (!c.mas.isEmpty()) citas += QStringLiteral(" · ") + c.mas;
        QString aniversario = c.aniversario;
        // The cake takes two UTF-16 units and the blank one, hence 3.
        if (aniversario.startsWith(QStringLiteral("🎂 "))) aniversario = aniversario.mid(3);
        const qsizetype tareas = tareasDelDia(x).size();
        FilaImpresa f{{fDiaCorto(x), citas, aniversario, tareas > 0 ? QString::number(tareas) : QString(),
                       c.renovaciones > 0 ? QString::number(c.renovaciones) : QString()}};
        f.negrita = x == hoy;
        // Saturday and Sunday are 6 and 7. They are grey only without appointments, judged by the
        // total and not by the texts shown.
        f.apagada = x.dayOfWeek() > 5 && c.citasTotal == 0;
        d.fila(f);
    }
    return d;
}

DocumentoImpreso documentoPolizas(const FiltroPolizas& filtro, const QDateTime& ahora) {
    // Kept in a local because `polizas` below is a reference into it.
    const PolizasFiltradas filtradasYPrimas = indicePolizas().filtrar(filtro);
    const QList<RegistroPtr>& polizas = filtradasYPrimas.polizas;
    const QDate hoy = ahora.date();
    const int dias = Almacen::yo().diasAviso();
    const bool conRamo = false; // the table has a column of its own for the branch
    // The mask applies to the group's colour alone and drops the alpha byte, so 0xFF336699 becomes
    // 0x336699, the same form as the style's constants.
    const quint32 color = filtro.grupo.isEmpty() ? estilo::colorPolizas
                                                 : QColor(grupoPorId(filtro.grupo).color).rgb() & 0xFFFFFF;
    QStringList filtros;
    if (!filtro.texto.isEmpty()) filtros << QStringLiteral("«") + filtro.texto + QStringLiteral("»");
    if (!filtro.compania.isEmpty()) filtros << filtro.compania;
    // A branch filter that begins with "g:" names a whole group: the rest, after 2 characters, is
    // its id, and its label is printed instead.
    if (!filtro.ramo.isEmpty())
        filtros << (filtro.ramo.startsWith(QLatin1String("g:")) ? grupoPorId(filtro.ramo.mid(2)).etiqueta
                                                                : filtro.ramo);
    for (const auto& [clave, texto] : entradasEstado())
        if (clave == filtro.estado) filtros << texto;
    const double primas = filtradasYPrimas.primas;
    Almacen& a = Almacen::yo();
    DocumentoImpreso d = nuevo(tituloPolizas(filtro.grupo, int(polizas.size())),
                               filtros.join(QStringLiteral(" · ")) + QStringLiteral(" · ") +
                                   textoTotales(int(polizas.size()), primas),
                               color, ahora);
    d.apaisado = true;
    if (polizas.isEmpty()) {
        d.texto(textoSinPolizas(filtro.grupo, filtro.activos()));
        return d;
    }
    d.tabla({{QStringLiteral("Cliente / matrícula"), 2.6},
             {QStringLiteral("Ramo"), 1.6},
             {QStringLiteral("Compañía · número · estado"), 3},
             {QStringLiteral("Renueva"), 1.1},
             {QStringLiteral("Prima"), 1.1, true}});
    for (const RegistroPtr& p : polizas) {
        const RegistroPtr c = a.porId(p->s("clienteId"));
        // Stands in for a client that is not found, as the text function takes a record and not a
        // pointer.
        Registro vacio;
        const TextoFilaPoliza t = textoFilaPoliza(*p, c ? *c : vacio, conRamo, hoy, dias);
        FilaImpresa f;
        // A motor policy by its plate, with the vehicle and the client; the rest by the client.
        QString titulo = t.titulo;
        if (t.esAuto) {
            // What goes with the plate is left out when it equals the branch, which has its own
            // column. A plate "1234 ABC" with "Furgoneta" and client "Ana" reads "1234 ABC
            // Furgoneta · Ana".
            if (!t.junto.isEmpty() && t.junto != p->s("ramo")) titulo += QLatin1Char(' ') + t.junto;
            if (!t.cliente.isEmpty()) titulo += QStringLiteral(" · ") + t.cliente;
        }
        f.celdas = {titulo, p->s("ramo"), t.datos, t.fecha, textoImporte(p->s("prima"))};
        f.color = colorGrupo(*p);
        f.negrita = t.fechaNegrita;
        d.fila(f);
    }
    return d;
}

DocumentoImpreso documentoTareas(const QDateTime& ahora) {
    const ListasTareas l = listasTareas();
    const QDate hoy = ahora.date();
    DocumentoImpreso d =
        nuevo(QStringLiteral("Tareas"), titulada(QStringLiteral("Pendientes"), l.pendientes.size()),
              estilo::colorTareas, ahora);
    const QList<ColumnaImpresa> columnas{{QStringLiteral("Fecha límite"), 1.2},
                                         {QStringLiteral("Tarea"), 4.5},
                                         {QStringLiteral("Prioridad"), 1},
                                         {QStringLiteral("Categoría"), 1.5}};
    d.apartado(titulada(QStringLiteral("Pendientes"), l.pendientes.size()));
    if (l.pendientes.isEmpty())
        d.texto(QStringLiteral("No hay tareas pendientes."));
    else
        d.tabla(columnas);
    for (const RegistroPtr& t : l.pendientes) {
        const QDate f = t->f("fecha");
        FilaImpresa x{
            {f.isValid() ? fFecha(f) : QString(), t->s("titulo"), t->s("prioridad"), t->s("categoria")}};
        // An overdue task gets the red band and tint; high priority is shown apart, in bold, so a
        // task can have both.
        if (tareaVencida(*t, hoy)) x.color = QColor(QRgb(estilo::rojoHoy));
        x.negrita = t->s("prioridad") == QLatin1String("Alta");
        d.fila(x);
    }
    // The rows are limited to the first ones of the list, while the heading counts the whole list
    // and can show a larger number.
    const qsizetype hechas = std::min<qsizetype>(l.hechas.size(), kHechasEnUnaPagina);
    d.apartado(titulada(QStringLiteral("Hechas"), l.hechas.size()), QColor(QRgb(estilo::gris)));
    if (hechas == 0)
        d.texto(QStringLiteral("Ninguna hecha todavía."));
    else
        d.tabla({{QStringLiteral("Hecha el"), 1.2},
                 {QStringLiteral("Tarea"), 4.5},
                 {QStringLiteral("Prioridad"), 1},
                 {QStringLiteral("Categoría"), 1.5}});
    for (qsizetype i = 0; i < hechas; ++i) {
        const RegistroPtr& t = l.hechas[i];
        const QDate f = t->f("hechaEl");
        FilaImpresa x{
            {f.isValid() ? fFecha(f) : QString(), t->s("titulo"), t->s("prioridad"), t->s("categoria")}};
        x.apagada = true;
        d.fila(x);
    }
    return d;
}

DocumentoImpreso documentoLlamadas(const QDateTime& ahora) {
    const ListasLlamadas l = listasLlamadas();
    DocumentoImpreso d =
        nuevo(QStringLiteral("Llamadas"), titulada(QStringLiteral("Por hacer"), l.porHacer.size()),
              estilo::colorLlamadas, ahora);
    const QList<ColumnaImpresa> columnas{{QStringLiteral("Fecha"), 1.1},
                                         {QStringLiteral("Hora"), 0.7},
                                         {QStringLiteral("Con quién"), 2.4},
                                         {QStringLiteral("Teléfono"), 1.5},
                                         {QStringLiteral("Asunto"), 3}};
    const auto fila = [](const Registro& x, bool apagada) {
        const QDate f = x.f("fecha");
        // A date that cannot be read as one is printed as it was written, where the task list
        // leaves a blank.
        FilaImpresa r{{f.isValid() ? fFecha(f) : x.s("fecha"), x.s("hora"), x.s("nombre"), x.s("telefono"),
                       x.s("asunto")}};
        r.apagada = apagada;
        return r;
    };
    d.apartado(titulada(QStringLiteral("Por hacer"), l.porHacer.size()));
    if (l.porHacer.isEmpty())
        d.texto(QStringLiteral("No hay llamadas por hacer."));
    else
        d.tabla(columnas);
    for (const RegistroPtr& x : l.porHacer)
        d.fila(fila(*x, false));
    // The same limit as for finished tasks: the first calls of the list are printed, and the
    // heading gives the full number.
    const qsizetype historial = std::min<qsizetype>(l.historial.size(), kHistorialDosPaginas);
    d.apartado(titulada(QStringLiteral("Historial"), l.historial.size()), QColor(QRgb(estilo::gris)));
    if (historial == 0)
        d.texto(QStringLiteral("Sin llamadas anotadas."));
    else
        d.tabla(columnas);
    for (qsizetype i = 0; i < historial; ++i)
        d.fila(fila(*l.historial[i], true));
    return d;
}

// Gives a bare file name, with no folder unless `base` brings one. The same base and day give the
// same name.
QString nombrePdf(const QString& base, const QDate& dia) {
    return base + QLatin1Char('_') + fIso(dia) + QStringLiteral(".pdf");
}
