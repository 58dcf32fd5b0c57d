#pragma once

#include <QDir>
#include <QWidget>

// Saves the office sections' open card and open note at 1360x860 and 560x700 into `destino`;
// gives how many pictures it saved.
int capturarSecciones(QWidget& ventana, const QDir& destino);
