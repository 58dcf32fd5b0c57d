/*
 * Fills the agenda with a sample client and takes pictures of the client screens at two window
 * sizes. The sample is saved through the shared Almacen, with policies, appointments and a folder
 * of files, and its id is what the screens are then opened with. For each size the window is led
 * through Nav from the list to a search, the client's page and its documents, with events
 * processed in between so that the screens can catch up. The window and the Almacen must be ready
 * beforehand, and the sample data stays in the agenda afterwards.
 */
#include "capturas_clientes.h"

#include "base/reloj.h"
#include "datos/almacen.h"
#include "main/pantallas/pestanas.h"
#include "marco/nav.h"
#include "seguros/carpetas.h"
#include "seguros/pantallas/documentos_cliente.h"
#include "seguros/pantallas/ficha_cliente.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QScrollArea>
#include <QTextStream>
#include <QTimer>

namespace {

// Keeps events running while it waits, as a plain sleep would stop painting and timers. The body
// runs before the time is tested, so even 0 ms processes events once.
void esperar(int ms) {
    QElapsedTimer t;
    t.start();
    do
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    while (t.elapsed() < ms);
}

// The client is saved first because the policies and appointments carry its id. Each call saves
// another client, so capturarClientes calls it once for both sizes.
QString clienteDeMuestra() {
    Almacen& a = Almacen::yo();
    const RegistroPtr c =
        a.guardar(QStringLiteral("cliente"), {{"tipoCliente", "Particular"},
                                              {"nombre", "María Dolores"},
                                              {"apellidos", "Fernández de la Peña Ortiz"},
                                              {"dni", "12345678Z"},
                                              {"fechaNacimiento", "1971-04-23"},
                                              {"fechaCarnet", "1990-09-10"},
                                              {"telefono", "925 123 456"},
                                              {"movil", "600 111 222"},
                                              {"email", "mdolores@example.com"},
                                              {"direccion", "C/ Comercio 14, 2º B"},
                                              {"cp", "45001"},
                                              {"poblacion", "Toledo"},
                                              {"provincia", "Toledo"},
                                              {"iban", "ES91 2100 0418 4502 0005 1332"},
                                              {"profesion", "Farmacéutica"},
                                              {"notas", "Prefiere que la llamen por la tarde."}});
    const QString hoy = Reloj::actual().hoy().toString(Qt::ISODate);
    // A date almost a year ago whose anniversary is 12 days away: on 2025-03-10 it is 2024-03-22.
    const QString pronto = Reloj::actual().hoy().addDays(12).addYears(-1).toString(Qt::ISODate);
    // extra names the one field that changes with the kind of policy, and valorExtra is its value.
    // The plate of the Moto row is the text capturarClientes searches for, so the two must change
    // together.
    const struct {
        const char* ramo;
        const char* compania;
        const char* estado;
        const char* prima;
        const char* extra;
        const char* valorExtra;
    } polizas[] = {
        {"Automóvil", "Mapfre", "Vigente", "512,40", "matricula", "1234BCD"},
        {"Hogar", "Allianz", "Vigente", "286,00", "riesgo", "C/ Comercio 14, Toledo"},
        {"Vida", "Santalucía", "Vigente", "190,00", "capitalFallecimiento", "60000"},
        {"Salud", "AXA", "En trámite", "1.140,00", "copago", "Sin copago"},
        {"Moto", "Pelayo", "Vigente", "98,75", "matricula", "5678FGH"},
        {"Decesos", "Ocaso", "Anulada", "75,00", "riesgo", "Familia"},
    };
    // n goes up inside the "numero" entry, and a braced list is evaluated from left to right, so
    // the entries after it see the new value. The first policy is P-10451, "Anual", and expires on
    // pronto; the second is P-10452, "Semestral", and expires four months from today.
    int n = 0;
    for (const auto& p : polizas) {
        json::object d{{"clienteId", aJ(c->id)},
                       {"ramo", p.ramo},
                       {"compania", p.compania},
                       {"numero", aJ(QStringLiteral("P-%1").arg(10450 + ++n))},
                       {"estado", p.estado},
                       {"renovacion", "Anual"},
                       {"formaPago", n % 2 ? "Anual" : "Semestral"},
                       {"efecto", aJ(hoy)},
                       {"vencimiento",
                        aJ(n == 1 ? pronto : Reloj::actual().hoy().addMonths(n * 2).toString(Qt::ISODate))},
                       {"prima", p.prima}};
        d[p.extra] = p.valorExtra;
        a.guardar(QStringLiteral("poliza"), d);
    }
    // The dates fall 20 days ahead and then 25, 70 and 115 days back, so there is one appointment
    // to come and three past ones.
    for (int i = 0; i < 4; ++i)
        a.guardar(QStringLiteral("cita"),
                  {{"clienteId", aJ(c->id)},
                   {"titulo", aJ(QStringLiteral("Revisión de pólizas %1").arg(i + 1))},
                   {"fecha", aJ(Reloj::actual().hoy().addDays(20 - i * 45).toString(Qt::ISODate))},
                   {"hora", "10:30"}});
    const QString carpeta = asegurarCarpeta(*a.porId(c->id));
    for (const char* nombre :
         {"Póliza automóvil 2025.PDF", "DNI anverso.jpg", "Recibo hogar.pdf",
          "Carta de condiciones particulares de la póliza de vida firmada.docx", "notas.txt"}) {
        // The files are filler with just a name and a size, 3000 bytes for each byte of the name:
        // notas.txt has 9, so it takes 27000. One that cannot be opened is skipped.
        QFile f(carpeta + QDir::separator() + QString::fromUtf8(nombre));
        if (f.open(QIODevice::WriteOnly)) f.write(QByteArray(int(qstrlen(nombre)) * 3000, 'x'));
    }
    QDir(carpeta).mkdir(QStringLiteral("Eliminados"));
    return c->id;
}

// Tab animations are finished and events get 30 ms before the grab, so that the picture does not
// catch a tab strip halfway. The image format comes from the extension in nombre.
bool guardar(QWidget& ventana, const QDir& destino, const QString& nombre) {
    for (Pestanas* tira : ventana.findChildren<Pestanas*>())
        tira->terminarAnimacion();
    esperar(30);
    if (ventana.grab().save(destino.filePath(nombre))) return true;
    QTextStream(stderr) << "no se ha podido guardar " << nombre << "\n";
    return false;
}

} // namespace

// Returns the number of pictures, 8 when all goes well, or -1 at the first one that cannot be
// saved; those already written stay in destino.
int capturarClientes(QWidget& ventana, const QDir& destino) {
    const QString id = clienteDeMuestra();
    int hechas = 0;
    for (const QSize& t : {QSize(1360, 860), QSize(560, 700)}) {
        ventana.resize(t);
        const QString prefijo = QStringLiteral("clientes_%1x%2_").arg(t.width()).arg(t.height());
        // Clears the search left by the previous size, which would otherwise still filter the
        // list.
        Nav::yo().buscar(QString());
        esperar(50);
        if (!guardar(ventana, destino, prefijo + QStringLiteral("1_listado.png"))) return -1;
        // Searches by the plate of a policy, not by anything in the client's own record.
        Nav::yo().buscar(QStringLiteral("5678FGH"));
        esperar(50);
        if (!guardar(ventana, destino, prefijo + QStringLiteral("2_busqueda_matricula.png"))) return -1;
        Nav::yo().abrirCliente(id);
        esperar(50);
        // The folder is read in the background: the picture shows it read.
        if (auto* panel = ventana.findChild<DocumentosCliente*>(); panel && panel->leyendo()) {
            QEventLoop bucle;
            QObject::connect(panel, &DocumentosCliente::listado, &bucle, &QEventLoop::quit);
            // Puts a limit of five seconds on the wait, so a folder whose reading never ends
            // cannot hang the run; the picture is then taken as things are.
            QTimer::singleShot(5000, &bucle, &QEventLoop::quit);
            bucle.exec();
        }
        if (!guardar(ventana, destino, prefijo + QStringLiteral("3_ficha.png"))) return -1;
        // On one page the documents come last: scrolled into view.
        if (auto* panel = ventana.findChild<DocumentosCliente*>()) {
            // Climbs from the panel to the nearest scroll area around it and stops there. If there
            // is none, nothing moves and the picture is taken all the same.
            for (QWidget* w = panel->parentWidget(); w; w = w->parentWidget())
                if (auto* area = qobject_cast<QScrollArea*>(w)) {
                    area->ensureWidgetVisible(panel, 0, 0);
                    break;
                }
        }
        esperar(30);
        if (!guardar(ventana, destino, prefijo + QStringLiteral("4_documentos.png"))) return -1;
        // The client is closed so that the next size starts again from the list.
        Nav::yo().cerrarCliente();
        hechas += 4;
    }
    return hechas;
}
