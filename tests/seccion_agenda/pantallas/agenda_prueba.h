#pragma once

#include "comun/pantallas/lista_pintada.h"
#include "comun/pantallas/modal.h"
#include "datos/almacen.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

// Helpers of the agenda's screen tests.

inline RegistroPtr nuevaCita(const QString& titulo, const QString& fecha, const QString& hora = {},
                             json::object mas = {}) {
    mas["titulo"] = aJ(titulo);
    mas["fecha"] = aJ(fecha);
    if (!hora.isEmpty()) mas["hora"] = aJ(hora);
    return Almacen::yo().guardar("cita", mas);
}

inline int numeroCitas() {
    return int(Almacen::yo().lista("cita").size());
}

// A click on a point of a painted list (brought into view first).
inline void clicEn(ListaPintada* lista, const QPoint& p) {
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, p);
}

// Chooses an entry of the next popup menu, as a user would with the keyboard. The test fails when
// no menu opens or the menu has no such entry; an empty `entrada` closes the menu without a choice.
inline void alAbrirseMenu(const QString& entrada, QStringList* vistas = nullptr, QString* marcada = nullptr,
                          int intentos = 200) {
    QTimer::singleShot(0, [=] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            if (intentos > 0)
                alAbrirseMenu(entrada, vistas, marcada, intentos - 1);
            else
                QTest::qFail("no se abrió el menú", __FILE__, __LINE__);
            return;
        }
        for (QAction* a : menu->actions()) {
            if (vistas) *vistas << a->text();
            if (marcada && a->isChecked()) *marcada = a->text();
        }
        for (QAction* a : menu->actions()) {
            if (a->text() == entrada) {
                menu->setActiveAction(a);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        menu->close();
        if (!entrada.isEmpty())
            QTest::qFail(qPrintable(QStringLiteral("el menú no tiene «%1»").arg(entrada)), __FILE__,
                         __LINE__);
    });
}
