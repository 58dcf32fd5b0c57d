#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QWidget;

// The small pieces every block of the settings tab is made of.
namespace piezas {

QColor color(); // the settings colour
// Icons of this tab that the shared glyph table does not name (Material Icons code points).
inline constexpr char32_t edificio = 0xe0af;     // business
inline constexpr char32_t abrirWeb = 0xe89e;     // open_in_new
inline constexpr char32_t quitarWeb = 0xe16f;    // link_off
inline constexpr char32_t quitar = 0xe15d;       // remove_circle_outline
inline constexpr char32_t tabla = 0xe265;        // table_chart
inline constexpr char32_t guardar = 0xe161;      // save
inline constexpr char32_t abajo = 0xe5cf;        // expand_more
inline constexpr char32_t arriba = 0xe5ce;       // expand_less
inline constexpr char32_t nuevaCarpeta = 0xe2cc; // create_new_folder
inline constexpr char32_t restaurar = 0xe8b3;    // restore

// A section title line, bold in the settings colour, with an optional button at its right.
QWidget* titulo(const QString& texto, QWidget* boton = nullptr);
// A plain text line that wraps; grey when `gris`.
QLabel* texto(const QString& texto, bool gris = false);
// A wrapping line of a dialog's card, of `px` pixels in `peso` and `color`, named `nombre`. A
// wrapped line would otherwise squeeze the card to the width of its buttons: it keeps at least
// `anchoMinimo` (and at most `anchoMaximo`).
QLabel* lineaDialogo(const QString& texto, QWidget* padre, int px, QFont::Weight peso, quint32 color,
                     const QString& nombre, int anchoMinimo, int anchoMaximo = QWIDGETSIZE_MAX);
// A text button in the settings colour with an icon; runs `accion` when pressed.
QPushButton* boton(const QString& texto, char32_t glifo, std::function<void()> accion);
// A thin dividing line between blocks.
QWidget* divisoria();
// An icon as a fixed-size label.
QLabel* iconoEtiqueta(char32_t glifo, const QColor& color, int tam = 22);

} // namespace piezas
