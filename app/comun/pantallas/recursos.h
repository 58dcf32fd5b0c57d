#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

// Qt's own texts (buttons of its dialogs, calendar names) in Spanish, and the Spanish default
// locale. Call once, after the QApplication exists and before any widget. False when the
// translation file was not found (Qt's texts then stay in English).
bool instalarTraducciones();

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
