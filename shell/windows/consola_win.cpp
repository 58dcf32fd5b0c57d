#include "consola_win.h"

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>
#include <objbase.h>

namespace win {

namespace {

// Points a standard stream at the new console; when that fails, its descriptor becomes a copy
// of standard output's.
void reabrir(FILE* flujo, int descriptor) {
    FILE* nuevo = nullptr;
    if (freopen_s(&nuevo, "CONOUT$", "w", flujo) != 0) _dup2(_fileno(stdout), descriptor);
}

// A program without a console of its own starts with its standard streams unconnected, unless
// the parent redirected them: those are left alone.
bool sinConectar(FILE* flujo) {
    return _fileno(flujo) < 0;
}

} // namespace

void prepararConsola() {
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        FILE* nuevo = nullptr;
        if (sinConectar(stdout)) freopen_s(&nuevo, "CONOUT$", "w", stdout);
        if (sinConectar(stderr)) freopen_s(&nuevo, "CONOUT$", "w", stderr);
        return;
    }
    if (!IsDebuggerPresent()) return;
    if (!AllocConsole()) return;
    reabrir(stdout, 1);
    reabrir(stderr, 2);
    std::ios::sync_with_stdio(true);
    // The engine writes through these same C streams, so there is nothing else to resynchronise.
}

ComApartamento::ComApartamento() {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    m_iniciado = SUCCEEDED(hr);
}

ComApartamento::~ComApartamento() {
    if (m_iniciado) CoUninitialize();
}

} // namespace win
