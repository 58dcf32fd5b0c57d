#include "seccion_agenda/pantallas/editar_cita.h"

#include "comun/estilo.h"
#include "comun/pantallas/aviso.h"
#include "comun/pantallas/aviso_deshacer.h"
#include "comun/pantallas/boton_papel.h"
#include "comun/pantallas/confirmar.h"
#include "comun/pantallas/dialogo_papel.h"
#include "comun/pantallas/formulario.h"
#include "datos/almacen.h"
#include "datos/deshacer.h"
#include "seccion_agenda/avisos_citas.h"
#include "seccion_agenda/contenido_dia.h"
#include "seccion_agenda/edicion_cita.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

BorrarSerie preguntarBorrarSerie(QWidget* contexto) {
    // On the heap: the window under the dialog may be destroyed while it is open.
    QPointer<DialogoPapel> dialogo = new DialogoPapel(contexto);
    DialogoPapel& d = *dialogo;
    const QString pregunta = QStringLiteral("¿Borrar solo este día o toda la serie?");
    d.setObjectName(QStringLiteral("borrarSerie"));
    QVBoxLayout* capa = cuerpoPregunta(d, pregunta);

    const QColor color(estilo::colorAgenda);
    auto* botones = new QHBoxLayout;
    auto* cancelar =
        new BotonPapel(QStringLiteral("Cancelar"), color, BotonPapel::Tipo::texto, 0, d.tarjeta());
    auto* serie = new BotonPapel(QStringLiteral("Toda la serie"), QColor(estilo::rojo),
                                 BotonPapel::Tipo::texto, 0, d.tarjeta());
    auto* dia =
        new BotonPapel(QStringLiteral("Solo este día"), color, BotonPapel::Tipo::relleno, 0, d.tarjeta());
    cancelar->setObjectName(QStringLiteral("cancelar"));
    serie->setObjectName(QStringLiteral("todaLaSerie"));
    dia->setObjectName(QStringLiteral("soloEsteDia"));
    botones->addWidget(cancelar);
    botones->addStretch(1);
    botones->addWidget(serie);
    botones->addWidget(dia);
    capa->addLayout(botones);
    BorrarSerie respuesta = BorrarSerie::ninguno;
    QObject::connect(cancelar, &QPushButton::clicked, &d, &QDialog::reject);
    QObject::connect(serie, &QPushButton::clicked, &d, [&] {
        respuesta = BorrarSerie::todaLaSerie;
        d.accept();
    });
    QObject::connect(dia, &QPushButton::clicked, &d, [&] {
        respuesta = BorrarSerie::soloEsteDia;
        d.accept();
    });
    // The answer that loses least has the keyboard.
    dia->setFocus();
    if (d.exec() != QDialog::Accepted) respuesta = BorrarSerie::ninguno;
    delete dialogo.data();
    return respuesta;
}

void editarCita(QWidget* contexto, const OpcionesCita& o) {
    // The message goes to the window: the page that opened the editor is made again on every
    // change of the store.
    QPointer<QWidget> ventana(contexto ? contexto->window() : nullptr);
    OpcionesFormulario f;
    f.campos = camposCita();
    const json::object inicial =
        o.r ? o.r->datos : datosNuevaCita(o.dia.value_or(QDate()), o.hora.value_or(QString()), o.extra);
    // "Avisar" shows its choice; the record keeps minutes.
    f.datos = avisoAlFormulario(inicial);
    f.permitirBorrar = bool(o.r);
    if (!o.r) {
        // A new appointment given a time shows at once that it will remind 15 minutes before
        // (and "No" again when the time is taken away), unless "Avisar" was chosen by hand.
        auto elegidoAMano = std::make_shared<bool>(false);
        f.alFijar = [elegidoAMano](json::object& v, const QString& clave) {
            if (clave == QLatin1String("aviso")) *elegidoAMano = true;
            if (clave != QLatin1String("hora") || *elegidoAMano) return;
            const json::value* h = v.if_contains("hora");
            const json::value minutos = h && h->is_string() && !h->get_string().empty()
                                            ? json::value(kMinutosAvisoNuevaCita)
                                            : json::value(nullptr);
            v["aviso"] = aJ(textoAviso(minutos.is_null() ? nullptr : &minutos));
        };
    }
    // A day of a series: the question before deleting is which part goes ("Cancelar" goes back
    // to the form).
    std::optional<QDate> soloDia;
    std::function<bool(QWidget*)> confirmarBorrar;
    if (o.r && o.ocurrencia && o.ocurrencia->isValid() && citaRepetida(*o.r)) {
        confirmarBorrar = [&soloDia, dia = *o.ocurrencia](QWidget* sobre) {
            const BorrarSerie respuesta = preguntarBorrarSerie(sobre);
            soloDia.reset();
            if (respuesta == BorrarSerie::soloEsteDia) soloDia = dia;
            return respuesta != BorrarSerie::ninguno;
        };
    }
    const QString titulo = o.r ? QStringLiteral("Cita") : QStringLiteral("Nueva cita");
    std::optional<json::object> respuesta =
        confirmarBorrar ? formulario(contexto, QColor(estilo::colorAgenda), titulo, std::move(f),
                                     std::move(confirmarBorrar))
                        : formulario(contexto, QColor(estilo::colorAgenda), titulo, std::move(f));
    if (respuesta && !pideBorrar(respuesta)) respuesta = avisoDelFormulario(std::move(*respuesta), inicial);
    Deshacer deshacer;
    const ResultadoCita hecho = aplicarRespuestaCita(o.r, respuesta, &deshacer, soloDia);
    if (hecho == ResultadoCita::borrada)
        avisoDeshacer(ventana, QStringLiteral("Cita borrada"), std::move(deshacer));
    else if (hecho == ResultadoCita::diaQuitado)
        avisoDeshacer(ventana, QStringLiteral("Cita borrada de este día"), std::move(deshacer));
}
