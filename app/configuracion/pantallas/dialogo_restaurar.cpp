/*
 * Builds the card that asks whether a backup copy may replace the agenda, and runs it as a modal
 * question. The constructor lays out texts worked out from the path and from a summary the caller
 * has already made. `preguntar` creates the card, waits in `exec` and turns its result into a
 * bool. The restoring itself is left to the caller, so a "no" needs nothing undone.
 */
#include "configuracion/pantallas/dialogo_restaurar.h"

#include "comun/estilo.h"
#include "comun/pantallas/boton_papel.h"
#include "comun/pantallas/recursos.h"
#include "configuracion/copia_agenda.h"
#include "configuracion/pantallas/piezas_configuracion.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The card's lines keep between 420 and 480 px.
QLabel* linea(const QString& texto, QWidget* padre, int px, QFont::Weight peso, quint32 color,
              const QString& nombre) {
    return piezas::lineaDialogo(texto, padre, px, peso, color, nombre, 420, 480);
}

} // namespace

DialogoRestaurar::DialogoRestaurar(QWidget* contexto, const QString& ruta, const ResumenCopia& resumen,
                                   bool conServidor)
    : DialogoPapel(contexto) {
    setObjectName(QStringLiteral("dialogoRestaurar"));
    setWindowTitle(QStringLiteral("Restaurar una copia"));
    auto* capa = new QVBoxLayout(tarjeta());
    capa->setContentsMargins(24, 22, 16, 14);
    capa->setSpacing(10);
    capa->addWidget(linea(QStringLiteral("¿Restaurar esta copia?"), tarjeta(), 17, QFont::DemiBold,
                          estilo::tinta, QStringLiteral("pregunta")));
    // The path can be selected with the mouse, so the user can copy it.
    auto* fichero = linea(QDir::toNativeSeparators(ruta), tarjeta(), estilo::textoPequeno, QFont::Normal,
                          estilo::gris, QStringLiteral("ficheroCopia"));
    fichero->setTextInteractionFlags(Qt::TextSelectableByMouse);
    capa->addWidget(fichero);
    capa->addWidget(linea(fechaDeCopia(resumen), tarjeta(), estilo::textoNormal, QFont::DemiBold,
                          estilo::tinta, QStringLiteral("fechaCopia")));
    capa->addWidget(linea(contenidoDeCopia(resumen), tarjeta(), estilo::textoNormal, QFont::Normal,
                          estilo::tinta, QStringLiteral("contenidoCopia")));
    QString explicacion =
        QStringLiteral("La agenda de este equipo se sustituirá por la copia. La agenda actual no se borra: "
                       "se guarda aparte, junto a ella, como «%1.antes-de-restaurar-…».")
            .arg(QStringLiteral("agenda.json"));
    // Without a server there is no later pass that could bring changes back, so the sentence is
    // added only when the caller says one is set.
    if (conServidor)
        explicacion += QStringLiteral(" Lo que ya se envió al servidor después de la copia volverá con la "
                                      "próxima sincronización.");
    capa->addSpacing(4);
    capa->addWidget(linea(explicacion, tarjeta(), estilo::textoPequeno, QFont::Normal, estilo::gris,
                          QStringLiteral("explicacion")));

    capa->addSpacing(8);
    const auto [cancelar, restaurar] =
        pieDialogo(*this, capa, piezas::color(), QStringLiteral("Restaurar"), QStringLiteral("restaurar"));
    cancelar->setAccessibleName(QStringLiteral("Cancelar"));
    restaurar->setAccessibleName(QStringLiteral("Restaurar la copia"));
    // `accept` ends `exec` with `Accepted`, the one result that `preguntar` counts as a yes.
    connect(restaurar, &QPushButton::clicked, this, &QDialog::accept);
    // Replacing the agenda is never the answer of a stray Enter.
    cancelar->setFocus();
}

// `exec` runs an event loop of its own, so the caller's objects may also be gone on return: a
// caller that goes on using its own members has to check itself first.
bool DialogoRestaurar::preguntar(QWidget* contexto, const QString& ruta, const ResumenCopia& resumen,
                                 bool conServidor) {
    // On the heap: the window under the dialog may be destroyed while it is open.
    QPointer<DialogoRestaurar> d = new DialogoRestaurar(contexto, ruta, resumen, conServidor);
    const bool si = d->exec() == QDialog::Accepted;
    // If the dialog was destroyed along with its window, the `QPointer` is already null and the
    // delete does nothing.
    delete d.data();
    return si;
}
