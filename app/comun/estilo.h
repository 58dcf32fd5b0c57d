#pragma once

#include <QtGlobal>

// Every measure and colour of the diary's look, in one place. Colours are 0xRRGGBB (opaque):
// `QColor(estilo::papel)` makes the colour. Only Qt Core is needed here, so the rules may name
// group and tab colours without pulling in the GUI.
namespace estilo {

// Ruled paper.
inline constexpr int renglon = 30;     // spacing of the ruled lines; a Renglon is at least this high
inline constexpr int margen = 44;      // red margin line, from the left of the page body
inline constexpr int sangria = 52;     // text indent of placeholder lines (margin + gap)
inline constexpr int huecoMargen = 8;  // gap after the margin column of a Renglon
inline constexpr int huecoExtremo = 6; // gap after the right end of a Renglon
inline constexpr quint32 papel = 0xFFFDF2;
inline constexpr quint32 lineaAzul = 0xCFE0EE;
inline constexpr quint32 lineaRoja = 0xE7A9A9;
inline constexpr quint32 gris = 0x5E6B78;     // secondary texts and default icons
inline constexpr quint32 rojo = 0xC62828;     // "Borrar", error lines, "Quitar"
inline constexpr quint32 tinta = 0x1F2933;    // ordinary text on paper
inline constexpr quint32 contorno = 0xB7C0C8; // outline of boxed fields at rest
inline constexpr quint32 acento = 0x3567B0;   // filled buttons of dialogs without a colour of their own
inline constexpr quint32 realce = 0x3567B0;   // wash under a line that answers a click...
inline constexpr int alfaRealce = 18;         // ...this faint

// Page.
inline constexpr int radioPagina = 6;          // outer corners only
inline constexpr int sombraPagina = 5;         // room kept for the soft shadow (outer side and bottom)
inline constexpr int cabecera = 54;            // header height, title and actions on one line
inline constexpr int cabeceraDoble = 92;       // header height with the actions on a row of their own
inline constexpr int anchoCabeceraDoble = 430; // below this width, 3+ actions go on their own row
inline constexpr int accionesCabeceraDoble = 3;
inline constexpr int reglaCabecera = 3; // rule under the header, in the page colour
inline constexpr int tituloPagina = 19; // serif, bold
inline constexpr int paddingCabecera = 14;
inline constexpr const char* serifPreferida = "Georgia";

// Binder rings.
inline constexpr int anchoAnillas = 30;
inline constexpr int altoAnilla = 12;
inline constexpr int radioAnilla = 6;
inline constexpr int pasoAnillas = 90; // one ring per 90 of height...
inline constexpr int minAnillas = 3;   // ...held between these bounds
inline constexpr int maxAnillas = 12;
inline constexpr quint32 anillaArriba = 0x8C939B;
inline constexpr quint32 anillaCentro = 0xF2F4F6;
inline constexpr quint32 anillaAbajo = 0x7D848C;

// Page header buttons.
inline constexpr int botonPagina = 34;
inline constexpr int iconoPagina = 20;

// Record form and dialogs.
inline constexpr int anchoFormulario = 460;
inline constexpr int radioDialogo = 10;
inline constexpr int radioCaja = 6;
inline constexpr int altoBandaTitulo = 52;
inline constexpr int lineasMinMultilinea = 3;
inline constexpr int lineasMaxMultilinea = 8;
inline constexpr int alfaChipElegido = 64;   // 25 % of the colour
inline constexpr int alfaReglaSeccion = 128; // 50 % of the colour
inline constexpr int alfaBarrera = 110;      // dim veil behind a modal dialog
inline constexpr quint32 barrera = 0x000000;
inline constexpr int margenBarrera = 24; // least room between a dialog and the window's edge
inline constexpr int altoBoton = 36;
inline constexpr int radioBoton = 18;
inline constexpr int altoChip = 30;
inline constexpr int radioChip = 8;
inline constexpr int textoNormal = 14;
inline constexpr int textoPequeno = 12;
inline constexpr int textoEtiqueta = 12; // label in the notch of a boxed field

// Snack message.
inline constexpr int msAviso = 3000;
inline constexpr quint32 fondoAviso = 0x323232;
inline constexpr quint32 textoAviso = 0xFFFFFF;
inline constexpr int anchoMaxAviso = 560;

// Renewal reminder dialog.
inline constexpr quint32 naranjaRenovaciones = 0xE07B1F;
inline constexpr int anchoListaRenovaciones = 560;
inline constexpr int altoLineaRenovacion = 60;
inline constexpr int altoMaxListaRenovaciones = 480;

// Desk and top bar.
inline constexpr quint32 escritorioArriba = 0x2C4A63; // diagonal gradient, top left...
inline constexpr quint32 escritorioAbajo = 0x1D3346;  // ...to bottom right
inline constexpr int anchoDosPaginas = 980;
inline constexpr int anchoEstrecho = 600;
inline constexpr int margenEscritorioLado = 18;
inline constexpr int margenEscritorioAbajo = 16;
inline constexpr int margenEscritorioEstrecho = 6;
inline constexpr quint32 ambarClaro = 0xFFE082;   // title of the top bar
inline constexpr quint32 naranjaClaro = 0xFFCC80; // sync indicator without connection
inline constexpr quint32 verdeClaro = 0xA5D6A7;   // sync indicator otherwise
inline constexpr int tituloBarra = 22;
inline constexpr int tituloBarraEstrecho = 17;
inline constexpr int anchoMaxBusqueda = 480;

// Tab strip.
inline constexpr int altoPestanas = 40;
inline constexpr int altoPestanasEstrecho = 34;
inline constexpr int bajadaPestanaInactiva = 6;
inline constexpr int alfaPestanaInactiva = 204; // 80 %
inline constexpr int msAnimacionPestana = 150;
inline constexpr quint32 colorAgenda = 0x3567B0;
inline constexpr quint32 colorClientes = 0x2E8B57;
inline constexpr quint32 colorPolizas = 0x455A64;
inline constexpr quint32 colorRenovaciones = 0xE07B1F;
inline constexpr quint32 colorTareas = 0xC0392B;
inline constexpr quint32 colorLlamadas = 0x6D4C41;
inline constexpr quint32 colorAniversarios = 0x8E44AD;
inline constexpr quint32 colorNotas = 0xC9A10C;
inline constexpr quint32 colorDirecciones = 0x558B2F;
inline constexpr quint32 colorConfiguracion = 0x607D8B;

// Branch groups (their tabs, pages and icons).
inline constexpr quint32 colorAutos = 0x1F7A8C;
inline constexpr quint32 colorHogar = 0x8D6E63;
inline constexpr quint32 colorComunidades = 0x5C6BC0;
inline constexpr quint32 colorComercio = 0x00897B;
inline constexpr quint32 colorVida = 0xAD1457;
inline constexpr quint32 colorSalud = 0x2E7D32;
inline constexpr quint32 colorOtros = 0x6D4C41;

} // namespace estilo
