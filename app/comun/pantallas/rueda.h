#pragma once

#include <QObject>

// The mouse wheel over a drop-down, a spin box or a date or time box changes its value only while
// that control has the keyboard; otherwise the wheel goes on to what holds it, so that a form or
// a page scrolls under the pointer instead of a choice changing unseen. Such controls take the
// keyboard on a click or Tab, never on the wheel alone.
//
// One filter for the whole application, installed once (`instalar`) before the first window.
class FiltroRueda : public QObject {
    Q_OBJECT
public:
    // Installs the filter on the running application; later calls do nothing.
    static void instalar();
    // Whether the filter is installed on the running application.
    static bool instalado();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    using QObject::QObject;
};
