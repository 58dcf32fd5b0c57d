#include "comun/pantallas/elegir_fecha_hora.h"

#include "comun/estilo.h"
#include "comun/pantallas/boton_papel.h"
#include "comun/pantallas/dialogo_papel.h"
#include "comun/pantallas/recursos.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

const QDate kPrimera(1900, 1, 1);
const QDate kUltima(2100, 1, 1);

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

std::optional<QDate> elegirFecha(QWidget* contexto, const QDate& inicial, const QColor& color) {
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
    cal->setDateRange(kPrimera, kUltima);
    cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    cal->setGridVisible(false);
    cal->setSelectedDate(inicial.isValid() ? std::clamp(inicial, kPrimera, kUltima) : kPrimera);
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
    capa->setSpacing(12);
    capa->addWidget(titulo(QStringLiteral("Elegir hora"), color, d->tarjeta()));
    auto* hora = new QTimeEdit(d->tarjeta());
    hora->setObjectName(QStringLiteral("hora"));
    hora->setDisplayFormat(QStringLiteral("HH:mm"));
    hora->setTime(inicial.isValid() ? inicial : QTime(9, 0));
    hora->setFont(fuentePx(34));
    hora->setAlignment(Qt::AlignCenter);
    hora->setWrapping(true);
    hora->setMinimumWidth(200);
    capa->addWidget(hora, 0, Qt::AlignHCenter);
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
