// Provisional root view, until the desk frame takes its place.
#include "main/pantallas/vista_raiz.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

QWidget* crearVistaRaiz(const QStringList& argumentos) {
    auto* vista = new QWidget;
    auto* capas = new QVBoxLayout(vista);
    auto* titulo = new QLabel(QStringLiteral("Agenda Señores Quelmar"), vista);
    titulo->setAlignment(Qt::AlignCenter);
    capas->addWidget(titulo);
    return vista;
}
