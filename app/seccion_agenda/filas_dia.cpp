#include "seccion_agenda/filas_dia.h"

#include "base/formatos.h"
#include "comun/grupos_ramo.h"
#include "datos/almacen.h"
#include "seccion_agenda/contenido_dia.h"
#include "seguros/clientes.h"

#include <algorithm>
#include <map>

namespace {

constexpr int kPrimeraHora = 8;
constexpr int kUltimaHora = 21;

QString primeraLinea(const QString& texto) {
    const qsizetype fin = texto.indexOf(QLatin1Char('\n'));
    QString l = fin < 0 ? texto : texto.left(fin);
    if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    return l;
}

} // namespace

QString TextoCita::completo() const {
    QString t;
    if (!hora.isEmpty()) t = hora + QStringLiteral("  ");
    t += titulo;
    if (repite) t += QStringLiteral("  ↻");
    if (!detalle.isEmpty()) t += QLatin1Char('\n') + detalle;
    return t;
}

QString TextoCita::leido() const {
    QStringList partes;
    if (!hora.isEmpty()) partes << hora;
    partes << titulo;
    if (repite) partes << QStringLiteral("se repite");
    if (!detalle.isEmpty()) partes << detalle.split(QStringLiteral(" · "), Qt::SkipEmptyParts);
    return partes.join(QStringLiteral(", "));
}

TextoCita textoCita(const RegistroPtr& cita) {
    TextoCita t;
    t.cita = cita;
    if (!cita) return t;
    // A time that is no time of the day is shown as typed, without its end; an end that is no
    // time, or comes before the start, is left out.
    const QString hora = cita->s("hora");
    if (!hora.isEmpty()) {
        t.hora = hora;
        const std::optional<int> inicio = minutosHora(hora);
        const QString fin = cita->s("horaFin");
        const std::optional<int> final = minutosHora(fin);
        if (inicio && final && *final >= *inicio) t.hora += QStringLiteral("–") + fin;
    }
    t.titulo = cita->s("titulo");
    const QString repetir = cita->s("repetir");
    t.repite = !repetir.isEmpty() && repetir != QLatin1String("No se repite");
    QStringList detalle;
    const QString lugar = cita->s("lugar");
    const QString nota = primeraLinea(cita->s("notas"));
    if (!lugar.isEmpty()) detalle << lugar;
    if (!nota.isEmpty()) detalle << nota;
    t.detalle = detalle.join(QStringLiteral(" · "));
    return t;
}

int horaDeCita(const QString& hora) {
    const qsizetype dos = hora.indexOf(QLatin1Char(':'));
    bool ok = false;
    const int h = (dos < 0 ? hora : hora.left(dos)).toInt(&ok);
    return ok ? h : 0;
}

QString marcaHora(int hora) {
    return QStringLiteral("%1:00").arg(hora, 2, 10, QLatin1Char('0'));
}

std::optional<FilaDia> avisoProximas(const QDate& hoy) {
    const int d = Almacen::yo().diasAviso();
    const QList<Renovacion> lista = renovacionesEntre(hoy.addDays(1), hoy.addDays(d));
    // Today's page asks again at every redraw, over weeks of renewals. Whether a renewal is handled
    // depends only on its date and its policy's values, and records are immutable values: the same
    // policies (held here, so their addresses stay theirs) on the same dates give the same count.
    static struct {
        QList<Renovacion> lista;
        int n = 0;
    } memo;
    const bool igual = std::equal(
        lista.cbegin(), lista.cend(), memo.lista.cbegin(), memo.lista.cend(),
        [](const Renovacion& a, const Renovacion& b) { return a.poliza == b.poliza && a.fecha == b.fecha; });
    if (!igual) {
        int n = 0;
        for (const Renovacion& r : lista)
            if (!r.gestionada()) ++n;
        memo.lista = lista;
        memo.n = n;
    }
    const int n = memo.n;
    if (n == 0) return std::nullopt;
    FilaDia f;
    f.tipo = FilaDia::Tipo::aviso;
    f.marca = MarcaFila::campana;
    f.texto = QStringLiteral("%1 renovaciones en los próximos %2 días · ver").arg(fCuenta(n)).arg(d);
    f.accion = AccionAgenda::renovaciones();
    return f;
}

FilaDia filaRenovacion(const Renovacion& r) {
    FilaDia f;
    f.tipo = FilaDia::Tipo::renovacion;
    f.marca = MarcaFila::ramo;
    const Registro& p = *r.poliza;
    const QString ramo = p.s("ramo");
    f.glifoRamo = iconoRamo(ramo).codigo;
    const QString clienteId = p.s("clienteId");
    const RegistroPtr cliente = Almacen::yo().porId(clienteId);
    f.texto = QStringLiteral("Renueva: ") + (cliente ? nombreCliente(*cliente) : QString()) +
              QStringLiteral(" · ") + ramo + QLatin1Char(' ') + p.s("compania");
    const QString matricula = p.s("matricula");
    if (!matricula.isEmpty()) f.texto += QStringLiteral(" · ") + matricula;
    f.tachado = f.hecho = r.gestionada();
    f.accion = AccionAgenda::cliente(clienteId);
    f.renovacion = r;
    return f;
}

void completarFila(FilaDia& f) {
    if (!f.completa) f = filaRenovacion(f.renovacion);
}

FilaDia filaCita(const RegistroPtr& cita) {
    FilaDia f;
    f.tipo = FilaDia::Tipo::citaSinHora;
    f.marca = MarcaFila::chincheta;
    f.citas << textoCita(cita);
    f.accion = AccionAgenda::editar(cita);
    return f;
}

QList<FilaDia> filasDia(const QDate& dia, const QDate& hoy, bool completas) {
    QList<FilaDia> filas;
    if (!dia.isValid()) return filas;
    if (dia == hoy)
        if (std::optional<FilaDia> aviso = avisoProximas(hoy)) filas << std::move(*aviso);
    for (const Renovacion& r : renovacionesEntre(dia, dia)) {
        if (completas) {
            filas << filaRenovacion(r);
            continue;
        }
        FilaDia f;
        f.tipo = FilaDia::Tipo::renovacion;
        f.marca = MarcaFila::ramo;
        f.renovacion = r;
        f.completa = false;
        filas << std::move(f);
    }
    for (const RegistroPtr& a : aniversariosDelDia(dia)) {
        FilaDia f;
        f.tipo = FilaDia::Tipo::aniversario;
        f.marca = MarcaFila::tarta;
        f.texto = a->s("tipo") + QStringLiteral(": ") + a->s("nombre");
        filas << std::move(f);
    }
    for (const RegistroPtr& t : tareasDelDia(dia)) {
        FilaDia f;
        f.tipo = FilaDia::Tipo::tarea;
        f.marca = MarcaFila::casilla;
        f.texto = QStringLiteral("Tarea: ") + t->s("titulo");
        filas << std::move(f);
    }
    // Appointments without time above the hours; the others into the row of their hour, each
    // hour keeping the day's order.
    std::map<int, QList<TextoCita>> horas;
    for (int h = kPrimeraHora; h <= kUltimaHora; ++h)
        horas[h];
    for (const RegistroPtr& c : citasDelDia(dia)) {
        // A time that is no time of the day puts the appointment with those without time.
        if (const std::optional<int> m = minutosHora(c->s("hora")))
            horas[*m / 60] << textoCita(c);
        else {
            filas << filaCita(c);
            filas.last().accion.dia = dia; // opened as it falls on this day
        }
    }
    for (auto& [h, citas] : horas) {
        FilaDia f;
        f.tipo = FilaDia::Tipo::hora;
        f.marca = MarcaFila::hora;
        f.textoMarca = marcaHora(h);
        f.citas = std::move(citas);
        f.accion = AccionAgenda::nueva(dia, f.textoMarca);
        filas << std::move(f);
    }
    return filas;
}
