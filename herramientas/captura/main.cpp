// agenda_captura CARPETA: opens the program's main window as agenda_quelmar does (the engine loads
// data/app.so and the agenda of $APPDATA), then saves one PNG of the window per tab and per size
// into CARPETA: 1360x860, 900x700 and 560x700. Every optional tab is switched on first (in memory
// and in that agenda, so point $APPDATA at a copy) and the reminder at opening off, so that no
// dialog stands in front of the pages. scripts/captura.sh prepares such a copy.
#include "capturas_clientes.h"
#include "datos/almacen.h"
#include "host_window.h"
#include "main/pantallas/pestanas.h"
#include "marco/catalogo_pestanas.h"
#include "marco/nav.h"
#include "motor/proyecto_motor.h"
#include "secciones.h"
#include "seguros/pantallas/lista_polizas.h"
#include "seguros/pantallas/pagina_resumen.h"
#include "seguros/pantallas/seccion_polizas.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTextStream>

int capturarConfiguracion(QWidget& ventana, const QDir& destino);

namespace {

void esperar(int ms) {
    QElapsedTimer t;
    t.start();
    do
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    while (t.elapsed() < ms);
}

// The screen of a policy tab on show (screens replaced a moment ago may still be waiting to go).
SeccionPolizas* pantallaPolizas(QWidget& ventana, const QString& grupo) {
    for (SeccionPolizas* s : ventana.findChildren<SeccionPolizas*>())
        if (s->isVisible() && s->grupo() == grupo && s->busqueda()) return s;
    return nullptr;
}

// The policy tabs in use: a motor policy chosen (its page on the right), a search typed, and the
// cancelled home policies; at the sizes given.
int capturarPolizas(HostWindow& ventana, const QDir& destino, const QList<QSize>& tamanos) {
    int hechas = 0;
    for (const QSize& t : tamanos) {
        ventana.resize(t);
        const QString prefijo = QStringLiteral("%1x%2_polizas_").arg(t.width()).arg(t.height());
        Nav::yo().ir(QStringLiteral("autos"));
        esperar(50);
        if (auto* s = pantallaPolizas(ventana, QStringLiteral("autos"))) {
            if (s->libro()->dosPaginas() && s->lista()->numeroFilas() > 1)
                s->tocar(s->lista()->polizas().at(1));
            esperar(20);
            hechas += ventana.grab().save(destino.filePath(prefijo + QStringLiteral("autos_elegida.png")));
            s->busqueda()->setText(QStringLiteral("gar 12"));
            s->fijarTexto(QStringLiteral("gar 12"));
            esperar(20);
            hechas += ventana.grab().save(destino.filePath(prefijo + QStringLiteral("autos_busqueda.png")));
        }
        Nav::yo().ir(QStringLiteral("hogar"));
        esperar(50);
        if (auto* s = pantallaPolizas(ventana, QStringLiteral("hogar"))) {
            s->fijarEstado(QStringLiteral("Anulada"));
            esperar(20);
            hechas += ventana.grab().save(destino.filePath(prefijo + QStringLiteral("hogar_anuladas.png")));
        }
    }
    // The portfolio summary, as the clients tab shows it on its right page.
    std::unique_ptr<PantallaPestana> resumen(crearResumen());
    resumen->resize(662, 740);
    resumen->show();
    esperar(20);
    hechas += resumen->grab().save(destino.filePath(QStringLiteral("resumen_662x740.png")));
    return hechas;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        err << "uso: agenda_captura CARPETA\n";
        return 2;
    }
    const QDir destino(args[1]);
    if (!QDir().mkpath(destino.path())) {
        err << "no se puede crear " << destino.path() << "\n";
        return 1;
    }

    HostWindow ventana(ProyectoMotor::junto(QApplication::applicationDirPath(), {args[0]}));
    if (!ventana.crear()) {
        err << "no se ha podido crear la ventana\n";
        return 1;
    }
    json::array extra;
    for (const char* id : {"tareas", "llamadas", "aniversarios", "notas", "direcciones"})
        extra.emplace_back(id);
    Almacen::yo().guardarConfig({{"pestanasExtra", extra}, {"avisoAlAbrir", false}});
    esperar(50);

    const QList<QSize> tamanos{{1360, 860}, {900, 700}, {560, 700}};
    int hechas = 0;
    for (const QSize& t : tamanos) {
        ventana.resize(t);
        esperar(50);
        int n = 0;
        for (const Pestana& p : pestanasVisibles()) {
            Nav::yo().ir(p.id);
            esperar(30);
            for (Pestanas* tira : ventana.findChildren<Pestanas*>())
                tira->terminarAnimacion();
            esperar(10);
            const QString nombre = QStringLiteral("%1x%2_%3_%4.png")
                                       .arg(t.width())
                                       .arg(t.height())
                                       .arg(++n, 2, 10, QLatin1Char('0'))
                                       .arg(p.id);
            if (!ventana.grab().save(destino.filePath(nombre))) {
                err << "no se ha podido guardar " << nombre << "\n";
                return 1;
            }
            ++hechas;
        }
    }
    hechas += capturarSecciones(ventana, destino);
    hechas += capturarConfiguracion(ventana, destino);
    if (const int clientes = capturarClientes(ventana, destino); clientes >= 0)
        hechas += clientes;
    else
        return 1;
    hechas += capturarPolizas(ventana, destino, {{1360, 860}, {560, 700}});
    err << hechas << " capturas en " << destino.path() << "\n";
    ventana.close();
    return 0;
}
