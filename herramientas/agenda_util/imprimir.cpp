// agenda_util imprimir: one of the program's printed documents as a PDF, without the window:
//   imprimir renovaciones DESDE HASTA SALIDA.pdf [FICHERO]
//   imprimir cliente ID SALIDA.pdf [FICHERO]
//   imprimir dia|semana|mes yyyy-MM-dd SALIDA.pdf [FICHERO]
// It only reads the agenda (no lock: the program may be open on it); the PDF is written whole.
#include "comandos.h"

#include "base/reloj.h"
#include "datos/almacen.h"
#include "impresion/documentos.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace {

// A date given as yyyy-MM-dd; invalid for anything else.
QDate fechaIso(const QString& texto) {
    // Text that is not a date gives an invalid QDate instead of an error, so callers must test
    // isValid() before using the result.
    return QDate::fromString(texto, Qt::ISODate);
}

// Loads the agenda into the shared Almacen. An empty cargadoDe() afterwards is taken as failure,
// and the message is written here, so imprimir just returns 1.
bool cargar(const QString& fichero) {
    Almacen& a = Almacen::yo();
    a.cargarDe(fichero);
    if (!a.cargadoDe().isEmpty()) return true;
    error(QStringLiteral("No se ha podido cargar la agenda ") + a.fichero());
    return false;
}

// Every check that needs nothing but the arguments comes before the agenda is loaded, so a bad
// line ends with nothing read or written. ejecutar has already made sure of at least three
// arguments and at most five, which is why args[0] to args[2] are read without a size test.
int imprimir(const QStringList& args, const QCommandLineParser&) {
    const QString que = args[0];
    const bool renovaciones = que == QLatin1String("renovaciones");
    const bool cliente = que == QLatin1String("cliente");
    // This value counts only when vista is true; "dia" needs no line of its own below because it
    // is the starting value.
    Vista vista_ = Vista::dia;
    const bool vista =
        que == QLatin1String("dia") || que == QLatin1String("semana") || que == QLatin1String("mes");
    if (que == QLatin1String("semana")) vista_ = Vista::semana;
    if (que == QLatin1String("mes")) vista_ = Vista::mes;
    if (!renovaciones && !cliente && !vista) {
        error(QStringLiteral("agenda_util imprimir: documento desconocido: %1 (renovaciones, cliente, dia, "
                             "semana o mes)")
                  .arg(que));
        return 1;
    }
    // renovaciones takes two dates before the output; the others one value.
    const int salidaEn = renovaciones ? 3 : 2;
    // With three arguments guaranteed, this can stop only renovaciones: "renovaciones DESDE HASTA"
    // has size 3 and its output is expected at index 3.
    if (args.size() <= salidaEn) {
        error(QStringLiteral("agenda_util imprimir %1: falta el fichero PDF de salida").arg(que));
        return 1;
    }
    // One agenda file may follow the output. For cliente the output is at index 2, so four
    // arguments are the limit and a fifth, args[4], is refused although the command's declaration
    // lets it through.
    if (args.size() > salidaEn + 2) {
        error(QStringLiteral("agenda_util imprimir %1: sobra el argumento %2").arg(que, args[salidaEn + 2]));
        return 1;
    }
    const QString salida_ = args[salidaEn];
    if (!salida_.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        error(QStringLiteral("agenda_util imprimir: la salida ha de ser un fichero .pdf: ") + salida_);
        return 1;
    }
    const QString fichero = ficheroAgenda(args, salidaEn + 1);
    // Both paths are made absolute first, so a relative and a full name of the same file compare
    // equal; otherwise the PDF could be written over the agenda.
    if (QFileInfo(salida_).absoluteFilePath() == QFileInfo(fichero).absoluteFilePath()) {
        error(QStringLiteral("agenda_util imprimir: la salida no puede ser la agenda"));
        return 1;
    }

    QDate desde, hasta;
    // For cliente args[1] is an id, so it must not go through the date check.
    if (renovaciones || vista) {
        desde = fechaIso(args[1]);
        if (!desde.isValid()) {
            error(QStringLiteral("agenda_util imprimir: fecha no válida (yyyy-MM-dd): ") + args[1]);
            return 1;
        }
    }
    if (renovaciones) {
        hasta = fechaIso(args[2]);
        if (!hasta.isValid()) {
            error(QStringLiteral("agenda_util imprimir: fecha no válida (yyyy-MM-dd): ") + args[2]);
            return 1;
        }
        // Equal dates pass and give a period of one day.
        if (hasta < desde) {
            error(QStringLiteral("agenda_util imprimir: HASTA es anterior a DESDE"));
            return 1;
        }
        // Ten calendar years are at most 3653 days, as from 2020-01-01 to 2030-01-01, so the limit
        // leaves a few days of margin.
        if (desde.daysTo(hasta) > 3660) {
            error(QStringLiteral("agenda_util imprimir: el periodo pasa de diez años"));
            return 1;
        }
    }
    if (!cargar(fichero)) return 1;

    const QDateTime ahora = Reloj::actual().ahoraLocal();
    DocumentoImpreso d;
    if (renovaciones) {
        d = documentoRenovaciones(periodoEntre(desde, hasta), ahora);
    } else if (cliente) {
        // The id may belong to nothing, to a deleted record or to another type such as a policy;
        // all three get the same answer.
        const RegistroPtr c = Almacen::yo().porId(args[1]);
        if (!c || c->borrado || c->tipo != QLatin1String("cliente")) {
            error(QStringLiteral("agenda_util imprimir: no hay ningún cliente con el id ") + args[1]);
            return 1;
        }
        d = documentoCliente(*c, ahora);
    } else {
        d = documentoAgenda(vista_, desde, ahora);
    }
    QString motivo;
    if (!escribirPdf(d, salida_, &motivo)) {
        error(QStringLiteral("No se ha podido escribir %1: %2").arg(salida_, motivo));
        return 1;
    }
    salida(QDir::toNativeSeparators(QFileInfo(salida_).absoluteFilePath()));
    return 0;
}

// Being a namespace-level object, it registers the command before main starts. The last four
// positions have letters for names because their meaning changes with the document; imprimir does
// the finer checks.
Comando c("imprimir",
          "Escribe en PDF un documento del programa, sin ventana: las renovaciones de un periodo "
          "(renovaciones DESDE HASTA SALIDA.pdf), la ficha de un cliente (cliente ID SALIDA.pdf) o la "
          "agenda de un día, su semana o su mes (dia|semana|mes yyyy-MM-dd SALIDA.pdf). Solo lee la agenda.",
          {{"DOCUMENTO", "renovaciones, cliente, dia, semana o mes"},
           {"A", "DESDE (renovaciones), ID (cliente) o la fecha yyyy-MM-dd"},
           {"B", "HASTA (renovaciones) o SALIDA.pdf"},
           {"C", "SALIDA.pdf (renovaciones) o FICHERO", true},
           {"D", "FICHERO (renovaciones)", true}},
          {}, imprimir);

} // namespace
