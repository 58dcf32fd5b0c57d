/*
 * Builds a question on a paper card, runs it modally and reduces the outcome to a bool.
 * cuerpoPregunta fills the card and returns its layout, to which confirmar adds a row of two
 * buttons wired to reject and accept. The short confirmar only supplies the default answers.
 */
#include "comun/pantallas/confirmar.h"

#include "comun/estilo.h"
#include "comun/pantallas/boton_papel.h"
#include "comun/pantallas/dialogo_papel.h"
#include "comun/pantallas/recursos.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

QVBoxLayout* cuerpoPregunta(DialogoPapel& d, const QString& pregunta) {
    d.setWindowTitle(pregunta);
    auto* capa = new QVBoxLayout(d.tarjeta());
    capa->setContentsMargins(24, 22, 16, 14);
    capa->setSpacing(18);
    auto* texto = new QLabel(pregunta, d.tarjeta());
    // Shown literally: a question that contains a name with "<" or "&" must not be taken for rich
    // text.
    texto->setTextFormat(Qt::PlainText);
    texto->setWordWrap(true);
    texto->setFont(fuentePx(15));
    // A wrapping label has no natural width of its own; these bounds keep short questions from
    // being cramped and long ones from running wide.
    texto->setMinimumWidth(280);
    texto->setMaximumWidth(420);
    QPalette pal = texto->palette();
    pal.setColor(QPalette::WindowText, QColor(estilo::tinta));
    texto->setPalette(pal);
    capa->addWidget(texto);
    return capa;
}

bool confirmar(QWidget* contexto, const QString& pregunta) {
    return confirmar(contexto, pregunta, QStringLiteral("Sí"), QStringLiteral("No"));
}

bool confirmar(QWidget* contexto, const QString& pregunta, const QString& textoSi, const QString& textoNo) {
    // On the heap: the window under the dialog may be destroyed while it is open.
    QPointer<DialogoPapel> dialogo = new DialogoPapel(contexto);
    DialogoPapel& d = *dialogo;
    d.setObjectName(QStringLiteral("confirmar"));
    QVBoxLayout* capa = cuerpoPregunta(d, pregunta);

    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    auto* no = new BotonPapel(textoNo, QColor(estilo::acento), BotonPapel::Tipo::texto, 0, d.tarjeta());
    auto* si = new BotonPapel(textoSi, QColor(estilo::acento), BotonPapel::Tipo::relleno, 0, d.tarjeta());
    no->setObjectName(QStringLiteral("no"));
    si->setObjectName(QStringLiteral("si"));
    botones->addWidget(no);
    botones->addWidget(si);
    capa->addLayout(botones);
    QObject::connect(no, &QPushButton::clicked, &d, &QDialog::reject);
    QObject::connect(si, &QPushButton::clicked, &d, &QDialog::accept);
    // The harmless answer has the keyboard.
    no->setFocus();
    // The answer is taken before the dialog is deleted. If the dialog was destroyed while open,
    // exec gives Rejected, the pointer is null and the delete does nothing.
    const bool afirmativo = d.exec() == QDialog::Accepted;
    delete dialogo.data();
    return afirmativo;
}
