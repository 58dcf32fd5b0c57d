/*
 * Shows the anniversaries by month and opens their editor. actualizar sorts the entries into
 * months, then gives each list a flat sequence of rows in which a month's heading comes before its
 * entries. The wide layout spreads all twelve months over two pages, each heading with its own add
 * button. The narrow one has a single list with just the months that hold something. Rows are made
 * on demand from data shared with the list, and clicks lead to editarAniversario.
 */
#include "secciones/pantallas/seccion_aniversarios.h"

#include "base/reloj.h"
#include "comun/estilo.h"
#include "comun/glifos.h"
#include "datos/almacen.h"
#include "secciones/aniversarios.h"
#include "secciones/pantallas/lista_seccion.h"

#include <QPointer>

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
    // An age below 1 is not shown.
    if (edad >= 1) linea << Trozo{QStringLiteral("  · cumple %1").arg(edad), Trozo::Letra::pequena, kMorado};
    if (esHoy) linea << Trozo{QStringLiteral("  ¡HOY!"), Trozo::Letra::negrita, kRojo};
    f.lineas << linea;
    // The row may be clicked after its screen is gone. The pointer is null then and the click does
    // nothing.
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
        // The margin stays empty here. The colour is set for the button, which is painted with the
        // margin's colour.
        f.colorMargen = kMorado;
        f.ayudaBoton = QStringLiteral("Añadir en ") + nombreMes(mes);
        QPointer<QWidget> ctx(contexto);
        // A heading has no alTocar, so just its button reacts, and it opens a new entry with this
        // month filled in.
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
    OpcionesFormulario o;
    o.campos = camposAniversario();
    // A month outside 1 to 12 means none was given, and the current one is used: 3 stays 3, while
    // 0 in May gives 5.
    o.datos = datosEditorAniversario(r.get(), mes >= 1 && mes <= 12 ? mes : Reloj::actual().hoy().month());
    editarEntrada(contexto, r,
                  {QStringLiteral("aniversario"), kMorado, QStringLiteral("Aniversario"),
                   QStringLiteral("Nuevo aniversario"), QStringLiteral("Aniversario borrado")},
                  std::move(o), [](const json::object& resp) { return respuestaAniversario(resp); });
}

SeccionAniversarios::SeccionAniversarios(bool ancho, QWidget* padre)
    : SeccionDosPaginas(ancho, kMorado, QStringLiteral("Nuevo aniversario"),
                        QStringLiteral("nuevoAniversario"), padre) {
    setObjectName(QStringLiteral("seccionAniversarios"));
    // Called here and not left to the base constructor, where virtual calls would not yet reach
    // this class's overrides.
    construir();
}

void SeccionAniversarios::editarNuevo() {
    editarAniversario(this);
}

QString SeccionAniversarios::tituloPagina(int i) const {
    if (i == 1) return QStringLiteral("Julio a diciembre");
    return ancho() ? QStringLiteral("Aniversarios · enero a junio") : QStringLiteral("Aniversarios");
}

void SeccionAniversarios::actualizar(bool conservar) {
    const QDate hoy = Reloj::actual().hoy();
    const QList<RegistroPtr> todos = aniversariosOrdenados();
    // Entries by month, each month in calendar order (entries outside 1–12 fall on no page).
    QList<RegistroPtr> porMes[13];
    for (const RegistroPtr& a : todos) {
        const qint64 m = a->i("mes");
        // The range is checked before indexing, since the stored month can be any number.
        if (m >= 1 && m <= 12) porMes[m] << a;
    }
    QPointer<QWidget> yo(this);
    // Captures by reference, which is fine because it runs only inside this call. The maker it
    // passes on outlives the call, so that one captures by value.
    auto llenar = [&](ListaSeccion* lista, const QList<int>& meses, bool todosLosMeses) {
        auto l = std::make_shared<Lineas>();
        for (int m : meses) {
            // On the wide pages a month without entries keeps its heading, and with it the button
            // to add the first one.
            if (!todosLosMeses && porMes[m].isEmpty()) continue;
            l->lineas.push_back({m, nullptr});
            for (const RegistroPtr& a : porMes[m])
                l->lineas.push_back({m, a});
        }
        const bool vacio = l->lineas.empty();
        // Every row is one ruled line high. At least one row is needed to hold the message of an
        // empty list.
        std::vector<int> alturas(std::max<size_t>(1, l->lineas.size()), 1);
        lista->fijar(
            std::move(alturas),
            [l, vacio, hoy, todosLosMeses, yo](int i) {
                // Can happen only in the narrow layout, since the wide one always has its
                // headings.
                if (vacio) {
                    LineaSeccion f;
                    f.vacio = true;
                    f.lineas << QList<Trozo>{Trozo{
                        QStringLiteral("No hay aniversarios. Pulsa + para añadir cumpleaños, santos…")}};
                    return f;
                }
                const Lineas::Linea& x = l->lineas[size_t(i)];
                // The current month's heading is red in the wide layout only.
                if (!x.a) return filaMes(x.mes, todosLosMeses && x.mes == hoy.month(), todosLosMeses, yo);
                return filaAniversario(x.a, hoy, yo);
            },
            conservar);
    };
    if (ancho()) {
        // With two entries in January and none in the other five months, this page has 6 headings
        // and 2 entries, 8 rows.
        llenar(lista(0), {1, 2, 3, 4, 5, 6}, true);
        llenar(lista(1), {7, 8, 9, 10, 11, 12}, true);
    } else {
        llenar(lista(0), mesesDesde(hoy.month()), false);
    }
}
