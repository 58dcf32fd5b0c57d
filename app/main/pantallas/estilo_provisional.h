#pragma once
// Interim colours, measures and icon painting of the desk, until the shared style header lands.

#include <QColor>
#include <QFont>
#include <QIcon>

namespace prov {
inline const QColor kSemilla{0x2C, 0x4A, 0x63};
inline const QColor kMesaArriba{0x2C, 0x4A, 0x63};
inline const QColor kMesaAbajo{0x1D, 0x33, 0x46};
inline const QColor kAmbarClaro{0xFF, 0xE0, 0x82};
inline const QColor kNaranjaClaro{0xFF, 0xB7, 0x4D};
inline const QColor kVerdeClaro{0xA5, 0xD6, 0xA7};
inline const QColor kPapel{0xFF, 0xFD, 0xF2};

constexpr int kAnchoDosPaginas = 980;
constexpr int kAnchoEstrecho = 600;
constexpr int kMargenLado = 18, kMargenAbajo = 16, kMargenEstrecho = 6;
constexpr int kAltoTira = 40, kAltoTiraEstrecha = 34, kBajadaPestana = 6, kMsAnimacionPestana = 150;
constexpr int kAnchoBusqueda = 480;

QFont fuenteIconos(int px);
QIcon icono(char16_t codigo, const QColor& color, int px);
} // namespace prov
