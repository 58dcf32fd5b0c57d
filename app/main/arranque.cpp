#include "main/arranque.h"

#include "comun/traducciones.h"
#include "datos/almacen.h"
#include "main/instancia_unica.h"
#include "motor/abi_app.h"

#include <stdexcept>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// The store's many small objects (texts, records, the id table) come from the process heap, which
// a fresh process faults in one 4 KiB page at a time: on Linux that was a third of the load, and
// in a virtual machine each fault costs several microseconds. The heap is made to grow in one
// reserved piece that the system may back with 2 MiB pages (where it allows huge pages on
// request), so a large agenda takes a few hundred faults instead of tens of thousands. Until the
// first frame is up, large blocks (tables, lists, the frame's image) come from it too instead of
// mappings of their own. Only untouched address space is reserved; nothing changes where huge
// pages are off.
void prepararMonticulo() {
#if defined(__linux__) && defined(__GLIBC__)
    // The file may be read on a thread of its own: it shares that one heap instead of getting one
    // of its own in ordinary small pages. glibc fixes its number of heaps at the first thread
    // that needs one, so the process keeps a single heap, as a program this size can.
    mallopt(M_ARENA_MAX, 1);
    constexpr int kReserva = 160 << 20;
    constexpr uintptr_t kPagina = uintptr_t(2) << 20;
    // One block of the reserve's size, taken from the heap and given back without the heap
    // shrinking, leaves the reserve at its top for the small objects that follow.
    mallopt(M_MMAP_THRESHOLD, kReserva + (1 << 20));
    mallopt(M_TRIM_THRESHOLD, kReserva + (8 << 20));
    void* p = malloc(kReserva);
    if (!p) return;
    const auto bloque = reinterpret_cast<uintptr_t>(p);
    const auto inicio = (bloque + kPagina - 1) & ~(kPagina - 1);
    const auto fin = reinterpret_cast<uintptr_t>(sbrk(0)) & ~(kPagina - 1);
    // Only when the block did come from the heap's top (and not from a mapping of its own).
    if (fin > inicio && fin - bloque <= uintptr_t(kReserva) + (16 << 20))
        madvise(reinterpret_cast<void*>(inicio), fin - inicio, MADV_HUGEPAGE);
    free(p);
#endif
}

bool g_precargado = false;

} // namespace

void precargarArranque() {
    if (g_precargado) return;
    g_precargado = true;
    prepararMonticulo();
    Almacen::precargar(Almacen::ficheroLocal());
}

// The program calls it from the core library, which it loads before the window's libraries.
extern "C" AGENDA_EXPORTA void agenda_app_precargar() {
    try {
        precargarArranque();
    } catch (...) {
        // The application's entry reads the file itself.
    }
}

extern "C" AGENDA_EXPORTA int agenda_app_tomar() {
    try {
        switch (InstanciaUnica::yo().tomar(Almacen::ficheroLocal())) {
        case InstanciaUnica::Inicio::primera:
            return 1;
        case InstanciaUnica::Inicio::otraAvisada:
            return 0;
        case InstanciaUnica::Inicio::otraSinRespuesta:
            return -1;
        }
    } catch (...) {
        // The application's entry takes it itself.
    }
    return 1;
}

void prepararArranque(const std::function<void()>& iniciarEscritorio,
                      const std::function<void()>& mientrasSeLee, const std::function<void()>& alCrecer) {
    // Nothing may write the agenda before this program holds it (the program has normally taken
    // it already, first of all; tests and tools come straight here).
    if (InstanciaUnica::yo().tomar(Almacen::ficheroLocal(), 0) != InstanciaUnica::Inicio::primera)
        throw std::runtime_error("la agenda ya está abierta en otra copia del programa");
    InstanciaUnica::yo().escuchar();
    if (iniciarEscritorio) iniciarEscritorio();
    instalarTraducciones();
    if (mientrasSeLee) mientrasSeLee();
    if (!g_precargado) prepararMonticulo();
    // Loading is synchronous: the store is complete before anything is shown.
    Almacen::yo().cargar(alCrecer);
}

void terminarArranque() {
#if defined(__linux__) && defined(__GLIBC__)
    // Large blocks are mapped apart again and what is left of the reserve goes back to the
    // system, as by default.
    mallopt(M_MMAP_THRESHOLD, 128 << 10);
    mallopt(M_TRIM_THRESHOLD, 128 << 10);
    // What the start-up used and gave back (the readings made ahead, tables outgrown, the first
    // frame's image) lies in holes of the heap: their pages go back to the system now, rather
    // than adding to every later peak.
    malloc_trim(0);
#endif
}
