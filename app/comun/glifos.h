#pragma once

// Code points of the Material icon font shipped in the assets folder. Plain numbers, so that the
// rules (tab catalogue, branch icons) can name an icon without the GUI; `icono()` draws them.
namespace glifo {

inline constexpr char32_t libro = 0xea19;          // menu_book
inline constexpr char32_t buscar = 0xe8b6;         // search
inline constexpr char32_t cerrar = 0xe5cd;         // close
inline constexpr char32_t sincronizar = 0xe627;    // sync
inline constexpr char32_t renovar = 0xe863;        // autorenew (circling arrows)
inline constexpr char32_t nubeTachada = 0xe2c1;    // cloud_off
inline constexpr char32_t nubeHecha = 0xe2bf;      // cloud_done
inline constexpr char32_t nubeSubir = 0xe2c3;      // cloud_upload
inline constexpr char32_t calendarioMes = 0xebcc;  // calendar_month
inline constexpr char32_t personas = 0xe7fb;       // people
inline constexpr char32_t buscarLista = 0xf02f;    // manage_search
inline constexpr char32_t listaTareas = 0xe6b1;    // checklist
inline constexpr char32_t telefono = 0xe0cd;       // phone
inline constexpr char32_t tarta = 0xe7e9;          // cake
inline constexpr char32_t nota = 0xf1fc;           // sticky_note_2
inline constexpr char32_t contactos = 0xe0ba;      // contacts
inline constexpr char32_t ajustes = 0xe8b8;        // settings
inline constexpr char32_t coche = 0xe531;          // directions_car
inline constexpr char32_t moto = 0xe9f9;           // two_wheeler
inline constexpr char32_t casa = 0xea44;           // house
inline constexpr char32_t edificio = 0xea40;       // apartment
inline constexpr char32_t tienda = 0xea12;         // storefront
inline constexpr char32_t corazon = 0xe87e;        // favorite_border
inline constexpr char32_t hospital = 0xe548;       // local_hospital
inline constexpr char32_t escudo = 0xe9e0;         // shield
inline constexpr char32_t loto = 0xeb4c;           // spa
inline constexpr char32_t mazo = 0xe90e;           // gavel
inline constexpr char32_t persona = 0xe7fd;        // person
inline constexpr char32_t anadirPersona = 0xe7fe;  // person_add
inline constexpr char32_t editar = 0xe3c9;         // edit (pencil)
inline constexpr char32_t borrar = 0xe872;         // delete (bin)
inline constexpr char32_t anadir = 0xe145;         // add
inline constexpr char32_t evento = 0xe878;         // event
inline constexpr char32_t reloj = 0xe8b5;          // schedule
inline constexpr char32_t hecho = 0xe5ca;          // check
inline constexpr char32_t anterior = 0xe5cb;       // chevron_left
inline constexpr char32_t siguiente = 0xe5cc;      // chevron_right
inline constexpr char32_t hoy = 0xe8df;            // today
inline constexpr char32_t desplegar = 0xe5c5;      // arrow_drop_down
inline constexpr char32_t carpeta = 0xe2c7;        // folder
inline constexpr char32_t carpetaAbierta = 0xe2c8; // folder_open
inline constexpr char32_t documento = 0xe873;      // description
inline constexpr char32_t casillaVacia = 0xe835;   // check_box_outline_blank
inline constexpr char32_t chincheta = 0xf10d;      // push_pin
inline constexpr char32_t campana = 0xe7f4;        // notifications
inline constexpr char32_t vistas = 0xe8e9;         // view_agenda
inline constexpr char32_t elegirDia = 0xe742;      // edit_calendar
inline constexpr char32_t aviso = 0xe002;          // warning

} // namespace glifo
