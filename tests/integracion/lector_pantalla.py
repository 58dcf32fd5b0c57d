#!/usr/bin/python3
"""Reads the program's window as a screen reader does, through AT-SPI.

Run inside a D-Bus session (dbus-run-session) with DISPLAY set: starts the program given on the
command line, finds its window on the accessibility bus, reads the tab strip and the day page,
presses the clients tab, reads the clients list, moves the keyboard in it and notes what the
reader is told. Prints one JSON object; waits are bounded by a deadline, never by a fixed pause.
"""
import json
import shutil
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

# Everything is waited for by a condition; this bounds a run on a machine busy with the whole
# test suite, where starting the bus, the display and the program takes a while.
PLAZO = 60.0


def hijos(a):
    for i in range(a.childCount):
        c = a.getChildAtIndex(i)
        if c is not None:
            yield c


def buscar(a, cond, profundidad=30):
    """The first accessible below `a` (itself included) that meets `cond`; None when none."""
    if a is None or profundidad < 0:
        return None
    try:
        if cond(a):
            return a
        for c in hijos(a):
            r = buscar(c, cond, profundidad - 1)
            if r is not None:
                return r
    except GLib.GError:
        return None
    return None


def esperar(hallar, plazo):
    """Asks `hallar` until it gives something or the deadline passes (the bus answers slowly)."""
    while time.monotonic() < plazo:
        r = hallar()
        if r:
            return r
        # Lets the bus deliver what is pending before asking again.
        GLib.MainContext.default().iteration(False)
        time.sleep(0.05)
    return None


def nombres(a):
    return [c.name for c in hijos(a)]


def rol(nombre):
    return lambda a: a.getRoleName() == nombre


def main():
    programa = sys.argv[1]
    plazo = time.monotonic() + PLAZO
    # A window manager, so that the window is made active and takes the keyboard.
    gestor = None
    if shutil.which("openbox"):
        gestor = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    proceso = subprocess.Popen([programa], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    resultado = {"error": None}
    avisos = []

    def anotar(evento):
        if evento.detail1 == 1 and evento.source is not None:
            try:
                avisos.append([evento.source.getRoleName(), evento.source.name])
            except GLib.GError:
                pass

    try:
        escritorio = pyatspi.Registry.getDesktop(0)

        def aplicacion():
            for a in hijos(escritorio):
                if a.name == "agenda_quelmar" and a.childCount > 0:
                    return a
            return None

        app = esperar(aplicacion, plazo)
        if app is None:
            resultado["error"] = "el programa no aparece en el bus de accesibilidad"
            return resultado
        tira = esperar(lambda: buscar(app, rol("page tab list")), plazo)
        if tira is None:
            resultado["error"] = "no hay lista de pestañas"
            return resultado
        resultado["pestanas"] = nombres(tira)
        resultado["pestanaElegida"] = [
            c.name for c in hijos(tira) if c.getState().contains(pyatspi.STATE_SELECTED)
        ]

        # The agenda opens on today's page: its lines and their appointment buttons.
        dia = esperar(lambda: buscar(app, lambda a: rol("list")(a) and a.childCount > 0), plazo)
        resultado["dia"] = []
        if dia is not None:
            for linea in hijos(dia):
                resultado["dia"].append(linea.name)
                resultado["dia"].extend("boton: " + b.name for b in hijos(linea))

        clientes = next((c for c in hijos(tira) if c.name == "Clientes"), None)
        if clientes is None:
            resultado["error"] = "no hay pestaña Clientes"
            return resultado
        accion = clientes.queryAction()
        accion.doAction(0)
        lista = esperar(lambda: buscar(app, lambda a: rol("list")(a) and a.name == "Clientes"), plazo)
        if lista is None:
            resultado["error"] = "no aparece la lista de clientes"
            return resultado
        resultado["clientes"] = nombres(lista)[:25]
        acciones = lista.getChildAtIndex(0).queryAction()
        resultado["accionesCliente"] = [acciones.getName(k) for k in range(acciones.nActions)]

        # The keyboard in the list: the reader is told which client has the focus.
        pyatspi.Registry.registerEventListener(anotar, "object:state-changed:focused")
        # The keys go to the window the display gives the keyboard to: the program's, once the
        # window manager has made it active (on a busy machine that can come late).
        def activa():
            for v in hijos(app):
                if v.getState().contains(pyatspi.STATE_ACTIVE):
                    return v
            return None

        if esperar(activa, time.monotonic() + 5) is None:
            for v in hijos(app):
                try:
                    v.queryComponent().grabFocus()
                except (GLib.GError, NotImplementedError):
                    pass
            if esperar(activa, plazo) is None:
                resultado["error"] = "la ventana del programa no llega a estar activa"
                return resultado
        lista.queryComponent().grabFocus()
        esperar(lambda: lista.getState().contains(pyatspi.STATE_FOCUSED), plazo)
        # Three times Down, as the keyboard sends it (XK_Down), each once the last was told.
        for _ in range(3):
            antes = len(avisos)
            pyatspi.Registry.generateKeyboardEvent(0xFF54, None, pyatspi.KEY_SYM)
            esperar(lambda: len(avisos) > antes, plazo)
        resultado["focos"] = avisos
        resultado["elegidos"] = [
            c.name for c in hijos(lista) if c.getState().contains(pyatspi.STATE_SELECTED)
        ]
        return resultado
    finally:
        for p in (proceso, gestor):
            if p is None:
                continue
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()


if __name__ == "__main__":
    print(json.dumps(main(), ensure_ascii=False))
