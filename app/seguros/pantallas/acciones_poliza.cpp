/*
 * Holds the program's single set of policy actions, empty until assigned.
 */
#include "seguros/pantallas/acciones_poliza.h"

AccionesPoliza& accionesPoliza() {
    static AccionesPoliza a;
    return a;
}
