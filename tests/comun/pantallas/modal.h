#pragma once

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

// Modal dialogs run their own event loop: a test hands the next one to `accion` from inside that
// loop. It gives the event loop a number of turns (no wall time) for a dialog of class T to be the
// active modal widget; when none comes, the test fails.
template <class T> void alAbrirse(std::function<void(T*)> accion, int intentos = 200) {
    QTimer::singleShot(0, [accion, intentos] {
        if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
            accion(d);
            // A failed check must not leave the test waiting on an open dialog (closed without
            // asking anything, as a form holding changes would).
            if (QTest::currentTestFailed())
                while (auto* m = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    m->done(QDialog::Rejected);
            return;
        }
        if (intentos > 0)
            alAbrirse<T>(accion, intentos - 1);
        else
            QTest::qFail("no se abrió el diálogo esperado", __FILE__, __LINE__);
    });
}

// A shown window for dialogs to lie over.
inline std::unique_ptr<QWidget> ventanaDePrueba(int ancho = 1000, int alto = 800) {
    auto w = std::make_unique<QWidget>();
    w->resize(ancho, alto);
    w->show();
    return w;
}
