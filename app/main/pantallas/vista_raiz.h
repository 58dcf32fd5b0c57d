#pragma once

#include <QStringList>

class QWidget;

// Makes the application's root view, once the store has loaded. The caller owns it.
QWidget* crearVistaRaiz(const QStringList& argumentos);
