#pragma once

#include "comun/traducciones.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QPixmap>
#include <QString>

// Registers the icon font of the assets folder (once). Called by `icono`; may be called early.
// Gives the font's family name, empty when it could not be loaded anywhere.
QString cargarFuenteIconos();
// The assets folder beside the application library, as the engine lays it out.
QString carpetaAssets();

// The serif face of headers: Georgia, else the best installed serif.
QString familiaSerif();
// A font of `px` logical pixels.
QFont fuenteSerif(int px, bool negrita = true);
QFont fuentePx(int px, int peso = QFont::Normal);

// An icon drawn from the icon font: `glifo` is a code point of glifos.h.
QPixmap pixmapIcono(char32_t glifo, const QColor& color, int tam = 20, qreal escala = 2.0);
QIcon icono(char32_t glifo, const QColor& color, int tam = 20);

// `texto` cut with an ellipsis to `ancho`; a text that ends in a count, "… (548)", keeps the count
// whole and the words give way.
QString elidirConCuenta(const QFontMetrics& fm, const QString& texto, int ancho);
