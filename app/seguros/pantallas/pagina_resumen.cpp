/*
 * Keeps one replaceable factory for the summary page, and gives a titled page without content when
 * none is registered or the registered one returns null.
 */
#include "seguros/pantallas/pagina_resumen.h"

#include "comun/estilo.h"
#include "comun/pantallas/pagina.h"

#include <QVBoxLayout>

namespace {

FabricaResumen& fabrica() {
    // Built on first use, so a registration made while another file's globals are being
    // initialised already finds it there.
    static FabricaResumen f;
    return f;
}

class ResumenVacio : public PantallaPestana {
public:
    ResumenVacio() {
        auto* capas = new QVBoxLayout(this);
        capas->setContentsMargins(0, 0, 0, 0);
        capas->addWidget(new Pagina(QStringLiteral("Resumen de la cartera"),
                                    QColor::fromRgb(estilo::colorClientes), nullptr));
    }
};

} // namespace

void registrarResumen(FabricaResumen f) {
    fabrica() = std::move(f);
}

PantallaPestana* crearResumen() {
    if (fabrica())
        if (PantallaPestana* p = fabrica()()) return p;
    return new ResumenVacio;
}
