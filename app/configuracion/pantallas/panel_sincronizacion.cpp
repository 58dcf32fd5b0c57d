/*
 * Shows how the synchronisation stands and lets the user start a pass, change the server, and make
 * or restore a backup copy. The state comes from the single store, `Almacen::yo()`: `refrescar`
 * reads it and rewrites the labels, and since the panel connects to no signal of the store, it
 * must be called again whenever that state changes. Making and restoring a copy share one message
 * line, with the last result also kept in `m_mensajeCopia`. Restoring opens nested event loops,
 * during which the panel may be destroyed, so a `QPointer` to it is checked before its members are
 * used again.
 */
#include "configuracion/pantallas/panel_sincronizacion.h"

#include "base/formatos.h"
#include "comun/estilo.h"
#include "comun/glifos.h"
#include "comun/pantallas/aviso.h"
#include "comun/pantallas/boton_papel.h"
#include "comun/pantallas/caja.h"
#include "comun/pantallas/flujo.h"
#include "comun/pantallas/recursos.h"
#include "configuracion/copia_agenda.h"
#include "configuracion/pantallas/dialogo_restaurar.h"
#include "configuracion/pantallas/piezas_configuracion.h"
#include "datos/almacen.h"
#include "datos/instalacion.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Makes a framed, labelled line edit and adds it to `capa`. `valor` is copied in once, so the
// field does not follow the store afterwards. The label doubles as the accessible name, because
// the box draws it apart from the edit.
QLineEdit* campo(const QString& etiqueta, const QString& nombre, const QString& valor, QVBoxLayout* capa,
                 QWidget* padre) {
    auto* caja = new Caja(etiqueta, piezas::color(), padre);
    auto* e = new QLineEdit(valor, caja);
    e->setObjectName(nombre);
    e->setAccessibleName(etiqueta);
    e->setFrame(false);
    e->setFont(fuentePx(estilo::textoNormal));
    caja->capa()->addWidget(e);
    capa->addWidget(caja);
    return e;
}

} // namespace

PanelSincronizacion::PanelSincronizacion(QWidget* padre) : QWidget(padre) {
    setObjectName(QStringLiteral("panelSincronizacion"));
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 4, 0, 4);
    capa->setSpacing(4);

    auto* filaEstado = new QHBoxLayout;
    filaEstado->setSpacing(8);
    m_icono = new QLabel(this);
    m_icono->setObjectName(QStringLiteral("iconoEstado"));
    m_icono->setFixedSize(28, 28);
    m_icono->setAlignment(Qt::AlignCenter);
    filaEstado->addWidget(m_icono, 0, Qt::AlignTop);
    auto* columna = new QVBoxLayout;
    columna->setSpacing(0);
    // `piezas::texto` gives labels without a parent. They become children of the panel when their
    // layout joins the panel's, so none may be shown before that: a visible label with no parent
    // would be a window of its own.
    m_estado = piezas::texto(QString());
    m_estado->setObjectName(QStringLiteral("estadoSync"));
    m_estado->setFont(fuentePx(estilo::textoNormal, QFont::DemiBold));
    m_ultimaVez = piezas::texto(QString(), true);
    m_ultimaVez->setObjectName(QStringLiteral("ultimaVez"));
    m_pendientes = piezas::texto(QString(), true);
    m_pendientes->setObjectName(QStringLiteral("pendientes"));
    m_reloj = piezas::texto(QString(), true);
    m_reloj->setObjectName(QStringLiteral("avisoReloj"));
    {
        // In the colour of the other warnings of the panel: the clock is something to fix.
        QPalette pal = m_reloj->palette();
        pal.setColor(QPalette::WindowText, QColor(estilo::naranja));
        m_reloj->setPalette(pal);
    }
    // Every pass changes these lines ("Sincronizando…", the last time, what is pending): the block
    // keeps one height through a pass, so the page under it does not jump. The state takes two
    // lines, the longest it wraps to, and the two lines below keep their room while hidden.
    m_estado->setText(QStringLiteral("Sin conexión\ncon el servidor"));
    // The height is measured with the sample text in its final font, so the font has to be set
    // before this line and the text cleared after it.
    m_estado->setMinimumHeight(m_estado->sizeHint().height());
    m_estado->clear();
    // `m_reloj` is left out on purpose of this loop's effect: it keeps no room while hidden, so
    // the page does grow when the clock warning appears.
    for (QLabel* l : {m_ultimaVez, m_pendientes}) {
        l->setText(QStringLiteral("Última vez"));
        l->setMinimumHeight(l->sizeHint().height());
        l->clear();
        QSizePolicy sp = l->sizePolicy();
        sp.setRetainSizeWhenHidden(true);
        l->setSizePolicy(sp);
    }
    columna->addWidget(m_estado);
    columna->addWidget(m_ultimaVez);
    columna->addWidget(m_pendientes);
    columna->addWidget(m_reloj);
    filaEstado->addLayout(columna, 1);
    capa->addLayout(filaEstado);

    // `piezas::boton` ties each action to the button and not to the panel, so the actions reach
    // the panel through this guarded pointer.
    const QPointer<PanelSincronizacion> yo(this);
    auto* filaBotones = new QWidget(this);
    auto* botones = new Flujo(filaBotones, 6);
    m_sincronizar = piezas::boton(QStringLiteral("Sincronizar ahora"), glifo::renovar,
                                  [] { Almacen::yo().sincronizar(); });
    m_sincronizar->setObjectName(QStringLiteral("sincronizarAhora"));
    auto* copiaBoton = piezas::boton(QStringLiteral("Hacer copia de seguridad"), piezas::guardar, [yo] {
        if (yo) yo->hacerCopia();
    });
    copiaBoton->setObjectName(QStringLiteral("hacerCopia"));
    // Kept as a member because `hacerCopia` disables it while a copy is being written.
    m_hacerCopia = copiaBoton;
    auto* restaurarBoton = piezas::boton(QStringLiteral("Restaurar una copia…"), piezas::restaurar, [yo] {
        if (yo) yo->restaurar();
    });
    restaurarBoton->setObjectName(QStringLiteral("restaurarCopia"));
    botones->addWidget(m_sincronizar);
    botones->addWidget(copiaBoton);
    botones->addWidget(restaurarBoton);
    capa->addWidget(filaBotones);

    m_copia = piezas::texto(QString());
    m_copia->setObjectName(QStringLiteral("mensajeCopia"));
    m_copia->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Hidden explicitly, so that showing the panel does not show an empty line; it appears with
    // the first copy or restore.
    m_copia->hide();
    capa->addWidget(m_copia);

    capa->addWidget(piezas::texto(
        QStringLiteral(
            "Se sincroniza solo cada minuto y después de cada cambio. Sin internet se puede seguir "
            "trabajando: los cambios se envían al volver la conexión. Los documentos de las "
            "carpetas NO se sincronizan (quedan en la carpeta de clientes)."),
        true));

    m_pliegue = new QToolButton(this);
    m_pliegue->setObjectName(QStringLiteral("pliegueServidor"));
    m_pliegue->setText(QStringLiteral("Servidor de sincronización"));
    m_pliegue->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_pliegue->setLayoutDirection(Qt::RightToLeft); // the arrow after the text
    m_pliegue->setAutoRaise(true);
    m_pliegue->setCursor(Qt::PointingHandCursor);
    m_pliegue->setFont(fuentePx(estilo::textoNormal, QFont::DemiBold));
    m_pliegue->setIconSize(QSize(20, 20));
    m_pliegue->setStyleSheet(QStringLiteral("QToolButton { color: %1; }").arg(piezas::color().name()));
    connect(m_pliegue, &QToolButton::clicked, this, [this] { fijarAbierto(!m_abierto); });
    // The button's own direction is right to left, which would turn `AlignLeft` into right.
    // `AlignAbsolute` keeps it at the left edge.
    capa->addWidget(m_pliegue, 0, Qt::AlignLeft | Qt::AlignAbsolute);

    m_seccionServidor = new QWidget(this);
    m_seccionServidor->setObjectName(QStringLiteral("seccionServidor"));
    auto* capaServidor = new QVBoxLayout(m_seccionServidor);
    capaServidor->setContentsMargins(0, 4, 0, 4);
    capaServidor->setSpacing(8);
    m_servidor = campo(QStringLiteral("Dirección del servidor"), QStringLiteral("servidor"),
                       Almacen::yo().servidor(), capaServidor, m_seccionServidor);
    m_clave = campo(QStringLiteral("Clave de la agenda"), QStringLiteral("clave"), Almacen::yo().clave(),
                    capaServidor, m_seccionServidor);
    m_clave->setEchoMode(QLineEdit::Password);
    // The property takes a decimal code point: 8226 is U+2022, the round bullet.
    m_clave->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));
    auto* botonesServidor = new QHBoxLayout;
    auto* fabrica = piezas::boton(QStringLiteral("Valores de fábrica"), 0, [yo] {
        if (yo) yo->valoresDeFabrica();
    });
    fabrica->setObjectName(QStringLiteral("valoresDeFabrica"));
    auto* guardar =
        new BotonPapel(QStringLiteral("Guardar servidor"), piezas::color(), BotonPapel::Tipo::relleno);
    guardar->setObjectName(QStringLiteral("guardarServidor"));
    connect(guardar, &QPushButton::clicked, this, [yo] {
        if (yo) yo->guardarServidor();
    });
    botonesServidor->addWidget(fabrica);
    botonesServidor->addStretch(1);
    botonesServidor->addWidget(guardar);
    capaServidor->addLayout(botonesServidor);
    m_seccionServidor->hide();
    capa->addWidget(m_seccionServidor);

    auto* version = piezas::texto(QStringLiteral("Versión 1.3.1 · VRN Informática"), true);
    version->setObjectName(QStringLiteral("version"));
    capa->addWidget(version);

    // `m_abierto` is false already, but this call also gives the fold button its first arrow. Both
    // calls come last because they use widgets made above, and `refrescar` may show labels that
    // need their parent by then.
    fijarAbierto(false);
    refrescar();
}

// Rewrites every state label from the store, keeping nothing from the previous call, so it can be
// called as often as needed.
void PanelSincronizacion::refrescar() {
    const Almacen& a = Almacen::yo();
    const bool sinConexion = a.sinConexion();
    m_icono->setPixmap(pixmapIcono(sinConexion ? glifo::nubeTachada : glifo::nubeHecha,
                                   QColor(sinConexion ? estilo::naranja : 0x2E7D32), 24));
    // Leaves the state readable on the label itself, since a pixmap cannot be asked which icon it
    // holds.
    m_icono->setProperty("sinConexion", sinConexion);
    m_estado->setText(a.sincronizando() ? QStringLiteral("Sincronizando…") : a.estadoSync());
    // There may be no last time yet; the line is then hidden but keeps its room. The time is made
    // local before it is split into date and hour: 23:30 UTC on the 4th is 01:30 on the 5th at
    // UTC+2, so the day can change too.
    if (const auto u = a.ultimaSync()) {
        const QDateTime t = u->toLocalTime();
        m_ultimaVez->setText(QStringLiteral("Última vez: ") + fFecha(t.date()) + QLatin1Char(' ') +
                             t.time().toString(QStringLiteral("HH:mm")));
        m_ultimaVez->show();
    } else {
        m_ultimaVez->hide();
    }
    const int n = a.pendientes();
    m_pendientes->setText(QStringLiteral("%1 cambios pendientes de enviar").arg(fCuenta(n)));
    // With 0 pending the text is still written but not shown.
    m_pendientes->setVisible(n > 0);
    const QString reloj = a.avisoReloj();
    m_reloj->setText(reloj);
    m_reloj->setVisible(!reloj.isEmpty());
    // No second pass can be asked for from here while one runs. The button comes back only when
    // `refrescar` is called after the pass ends.
    m_sincronizar->setEnabled(!a.sincronizando());
}

// Sets the flag, the section and the arrow together, so they cannot disagree; the fold button goes
// through here too.
void PanelSincronizacion::fijarAbierto(bool abierto) {
    m_abierto = abierto;
    m_seccionServidor->setVisible(abierto);
    m_pliegue->setIcon(icono(abierto ? piezas::arriba : piezas::abajo, piezas::color(), 20));
}

void PanelSincronizacion::hacerCopia() {
    // Written on a thread of its own: at a million records the copy takes seconds, and the
    // window keeps answering meanwhile. A second press waits for the first copy.
    m_hacerCopia->setEnabled(false);
    m_copia->setText(QStringLiteral("Haciendo la copia…"));
    m_copia->show();
    // The first callback gets the final line, the second the percentage written so far. Progress
    // goes only to the label, so until the end `mensajeCopia()` still returns the previous result,
    // or nothing if there was none.
    copiaEnSegundoPlano(
        this,
        [this](const QString& linea) {
            // The only place that enables the button again, so it must run however the copy ends.
            m_hacerCopia->setEnabled(true);
            m_mensajeCopia = linea;
            m_copia->setText(linea);
            m_copia->show();
            // Scrolled again, because the result may wrap to more lines than the progress text
            // did.
            verLineaCopia();
            emit copiaTerminada(linea);
        },
        [this](int pct) { m_copia->setText(QStringLiteral("Haciendo la copia… %1 %").arg(pct)); });
    verLineaCopia();
}

void PanelSincronizacion::verLineaCopia() {
    const QPointer<PanelSincronizacion> yo(this);
    // The line says where the copy went: once the page has made room for it, it is brought into
    // view (it came below the visible part of the page).
    QTimer::singleShot(0, this, [yo] {
        if (!yo) return;
        // Climbs to the nearest scroll area around the panel. If there is none, nothing is
        // scrolled.
        for (QWidget* w = yo->parentWidget(); w; w = w->parentWidget())
            if (auto* s = qobject_cast<QScrollArea*>(w)) {
                // The page takes its new height first; otherwise the scroll area would work with
                // the old size and could stop short of the line. The 8 is the vertical margin in
                // pixels.
                if (s->widget()) s->widget()->adjustSize();
                s->ensureWidgetVisible(yo->m_copia, 0, 8);
                return;
            }
    });
}

// Goes from choosing to summarising, asking and replacing, and any step can end it. Nothing in the
// store is changed before the user has said yes.
void PanelSincronizacion::restaurar() {
    const QPointer<PanelSincronizacion> yo(this);
    QString inicio;
    // The first folder that exists wins, as `inicio` is no longer empty for the rest. If none
    // exists it stays empty and Qt picks the starting folder.
    for (const QString& c : carpetasCopia())
        if (inicio.isEmpty() && QFileInfo(c).isDir()) inicio = c;
    const QString ruta =
        QFileDialog::getOpenFileName(this, QStringLiteral("Restaurar una copia"), inicio,
                                     QStringLiteral("Copias de la agenda (*.json);;Todos los ficheros (*)"));
    if (!yo || ruta.isEmpty()) return;
    const QString nombre = QFileInfo(ruta).fileName();
    // Summarised before asking, so a file that cannot be read as a copy is refused with its reason
    // and the question never appears.
    const ResumenCopia resumen = resumirCopia(ruta);
    if (!resumen.ok()) {
        aviso(this, QStringLiteral("No se puede restaurar %1: %2").arg(nombre, resumen.error));
        return;
    }
    // `!yo` is evaluated after the question has closed, so it also catches a panel destroyed while
    // the card was open. A non-empty server address is what makes the card mention the next
    // synchronisation.
    if (!DialogoRestaurar::preguntar(this, ruta, resumen, !Almacen::yo().servidor().isEmpty()) || !yo) return;
    // The override cursor belongs to the whole application and works as a stack. It is restored
    // right after the call, before any return, or the wait cursor would stay on.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const Restauracion r = restaurarEnElPrograma(ruta);
    QGuiApplication::restoreOverrideCursor();
    if (!yo) return;
    if (!r.ok()) {
        aviso(this, QStringLiteral("No se ha podido restaurar la copia: ") + r.error);
        return;
    }
    aviso(this, QStringLiteral("Copia restaurada: %1 registros").arg(fCuenta(resumen.registros)));
    QString lineaRes = QStringLiteral("Copia restaurada: ") + QDir::toNativeSeparators(ruta);
    // The path of the agenda that was set aside is added only when there is one.
    if (!r.apartado.isEmpty())
        lineaRes += QStringLiteral("\nLa agenda anterior se ha guardado como:\n") + r.apartado;
    m_mensajeCopia = lineaRes;
    m_copia->setText(lineaRes);
    m_copia->show();
    // The store now holds the copy's data, so the pending count and the last time may have
    // changed.
    refrescar();
}

// Fills the two fields, replacing whatever was typed there; the store keeps its server until
// `guardarServidor` runs.
void PanelSincronizacion::valoresDeFabrica() {
    m_servidor->setText(Instalacion::servidorDeFabrica());
    m_clave->setText(Instalacion::claveDeFabrica());
}

// Passes both texts exactly as typed, without trimming or checking them here. An empty address is
// allowed through, and `restaurar` reads it as having no server.
void PanelSincronizacion::guardarServidor() {
    Almacen::yo().cambiarServidor(m_servidor->text(), m_clave->text());
}
