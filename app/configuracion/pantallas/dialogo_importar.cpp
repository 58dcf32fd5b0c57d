/*
 * Shows a card that reads a spreadsheet, proposes what each column means and, once accepted,
 * applies the resulting plan to the store. A first thread reads the file and works out a plan;
 * `alLeer` then builds the column lists, and each change in them starts another thread with a new
 * plan. The threads get a copy of the agenda and leave their results in a shared object that the
 * window's thread reads after they finish, so no lock is needed. Accepting checks that the plan
 * still matches the store, applies it and keeps what is needed to undo it, which the static entry
 * point hands to the undo notice.
 */
#include "configuracion/pantallas/dialogo_importar.h"

#include "comun/estilo.h"
#include "comun/pantallas/aviso.h"
#include "comun/pantallas/aviso_deshacer.h"
#include "comun/pantallas/boton_papel.h"
#include "comun/pantallas/recursos.h"
#include "configuracion/pantallas/piezas_configuracion.h"
#include "datos/deshacer.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QThread>
#include <QVBoxLayout>
#include <atomic>

namespace {

// The card's lines keep at least 460 px.
QLabel* linea(const QString& texto, QWidget* padre, int px, QFont::Weight peso, quint32 color,
              const QString& nombre) {
    return piezas::lineaDialogo(texto, padre, px, peso, color, nombre, 460);
}

constexpr int kFilasOmitidasVistas = 8;

} // namespace

// What the reading thread hands over. It outlives the dialog when the dialog closes first.
class LecturaImportacion : public QObject {
    Q_OBJECT
public:
    // Empty when the file could not be read, and `error` then says why. The thread writes these
    // three fields, and the dialog reads them after its `finished` signal.
    std::optional<LibroHojas> libro;
    PlanImportacion plan;
    QString error;
signals:
    // From 0 to 1000, the range of the bar. It is emitted from the reading thread and reaches the
    // dialog queued on its own.
    void avance(int porMil);
};

DialogoImportar::DialogoImportar(QWidget* contexto, const QString& ruta)
    : DialogoPapel(contexto), m_ruta(ruta), m_lectura(std::make_shared<LecturaImportacion>()) {
    setObjectName(QStringLiteral("dialogoImportar"));
    setWindowTitle(QStringLiteral("Importar clientes y seguros"));
    auto* capa = new QVBoxLayout(tarjeta());
    capa->setContentsMargins(24, 22, 16, 14);
    capa->setSpacing(10);
    capa->addWidget(linea(QStringLiteral("Importar clientes y seguros"), tarjeta(), 17, QFont::DemiBold,
                          estilo::tinta, QStringLiteral("titulo")));
    capa->addWidget(linea(QFileInfo(ruta).fileName(), tarjeta(), estilo::textoPequeno, QFont::Normal,
                          estilo::gris, QStringLiteral("fichero")));
    m_estado = linea(QStringLiteral("Leyendo el fichero…"), tarjeta(), estilo::textoNormal, QFont::DemiBold,
                     estilo::tinta, QStringLiteral("resumen"));
    m_estado->setAccessibleName(QStringLiteral("Lo que hará la importación"));
    capa->addWidget(m_estado);
    m_barra = new QProgressBar(tarjeta());
    m_barra->setObjectName(QStringLiteral("progreso"));
    m_barra->setAccessibleName(QStringLiteral("Progreso de la lectura"));
    m_barra->setRange(0, 1000);
    m_barra->setTextVisible(false);
    capa->addWidget(m_barra);
    m_omitidas = linea(QString(), tarjeta(), estilo::textoPequeno, QFont::Normal, estilo::gris,
                       QStringLiteral("omitidas"));
    m_omitidas->hide();
    capa->addWidget(m_omitidas);

    auto* desplazable = new QScrollArea(tarjeta());
    desplazable->setObjectName(QStringLiteral("columnas"));
    desplazable->setWidgetResizable(true);
    desplazable->setFrameShape(QFrame::NoFrame);
    desplazable->setMinimumHeight(220);
    m_columnas = new QWidget;
    m_capaColumnas = new QVBoxLayout(m_columnas);
    m_capaColumnas->setContentsMargins(0, 0, 8, 0);
    desplazable->setWidget(m_columnas);
    // Hidden until there are columns to show; `alLeer` brings it out.
    desplazable->hide();
    capa->addWidget(desplazable, 1);

    capa->addSpacing(8);
    const PieDialogo pie =
        pieDialogo(*this, capa, piezas::color(), QStringLiteral("Importar"), QStringLiteral("importar"));
    BotonPapel* cancelar = pie.cancelar;
    m_importar = pie.si;
    cancelar->setAccessibleName(QStringLiteral("Cancelar la importación"));
    m_importar->setAccessibleName(QStringLiteral("Importar los clientes y seguros"));
    // Stays off until a plan that would change something is shown.
    m_importar->setEnabled(false);
    connect(m_importar, &QPushButton::clicked, this, &DialogoImportar::aceptarImportacion);
    cancelar->setFocus();

    // The agenda as it is now, for the thread to compare the file with; the store itself is only
    // read and changed here, on the UI thread.
    connect(m_lectura.get(), &LecturaImportacion::avance, this,
            [this](int porMil) { m_barra->setValue(porMil); });
    auto* hilo = QThread::create([l = m_lectura, ruta, agenda = AgendaExistente::deAlmacen()] {
        // Reading is most of the work; working out the changes the rest.
        l->libro = leerParaImportar(ruta, &l->error, [&l](qint64 hecho, qint64 total) {
            // Reading fills the first 800 of the bar's 1000: 300 of 1000 bytes give 240. The check
            // on `total` avoids a division by zero.
            if (total > 0) emit l->avance(int(800 * hecho / total));
        });
        if (l->libro)
            l->plan = planificar(*l->libro, agenda, {}, [&l](int hechas, int total) {
                // The last 200 belong to the plan: 50 of 100 steps give 800 + 100 = 900.
                if (total > 0) emit l->avance(800 + 200 * hechas / total);
            });
    });
    connect(hilo, &QThread::finished, hilo, &QObject::deleteLater);
    // The dialog lives on the window's thread, so `alLeer` runs there and may touch widgets. If
    // the dialog closes first, Qt drops this connection and the thread ends by itself, with its
    // own share of the result.
    connect(hilo, &QThread::finished, this, &DialogoImportar::alLeer);
    hilo->start();
}

DialogoImportar::~DialogoImportar() = default;

void DialogoImportar::alLeer() {
    m_barra->hide();
    // Made constant and shared, so the later planning threads can read the same sheets without
    // copying them, even after the dialog closes.
    if (m_lectura->libro) m_libro = std::make_shared<const LibroHojas>(std::move(*m_lectura->libro));
    m_error = m_lectura->error;
    m_plan = std::move(m_lectura->plan);
    // On failure the card stays open with the reason, the import button remains off and
    // `calculado` is not sent.
    if (!m_libro) {
        m_estado->setText(QStringLiteral("No se puede importar este fichero: ") + m_error);
        emit leido();
        return;
    }
    // A column list per sheet, each with the destination it was given.
    for (qsizetype h = 0; h < m_plan.columnas.size(); ++h) {
        const Hoja& hoja = m_libro->hojas[h];
        m_combos.append(QList<QComboBox*>());
        // With a single sheet its name would add nothing, so the heading is left out.
        if (m_libro->hojas.size() > 1)
            m_capaColumnas->addWidget(linea(QStringLiteral("Hoja «%1»").arg(hoja.nombre), m_columnas,
                                            estilo::textoNormal, QFont::DemiBold, estilo::tinta,
                                            QStringLiteral("hoja%1").arg(h)));
        auto* forma = new QFormLayout;
        forma->setLabelAlignment(Qt::AlignLeft);
        const QList<Columna>& cols = m_plan.columnas[h];
        for (qsizetype k = 0; k < cols.size(); ++k) {
            auto* combo = new QComboBox(m_columnas);
            combo->setObjectName(QStringLiteral("columna-%1-%2").arg(h).arg(k));
            combo->setAccessibleName(QStringLiteral("Columna «%1»").arg(cols[k].titulo));
            for (const DestinoColumna& d : destinosColumna())
                combo->addItem(d.etiqueta, d.clave);
            // Chosen before connecting, so filling the lists does not start a new plan for each
            // column. A destination that is not among the choices leaves the list with nothing
            // selected.
            combo->setCurrentIndex(combo->findData(cols[k].destino));
            combo->setFocusPolicy(Qt::StrongFocus);
            connect(combo, &QComboBox::currentIndexChanged, this, &DialogoImportar::replanificar);
            QString titulo = cols[k].titulo.simplified();
            if (titulo.isEmpty()) titulo = QStringLiteral("(sin título)");
            auto* etiqueta = new QLabel(
                cols[k].reconocida ? titulo : titulo + QStringLiteral("  (no reconocida)"), m_columnas);
            etiqueta->setTextFormat(Qt::PlainText);
            etiqueta->setBuddy(combo);
            forma->addRow(etiqueta, combo);
            m_combos.last().append(combo);
        }
        m_capaColumnas->addLayout(forma);
    }
    m_capaColumnas->addStretch(1);
    // The scroll area puts its content inside a viewport, so the area itself is two parents up.
    m_columnas->parentWidget()->parentWidget()->show();
    mostrarPlan();
    emit leido();
    emit calculado();
}

// The lists on screen hold the user's full choice, and all of them are read each time. A change
// made while an earlier plan is still in progress is therefore kept, although `m_plan` is still
// the old one.
void DialogoImportar::replanificar() {
    if (!m_libro) return;
    QList<QList<Columna>> columnas = m_plan.columnas;
    for (qsizetype h = 0; h < m_combos.size() && h < columnas.size(); ++h)
        for (qsizetype k = 0; k < m_combos[h].size() && k < columnas[h].size(); ++k)
            columnas[h][k].destino = m_combos[h][k]->currentData().toString();
    // Worked out again on a thread of its own: a large file takes a moment.
    const int pedido = ++m_pedido;
    // Off until `mostrarPlan` runs, so a plan that no longer matches the lists cannot be accepted.
    m_importar->setEnabled(false);
    m_estado->setText(QStringLiteral("Calculando…"));
    auto l = std::make_shared<LecturaImportacion>();
    auto* hilo = QThread::create([l, libro = m_libro, agenda = AgendaExistente::deAlmacen(), columnas] {
        l->plan = planificar(*libro, agenda, columnas);
    });
    connect(hilo, &QThread::finished, hilo, &QObject::deleteLater);
    connect(hilo, &QThread::finished, this, [this, l, pedido] {
        // Only the latest request counts. After two quick changes the requests are 1 and 2; when 1
        // finishes `m_pedido` is 2, so its plan is dropped whichever ends first.
        if (pedido != m_pedido) return;
        m_plan = std::move(l->plan);
        mostrarPlan();
        emit calculado();
    });
    hilo->start();
}

void DialogoImportar::mostrarPlan() {
    m_estado->setText(m_plan.resumen() + QLatin1Char('.'));
    QStringList lineas;
    for (qsizetype i = 0; i < m_plan.omitidas.size() && i < kFilasOmitidasVistas; ++i) {
        const FilaOmitida& f = m_plan.omitidas[i];
        // Either form leaves one place free for the reason, filled by the last `arg`: `%3` when
        // the sheet is named, `%2` when it is not.
        lineas << (m_libro && m_libro->hojas.size() > 1
                       ? QStringLiteral("%1, fila %2: %3").arg(f.hoja).arg(f.fila)
                       : QStringLiteral("Fila %1: %2").arg(f.fila))
                      .arg(f.motivo);
    }
    // With 11 skipped rows, 8 are listed and the last line says "… y 3 más".
    if (m_plan.omitidas.size() > kFilasOmitidasVistas)
        lineas << QStringLiteral("… y %1 más").arg(m_plan.omitidas.size() - kFilasOmitidasVistas);
    // What the settings will gain, so that a misspelt company does not come in unseen.
    if (!m_plan.companiasNuevas.isEmpty())
        lineas.prepend(QStringLiteral("Compañías nuevas en la configuración: ") +
                       m_plan.companiasNuevas.join(QStringLiteral(", ")));
    // Put in front after the companies, so the new branches come first, then the new companies,
    // then the skipped rows.
    if (!m_plan.ramosNuevos.isEmpty())
        lineas.prepend(QStringLiteral("Ramos nuevos en la configuración: ") +
                       m_plan.ramosNuevos.join(QStringLiteral(", ")));
    m_omitidas->setText(lineas.join(QLatin1Char('\n')));
    m_omitidas->setVisible(!lineas.isEmpty());
    m_importar->setEnabled(!m_plan.vacio());
}

void DialogoImportar::aceptarImportacion() {
    if (!m_libro || m_plan.vacio()) return;
    // The agenda changed while the card stood open (another computer's changes came in): the
    // import is worked out again against what it holds now.
    if (m_plan.generacion != Almacen::yo().generacion())
        m_plan = planificar(*m_libro, AgendaExistente::deAlmacen(), m_plan.columnas);
    // The new plan may have nothing left to do, for instance when the same clients have come in by
    // another way. The card then stays open with the new summary and the button off.
    if (m_plan.vacio()) {
        mostrarPlan();
        return;
    }
    m_deshacer = std::make_unique<Deshacer>();
    // The undo object is filled while the plan is applied, and it must exist before `accept`
    // closes the card, as `importar` takes it right after.
    aplicar(m_plan, m_deshacer.get());
    accept();
}

// Gives the undo away once: a second call, or one without an import, returns an empty one.
Deshacer DialogoImportar::tomarDeshacer() {
    if (!m_deshacer) return {};
    Deshacer d = std::move(*m_deshacer);
    m_deshacer.reset();
    return d;
}

void DialogoImportar::importar(QWidget* contexto, const QString& ruta) {
    // Guarded because `exec` runs an event loop, during which the window could be destroyed. The
    // notice goes to the window and not to the card, which is closing.
    QPointer<QWidget> ventana(contexto ? contexto->window() : nullptr);
    DialogoImportar d(contexto, ruta);
    if (d.exec() != QDialog::Accepted) return;
    const QString texto = d.plan().hecho();
    avisoDeshacer(ventana, texto, d.tomarDeshacer());
}

#include "dialogo_importar.moc"
