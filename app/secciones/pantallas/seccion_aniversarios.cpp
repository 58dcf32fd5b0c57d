#include "secciones/pantallas/seccion_aniversarios.h"

#include "base/reloj.h"
#include "comun/estilo.h"
#include "comun/glifos.h"
#include "comun/pantallas/aviso_deshacer.h"
#include "comun/pantallas/boton_pagina.h"
#include "comun/pantallas/formulario.h"
#include "comun/pantallas/libro.h"
#include "comun/pantallas/pagina.h"
#include "datos/almacen.h"
#include "secciones/aniversarios.h"
#include "secciones/pantallas/lista_seccion.h"

#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kMorado(estilo::morado);
const QColor kRojo(estilo::rojoHoy);

LineaSeccion filaAniversario(const RegistroPtr& a, const QDate& hoy, QWidget* contexto) {
    LineaSeccion f;
    const bool esHoy = aniversarioEsHoy(*a, hoy);
    f.margen = LineaSeccion::Margen::texto;
    f.textoMargen = QString::number(a->i("dia"));
    f.colorMargen = esHoy ? kRojo : kMorado;
    QList<Trozo> linea{
        Trozo{a->s("nombre"), Trozo::Letra::seminegrita, esHoy ? kRojo : QColor(estilo::tinta)},
        Trozo{QStringLiteral("  ") + a->s("tipo"), Trozo::Letra::pequena, QColor(estilo::gris)}};
    const int edad = edadAniversario(*a, hoy);
    if (edad >= 1) linea << Trozo{QStringLiteral("  · cumple %1").arg(edad), Trozo::Letra::pequena, kMorado};
    if (esHoy) linea << Trozo{QStringLiteral("  ¡HOY!"), Trozo::Letra::negrita, kRojo};
    f.lineas << linea;
    QPointer<QWidget> ctx(contexto);
    f.alTocar = [a, ctx] {
        if (ctx) editarAniversario(ctx, a);
    };
    return f;
}

LineaSeccion filaMes(int mes, bool rojo, bool conBoton, QWidget* contexto) {
    LineaSeccion f;
    f.lineas << QList<Trozo>{Trozo{nombreMes(mes).toUpper(), Trozo::Letra::negrita, rojo ? kRojo : kMorado}};
    if (conBoton) {
        f.botonExtremo = glifo::anadir;
        f.colorMargen = kMorado;
        f.ayudaBoton = QStringLiteral("Añadir en ") + nombreMes(mes);
        QPointer<QWidget> ctx(contexto);
        f.alBoton = [mes, ctx] {
            if (ctx) editarAniversario(ctx, nullptr, mes);
        };
    }
    return f;
}

// The lines of a page: for each month, its heading and its entries.
struct Lineas {
    struct Linea {
        int mes = 0;
        RegistroPtr a; // null: the heading of `mes`
    };
    std::vector<Linea> lineas;
};

} // namespace

void editarAniversario(QWidget* contexto, const RegistroPtr& r, int mes) {
    QPointer<QWidget> ventana(contexto ? contexto->window() : nullptr);
    OpcionesFormulario o;
    o.campos = camposAniversario();
    o.datos = datosEditorAniversario(r.get(), mes >= 1 && mes <= 12 ? mes : Reloj::actual().hoy().month());
    o.permitirBorrar = bool(r);
    const std::optional<json::object> resp =
        formulario(contexto, kMorado, r ? QStringLiteral("Aniversario") : QStringLiteral("Nuevo aniversario"),
                   std::move(o));
    if (!resp) return;
    if (resp->contains("__borrar")) {
        if (r) borrarConDeshacer(ventana, r->id, QStringLiteral("Aniversario borrado"));
        return;
    }
    Almacen::yo().guardar(QStringLiteral("aniversario"), respuestaAniversario(*resp), r ? r->id : QString());
}

SeccionAniversarios::SeccionAniversarios(bool ancho, QWidget* padre)
    : PantallaPestana(padre), m_ancho(ancho) {
    setObjectName(QStringLiteral("seccionAniversarios"));
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    construir();
}

void SeccionAniversarios::construir() {
    delete m_libro;
    auto* nuevo = botonPagina(
        glifo::anadir, QStringLiteral("Nuevo aniversario"), [this] { editarAniversario(this); }, kMorado);
    nuevo->setObjectName(QStringLiteral("nuevoAniversario"));
    m_listas[0] = new ListaSeccion;
    m_paginas[0] =
        new Pagina(m_ancho ? QStringLiteral("Aniversarios · enero a junio") : QStringLiteral("Aniversarios"),
                   kMorado, m_listas[0], {nuevo}, true);
    m_listas[1] = nullptr;
    m_paginas[1] = nullptr;
    if (m_ancho) {
        m_listas[1] = new ListaSeccion;
        m_paginas[1] = new Pagina(QStringLiteral("Julio a diciembre"), kMorado, m_listas[1], {}, false);
    }
    m_libro = new Libro(m_ancho, m_paginas[0], m_paginas[1], this);
    layout()->addWidget(m_libro);
    actualizar(false);
}

void SeccionAniversarios::refrescar() {
    actualizar(true);
}

bool SeccionAniversarios::fijarAncho(bool ancho) {
    if (ancho != m_ancho) {
        m_ancho = ancho;
        construir();
    }
    return true;
}

void SeccionAniversarios::actualizar(bool conservar) {
    const QDate hoy = Reloj::actual().hoy();
    const QList<RegistroPtr> todos = aniversariosOrdenados();
    // Entries by month, each month in calendar order (entries outside 1–12 fall on no page).
    QList<RegistroPtr> porMes[13];
    for (const RegistroPtr& a : todos) {
        const qint64 m = a->i("mes");
        if (m >= 1 && m <= 12) porMes[m] << a;
    }
    QPointer<QWidget> yo(this);
    auto llenar = [&](ListaSeccion* lista, const QList<int>& meses, bool todosLosMeses) {
        auto l = std::make_shared<Lineas>();
        for (int m : meses) {
            if (!todosLosMeses && porMes[m].isEmpty()) continue;
            l->lineas.push_back({m, nullptr});
            for (const RegistroPtr& a : porMes[m])
                l->lineas.push_back({m, a});
        }
        const bool vacio = l->lineas.empty();
        std::vector<int> alturas(std::max<size_t>(1, l->lineas.size()), 1);
        lista->fijar(
            std::move(alturas),
            [l, vacio, hoy, todosLosMeses, yo](int i) {
                if (vacio) {
                    LineaSeccion f;
                    f.vacio = true;
                    f.lineas << QList<Trozo>{Trozo{
                        QStringLiteral("No hay aniversarios. Pulsa + para añadir cumpleaños, santos…")}};
                    return f;
                }
                const Lineas::Linea& x = l->lineas[size_t(i)];
                if (!x.a) return filaMes(x.mes, todosLosMeses && x.mes == hoy.month(), todosLosMeses, yo);
                return filaAniversario(x.a, hoy, yo);
            },
            conservar);
    };
    if (m_ancho) {
        llenar(m_listas[0], {1, 2, 3, 4, 5, 6}, true);
        llenar(m_listas[1], {7, 8, 9, 10, 11, 12}, true);
    } else {
        llenar(m_listas[0], mesesDesde(hoy.month()), false);
    }
}
