#include "comun/pantallas/elegir_fecha_hora.h"

#include "comun/estilo.h"
#include "comun/pantallas/boton_papel.h"
#include "comun/pantallas/dialogo_papel.h"
#include "comun/pantallas/recursos.h"

#include <QCalendarWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimeEdit>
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

// "Cancelar" and "Aceptar" under the picker; gives the accept button.
BotonPapel* botones(DialogoPapel& d, QVBoxLayout* capa, const QColor& color) {
    auto* fila = new QHBoxLayout;
    fila->addStretch(1);
    auto* cancelar =
        new BotonPapel(QStringLiteral("Cancelar"), color, BotonPapel::Tipo::texto, 0, d.tarjeta());
    auto* aceptar =
        new BotonPapel(QStringLiteral("Aceptar"), color, BotonPapel::Tipo::relleno, 0, d.tarjeta());
    cancelar->setObjectName(QStringLiteral("cancelar"));
    aceptar->setObjectName(QStringLiteral("aceptar"));
    fila->addWidget(cancelar);
    fila->addWidget(aceptar);
    capa->addLayout(fila);
    QObject::connect(cancelar, &QPushButton::clicked, &d, &QDialog::reject);
    QObject::connect(aceptar, &QPushButton::clicked, &d, &QDialog::accept);
    return aceptar;
}

} // namespace

std::optional<QDate> elegirFecha(QWidget* contexto, const QDate& inicial, const QColor& color,
                                 const QDate& desde, const QDate& hasta) {
    QPointer<DialogoPapel> d = new DialogoPapel(contexto);
    d->setObjectName(QStringLiteral("selectorFecha"));
    auto* capa = new QVBoxLayout(d->tarjeta());
    capa->setContentsMargins(18, 16, 14, 12);
    capa->setSpacing(10);
    capa->addWidget(titulo(QStringLiteral("Elegir fecha"), color, d->tarjeta()));
    auto* cal = new QCalendarWidget(d->tarjeta());
    cal->setObjectName(QStringLiteral("calendario"));
    cal->setLocale(QLocale(QLocale::Spanish, QLocale::Spain));
    cal->setFirstDayOfWeek(Qt::Monday);
    cal->setDateRange(desde, hasta);
    cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    cal->setGridVisible(false);
    cal->setSelectedDate(inicial.isValid() ? std::clamp(inicial, desde, hasta) : desde);
    QPalette pal = cal->palette();
    pal.setColor(QPalette::Highlight, color);
    pal.setColor(QPalette::Base, QColor(estilo::papel));
    pal.setColor(QPalette::AlternateBase, QColor(estilo::papel));
    cal->setPalette(pal);
    cal->setMinimumSize(320, 250);
    capa->addWidget(cal);
    botones(*d, capa, color);
    // A double click or Enter on a day takes it.
    QObject::connect(cal, &QCalendarWidget::activated, d, &QDialog::accept);
    cal->setFocus();
    const bool ok = d->exec() == QDialog::Accepted && d;
    std::optional<QDate> res;
    if (ok) res = cal->selectedDate();
    delete d.data();
    return res;
}

std::optional<QTime> elegirHora(QWidget* contexto, const QTime& inicial, const QColor& color) {
    QPointer<DialogoPapel> d = new DialogoPapel(contexto);
    d->setObjectName(QStringLiteral("selectorHora"));
    auto* capa = new QVBoxLayout(d->tarjeta());
    capa->setContentsMargins(18, 16, 14, 12);
    capa->setSpacing(8);
    capa->addWidget(titulo(QStringLiteral("Elegir hora"), color, d->tarjeta()));
    // The time in large figures, which can be typed as well: hours, then minutes.
    auto* hora = new QTimeEdit(d->tarjeta());
    hora->setObjectName(QStringLiteral("hora"));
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
    const bool ok = d->exec() == QDialog::Accepted && d;
    std::optional<QTime> res;
    if (ok) res = QTime(hora->time().hour(), hora->time().minute());
    delete d.data();
    return res;
}
