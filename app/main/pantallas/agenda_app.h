#pragma once

#include <QStringList>
#include <QWidget>

class Carpeta;

// The application object: the root view that the engine puts into the main window. It carries
// the title, the colour scheme derived from the seed colour (also the window's background) and
// holds the desk, its home screen, for the whole run.
class AgendaApp : public QWidget {
    Q_OBJECT
public:
    static const QString kTitulo;

    explicit AgendaApp(const QStringList& argumentos = {}, QWidget* padre = nullptr);
    Carpeta* carpeta() const { return m_carpeta; }
    // What the user is told when the store starts empty because its files were set aside.
    static QString textoAgendaApartada(const QStringList& apartados, bool conServidor);
    // What the user is told when the backup was opened because the agenda file was damaged.
    static QString textoCopiaAbierta(const QString& danado);
    // Closing while the last save failed: one more try, then the question (keep the program
    // open, save a copy in a folder of the user's choice, or quit). True when it may close.
    bool puedeCerrar();

protected:
    bool eventFilter(QObject* objeto, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void avisarAgendaApartada();
    void avisarCopiaAbierta();

    Carpeta* m_carpeta;
    bool m_mostrada = false;
    bool m_preguntando = false;
};
