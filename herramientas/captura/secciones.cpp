// The office sections' states that showing a tab alone does not reach: the address book with an
// entry's card open and the notepad with a note open, on two pages and on the narrow window's
// page of its own.
#include "secciones.h"

#include "datos/almacen.h"
#include "main/pantallas/pestanas.h"
#include "marco/nav.h"
#include "secciones/direcciones.h"
#include "secciones/notas.h"
#include "secciones/pantallas/seccion_direcciones.h"
#include "secciones/pantallas/seccion_notas.h"

#include <QApplication>
#include <QElapsedTimer>

namespace {

void asentar(QWidget& ventana) {
    QElapsedTimer t;
    t.start();
    do
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    while (t.elapsed() < 40);
    for (Pestanas* tira : ventana.findChildren<Pestanas*>())
        tira->terminarAnimacion();
    QApplication::processEvents();
}

} // namespace

int capturarSecciones(QWidget& ventana, const QDir& destino) {
    int hechas = 0;
    // The entry with the most to show: the first one with calls noted from it, else the first.
    QString contacto, nota;
    const QList<RegistroPtr> contactos = contactosListados(QString(), QString());
    for (const RegistroPtr& l : Almacen::yo().lista(QStringLiteral("llamada")))
        if (!l->s("contactoId").isEmpty() && Almacen::yo().porId(l->s("contactoId"))) {
            contacto = l->s("contactoId");
            break;
        }
    if (contacto.isEmpty() && !contactos.isEmpty()) contacto = contactos.first()->id;
    if (const QList<RegistroPtr> notas = notasOrdenadas(); !notas.isEmpty()) nota = notas.first()->id;

    for (const QSize& t : {QSize(1360, 860), QSize(560, 700)}) {
        ventana.resize(t);
        asentar(ventana);
        auto guardar = [&](const char* que) {
            const QString nombre =
                QStringLiteral("%1x%2_abierta_%3.png").arg(t.width()).arg(t.height()).arg(QLatin1String(que));
            if (ventana.grab().save(destino.filePath(nombre))) ++hechas;
        };
        const bool ancho = t.width() >= 980;
        if (!contacto.isEmpty()) {
            Nav::yo().ir(QStringLiteral("direcciones"));
            asentar(ventana);
            if (auto* s = ventana.findChild<SeccionDirecciones*>()) {
                if (ancho)
                    s->seleccionar(contacto);
                else
                    s->verFicha(contacto);
                asentar(ventana);
                guardar("direcciones");
            }
        }
        if (!nota.isEmpty()) {
            Nav::yo().ir(QStringLiteral("notas"));
            asentar(ventana);
            if (auto* s = ventana.findChild<SeccionNotas*>()) {
                if (ancho)
                    s->seleccionar(nota);
                else
                    s->abrirMovil(nota);
                asentar(ventana);
                guardar("notas");
            }
        }
        Nav::yo().ir(QStringLiteral("agenda"));
        asentar(ventana);
    }
    return hechas;
}
