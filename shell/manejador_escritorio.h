#pragma once

#include "motor/codec_estandar.h"

class ServiciosEscritorio;

// The shell's answer to one call of the application on "vrn/escritorio".
Respuesta atenderEscritorio(ServiciosEscritorio& servicios, const LlamadaMetodo& llamada);
