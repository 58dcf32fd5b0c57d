#pragma once

#include "base/formatos.h"
#include "comun/pantallas/filas_formulario.h"
#include "comun/pantallas/formulario.h"
#include "comun/pantallas/modal.h"
#include "comun/pantallas/pagina.h"
#include "datos/almacen.h"
#include "entorno_prueba.h"
#include "secciones/pantallas/lista_seccion.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>

// Helpers of the office sections' screen tests.

// The bench of a section's screen test: for each test function (`abrir` in init, `cerrar` in
// cleanup) a clean environment with its manual clock and a window of its own, and on it the
// section S under test.
template <class S> class BancoSeccion {
public:
    void abrir() {
        m_entorno = std::make_unique<EntornoPrueba>();
        m_ventana = ventanaDePrueba(1300, 800);
    }
    void cerrar() {
        m_ventana.reset();
        m_entorno.reset();
    }
    EntornoPrueba& entorno() { return *m_entorno; }
    QWidget* ventana() { return m_ventana.get(); }
    // The section on two pages or on one, shown in the window at a size of that layout.
    S* pantalla(bool ancho) {
        auto* s = new S(ancho, m_ventana.get());
        s->resize(ancho ? 1200 : 560, 700);
        s->show();
        QApplication::processEvents();
        return s;
    }

private:
    std::unique_ptr<EntornoPrueba> m_entorno;
    std::unique_ptr<QWidget> m_ventana;
};

// Answers the next modal dialog of class T with `accion`. The flag it gives turns true when the
// dialog came: a test checks it, so a dialog that never opened fails instead of passing quietly.
// Every answer given here closes its dialog; one left open fails the test (and is closed, so
// that the test does not wait on it).
template <class T> std::shared_ptr<bool> responder(std::function<void(T*)> accion) {
    auto abierto = std::make_shared<bool>(false);
    alAbrirse<T>([abierto, accion](T* d) {
        *abierto = true;
        QPointer<T> dialogo(d);
        accion(d);
        if (dialogo && dialogo->isVisible()) {
            if (!QTest::currentTestFailed())
                QTest::qFail("el diálogo sigue abierto tras responderle", __FILE__, __LINE__);
            while (auto* m = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                m->reject();
        }
    });
    return abierto;
}

// Types `texto` into the text field of `clave`, as a user would (the form reads its text fields
// when it accepts).
inline void escribir(Formulario* f, const QString& clave, const QString& texto) {
    auto* fila = qobject_cast<FilaTexto*>(f->fila(clave));
    QVERIFY2(fila, qPrintable(clave));
    auto* linea = qobject_cast<QLineEdit*>(fila->control());
    QVERIFY2(linea, qPrintable(clave));
    linea->setText(texto);
}

// What a record form showed when it opened.
struct FormularioVisto {
    QString titulo;
    json::object valores;
    bool borrar = false;
    QColor color;
};
inline std::shared_ptr<bool> responderFormulario(FormularioVisto* visto,
                                                 std::function<void(Formulario*)> fin) {
    return responder<Formulario>([visto, fin](Formulario* f) {
        if (visto) {
            visto->titulo = f->titulo();
            visto->valores = f->valores();
            visto->borrar = f->findChild<QPushButton*>(QStringLiteral("borrar")) != nullptr;
            visto->color = f->color();
        }
        fin(f);
    });
}

inline QString textoDeMapa(const json::object& o, const char* clave) {
    const json::value* v = o.if_contains(clave);
    return v ? textoDe(*v) : QString();
}

// The texts of every line of a list (see LineaSeccion::textoPlano).
inline QStringList textos(const ListaSeccion* l) {
    QStringList res;
    for (int i = 0; i < l->numeroFilas(); ++i)
        res << l->fila(i).textoPlano();
    return res;
}

// The content of line i without margin and right end.
inline QString contenido(const ListaSeccion* l, int i) {
    QStringList lineas;
    for (const QList<Trozo>& t : l->fila(i).lineas) {
        QString s;
        for (const Trozo& p : t)
            s += p.texto;
        lineas << s;
    }
    return lineas.join(QLatin1Char('\n'));
}

// A click on line i, on its content or on its check box, as a user would (scrolled into view).
inline void clicFila(ListaSeccion* l, int i) {
    l->mostrarFila(i);
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->puntoContenido(i));
}
inline void clicCasilla(ListaSeccion* l, int i) {
    l->mostrarFila(i);
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->rectCasilla(i).center());
}

// A header button of a page by the name it is read out with (its tooltip without the shortcut).
inline QToolButton* botonDe(const Pagina* p, const QString& tooltip) {
    if (!p) return nullptr;
    for (QWidget* w : p->acciones())
        if (auto* b = qobject_cast<QToolButton*>(w); b && b->accessibleName() == tooltip) return b;
    return nullptr;
}
