#include "comun/pantallas/elegir_fecha_hora.h"

#include "base/formatos.h"
#include "comun/estilo.h"
#include "comun/pantallas/boton_papel.h"
#include "comun/pantallas/caja.h"
#include "comun/pantallas/dialogo_papel.h"
#include "comun/pantallas/recursos.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel* titulo(const QString& texto, const QColor& color, QWidget* padre) {
    auto* l = new QLabel(texto, padre);
    l->setFont(fuentePx(16, QFont::Bold));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    return l;
}

// "Cancelar" and "Aceptar" under the picker; gives the accept button, which runs `aceptar`
// (by default, closing the dialog as accepted).
BotonPapel* botones(DialogoPapel& d, QVBoxLayout* capa, const QColor& color,
                    std::function<void()> alAceptar = {}) {
    BotonPapel* botonAceptar =
        pieDialogo(d, capa, color, QStringLiteral("Aceptar"), QStringLiteral("aceptar")).si;
    if (alAceptar)
        QObject::connect(botonAceptar, &QPushButton::clicked, &d, alAceptar);
    else
        QObject::connect(botonAceptar, &QPushButton::clicked, &d, &QDialog::accept);
    return botonAceptar;
}

// What keeps a typed date from being taken, or nothing when it can be.
QString faltaEnFecha(const QString& texto, const QDate& desde, const QDate& hasta) {
    const QString t = texto.trimmed();
    if (t.isEmpty()) return QStringLiteral("Escriba la fecha o elíjala en el calendario.");
    const QDate f = leerFechaEscrita(t);
    if (!f.isValid())
        return QStringLiteral("«%1» no es una fecha: escriba día, mes y año, como 1/3/2027.").arg(t);
    if (f < desde || f > hasta)
        return QStringLiteral("La fecha ha de estar entre el %1 y el %2.").arg(fFecha(desde), fFecha(hasta));
    return {};
}

// Figures typed while the calendar has the keyboard start a new text in the date's box.
class CifrasAlTexto : public QObject {
public:
    CifrasAlTexto(QLineEdit* texto, QObject* padre) : QObject(padre), m_texto(texto) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            const QString t = static_cast<QKeyEvent*>(e)->text();
            if (t.size() == 1 && t.at(0).isDigit()) {
                m_texto->setFocus(Qt::OtherFocusReason);
                m_texto->clear();
                QCoreApplication::sendEvent(m_texto, e);
                return true;
            }
        }
        return QObject::eventFilter(o, e);
    }

private:
    QLineEdit* m_texto;
};

} // namespace

namespace {

// Hands `texto` to `w` as typed keys, so that it reacts as to the user's typing.
void teclear(QWidget* w, const QString& texto) {
    for (const QChar c : texto) {
        QKeyEvent pulsada(QEvent::KeyPress, Qt::Key_0 + c.digitValue(), Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &pulsada);
    }
}

} // namespace

std::optional<QDate> elegirFecha(QWidget* contexto, const QDate& inicial, const QColor& color,
                                 const QDate& desde, const QDate& hasta, const QString& tecleado) {
    QPointer<DialogoPapel> d = new DialogoPapel(contexto);
    d->setObjectName(QStringLiteral("selectorFecha"));
    d->setWindowTitle(QStringLiteral("Elegir fecha"));
    auto* capa = new QVBoxLayout(d->tarjeta());
    capa->setContentsMargins(18, 16, 14, 12);
    capa->setSpacing(10);
    capa->addWidget(titulo(QStringLiteral("Elegir fecha"), color, d->tarjeta()));
    const QDate inicio = inicial.isValid() ? std::clamp(inicial, desde, hasta) : desde;

    // The date as text, to be typed; the line under it says the day it reads, which is the day
    // "Aceptar" gives.
    auto* caja = new Caja(QStringLiteral("Fecha (día/mes/año)"), color, d->tarjeta());
    auto* escrita = new QLineEdit(fFecha(inicio), caja);
    escrita->setObjectName(QStringLiteral("fechaEscrita"));
    escrita->setAccessibleName(QStringLiteral("Fecha (día/mes/año)"));
    escrita->setPlaceholderText(QStringLiteral("p. ej. 1/3/2027"));
    escrita->setFrame(false);
    escrita->setMinimumHeight(26);
    escrita->setFont(fuentePx(estilo::textoNormal + 2));
    QPalette palEscrita = escrita->palette();
    palEscrita.setColor(QPalette::Base, QColor(estilo::papel));
    palEscrita.setColor(QPalette::Text, QColor(estilo::tinta));
    escrita->setPalette(palEscrita);
    caja->capa()->addWidget(escrita);
    capa->addWidget(caja);
    auto* lectura = new QLabel(d->tarjeta());
    lectura->setObjectName(QStringLiteral("lecturaFecha"));
    lectura->setTextFormat(Qt::PlainText);
    lectura->setWordWrap(true);
    lectura->setFont(fuentePx(estilo::textoPequeno + 1));
    capa->addWidget(lectura);

    auto* cal = new QCalendarWidget(d->tarjeta());
    cal->setAccessibleName(QStringLiteral("Calendario"));
    // The grid of days inside takes the keyboard itself.
    if (auto* vista = cal->findChild<QWidget*>(QStringLiteral("qt_calendar_calendarview")))
        vista->setAccessibleName(QStringLiteral("Calendario"));
    cal->setObjectName(QStringLiteral("calendario"));
    cal->setLocale(QLocale(QLocale::Spanish, QLocale::Spain));
    cal->setFirstDayOfWeek(Qt::Monday);
    cal->setDateRange(desde, hasta);
    cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    cal->setGridVisible(false);
    // Its own typing box reads figures by sections of the locale's short format and gives
    // days nobody typed; figures typed on the calendar go to the text above instead.
    cal->setDateEditEnabled(false);
    cal->setSelectedDate(inicio);
    QPalette pal = cal->palette();
    pal.setColor(QPalette::Highlight, color);
    pal.setColor(QPalette::Base, QColor(estilo::papel));
    pal.setColor(QPalette::AlternateBase, QColor(estilo::papel));
    cal->setPalette(pal);
    cal->setMinimumSize(320, 250);
    capa->addWidget(cal);
    if (auto* vista = cal->findChild<QAbstractItemView*>())
        vista->installEventFilter(new CifrasAlTexto(escrita, vista));

    const auto decir = [lectura](const QString& texto, quint32 color) {
        QPalette p = lectura->palette();
        p.setColor(QPalette::WindowText, QColor(color));
        lectura->setPalette(p);
        lectura->setText(texto);
    };
    const auto leer = [=](const QDate& f) { decir(mayus(fDiaLargo(f)), estilo::tinta); };
    leer(inicio);
    // While typing: the calendar follows every text that reads as a day it can show.
    QObject::connect(escrita, &QLineEdit::textEdited, d, [=](const QString& t) {
        const QString falta = faltaEnFecha(t, desde, hasta);
        if (falta.isEmpty()) {
            const QDate f = leerFechaEscrita(t);
            const QSignalBlocker b(cal);
            cal->setSelectedDate(f);
            leer(f);
        } else if (leerFechaEscrita(t).isValid()) {
            decir(falta, estilo::gris); // a day, but out of range
        } else {
            // Half typed, most likely: a hint, not yet a complaint.
            decir(QStringLiteral("Día, mes y año; por ejemplo 1/3/2027"), estilo::gris);
        }
    });
    // A day picked on the calendar is written into the text.
    QObject::connect(cal, &QCalendarWidget::selectionChanged, d, [=] {
        escrita->setText(fFecha(cal->selectedDate()));
        leer(cal->selectedDate());
    });

    std::optional<QDate> res;
    // Only a text that reads as a day in the range is taken; anything else says why and stays.
    const auto aceptar = [=, &res] {
        const QString falta = faltaEnFecha(escrita->text(), desde, hasta);
        if (!falta.isEmpty()) {
            decir(falta, estilo::rojo);
            escrita->setFocus(Qt::OtherFocusReason);
            escrita->selectAll();
            return;
        }
        res = leerFechaEscrita(escrita->text());
        d->accept();
    };
    BotonPapel* botonAceptar = botones(*d, capa, color, aceptar);
    // Enter in the text takes it; on the calendar, Enter or a double click takes the day.
    botonAceptar->setDefault(true);
    QObject::connect(cal, &QCalendarWidget::activated, d, aceptar);
    escrita->setFocus();
    escrita->selectAll();
    // Once shown: showing gives the box the keyboard anew, which would select the figure away.
    if (!tecleado.isEmpty())
        QTimer::singleShot(0, d, [escrita, tecleado] {
            escrita->clear();
            teclear(escrita, tecleado);
        });
    const bool ok = d->exec() == QDialog::Accepted && d;
    delete d.data();
    if (!ok) return std::nullopt;
    return res;
}

std::optional<QTime> elegirHora(QWidget* contexto, const QTime& inicial, const QColor& color,
                                const QString& tecleado) {
    QPointer<DialogoPapel> d = new DialogoPapel(contexto);
    d->setObjectName(QStringLiteral("selectorHora"));
    d->setWindowTitle(QStringLiteral("Elegir hora"));
    auto* capa = new QVBoxLayout(d->tarjeta());
    capa->setContentsMargins(18, 16, 14, 12);
    capa->setSpacing(8);
    capa->addWidget(titulo(QStringLiteral("Elegir hora"), color, d->tarjeta()));
    // The time in large figures, which can be typed as well: hours, then minutes.
    auto* hora = new QTimeEdit(d->tarjeta());
    hora->setObjectName(QStringLiteral("hora"));
    hora->setAccessibleName(QStringLiteral("Hora"));
    // What takes the keyboard is the line inside the spin box.
    if (auto* linea = hora->findChild<QLineEdit*>()) linea->setAccessibleName(QStringLiteral("Hora"));
    hora->setDisplayFormat(QStringLiteral("HH:mm"));
    hora->setTime(inicial.isValid() ? inicial : QTime(9, 0));
    hora->setFont(fuentePx(34));
    hora->setAlignment(Qt::AlignCenter);
    hora->setWrapping(true);
    hora->setButtonSymbols(QAbstractSpinBox::NoButtons);
    hora->setFrame(false);
    hora->setMinimumWidth(160);
    QPalette palHora = hora->palette();
    palHora.setColor(QPalette::Base, QColor(estilo::papel));
    palHora.setColor(QPalette::Text, color);
    palHora.setColor(QPalette::Highlight, color);
    hora->setPalette(palHora);
    capa->addWidget(hora, 0, Qt::AlignHCenter);

    // The 24 hours and the minutes in steps of five, to click.
    const QString estiloBoton =
        QStringLiteral("QToolButton { border: none; border-radius: 6px; color: %1; background: transparent;"
                       " font-size: 14px; padding: 0; }"
                       "QToolButton:hover { background: %2; }"
                       "QToolButton:checked { background: %3; color: white; font-weight: bold; }")
            .arg(QColor(estilo::tinta).name(),
                 QStringLiteral("rgba(%1,%2,%3,40)").arg(color.red()).arg(color.green()).arg(color.blue()),
                 color.name());
    const auto rejilla = [&](const QString& rotulo, const QString& prefijo, int cuantos, int paso) {
        auto* etiqueta = new QLabel(rotulo, d->tarjeta());
        etiqueta->setFont(fuentePx(estilo::textoEtiqueta, QFont::DemiBold));
        QPalette pal = etiqueta->palette();
        pal.setColor(QPalette::WindowText, QColor(estilo::gris));
        etiqueta->setPalette(pal);
        capa->addWidget(etiqueta);
        auto* malla = new QGridLayout;
        malla->setSpacing(4);
        QList<QToolButton*> botones;
        for (int k = 0; k < cuantos; ++k) {
            const int valor = k * paso;
            auto* b = new QToolButton(d->tarjeta());
            b->setObjectName(prefijo + QStringLiteral("%1").arg(valor, 2, 10, QLatin1Char('0')));
            b->setText(QStringLiteral("%1").arg(valor, 2, 10, QLatin1Char('0')));
            b->setCheckable(true);
            b->setFixedSize(42, 30);
            b->setCursor(Qt::PointingHandCursor);
            b->setFocusPolicy(Qt::NoFocus); // the keyboard types into the time itself
            b->setStyleSheet(estiloBoton);
            malla->addWidget(b, k / 6, k % 6);
            botones << b;
        }
        capa->addLayout(malla);
        return botones;
    };
    const QList<QToolButton*> horas = rejilla(QStringLiteral("Hora"), QStringLiteral("hora-"), 24, 1);
    const QList<QToolButton*> minutos = rejilla(QStringLiteral("Minutos"), QStringLiteral("minuto-"), 12, 5);
    // The buttons show the time in the box, whichever way it was set.
    const auto marcar = [horas, minutos](const QTime& t) {
        for (int k = 0; k < horas.size(); ++k)
            horas[k]->setChecked(k == t.hour());
        for (int k = 0; k < minutos.size(); ++k)
            minutos[k]->setChecked(k * 5 == t.minute());
    };
    marcar(hora->time());
    QObject::connect(hora, &QTimeEdit::timeChanged, d, marcar);
    for (int k = 0; k < horas.size(); ++k)
        QObject::connect(horas[k], &QToolButton::clicked, d, [hora, k, marcar] {
            hora->setTime(QTime(k, hora->time().minute()));
            marcar(hora->time());
        });
    for (int k = 0; k < minutos.size(); ++k)
        QObject::connect(minutos[k], &QToolButton::clicked, d, [hora, k, marcar] {
            hora->setTime(QTime(hora->time().hour(), k * 5));
            marcar(hora->time());
        });

    capa->addSpacing(4);
    BotonPapel* aceptar = botones(*d, capa, color);
    // Enter in the time box takes the time.
    aceptar->setDefault(true);
    hora->setFocus();
    hora->setCurrentSection(QDateTimeEdit::HourSection);
    if (!tecleado.isEmpty())
        // The hour is being typed: it goes on from the figures typed so far (the section is
        // selected whole, so the first figure replaces it). Once shown, as for the date.
        QTimer::singleShot(0, d, [hora, tecleado] {
            hora->setSelectedSection(QDateTimeEdit::HourSection);
            teclear(hora, tecleado);
        });
    const bool ok = d->exec() == QDialog::Accepted && d;
    std::optional<QTime> res;
    if (ok) res = QTime(hora->time().hour(), hora->time().minute());
    delete d.data();
    return res;
}
