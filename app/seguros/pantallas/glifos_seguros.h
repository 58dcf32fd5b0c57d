#pragma once

// Code points of the icon font used only by the policy and renewal screens (see comun/glifos.h).
namespace glifoSeguros {

inline constexpr char32_t filtroQuitado = 0xeb32; // filter_alt_off
inline constexpr char32_t abrirFuera = 0xe89e;    // open_in_new
inline constexpr char32_t rangoFechas = 0xe916;   // date_range
inline constexpr char32_t euro = 0xea15;          // euro
inline constexpr char32_t casilla = 0xe834;       // check_box

} // namespace glifoSeguros
