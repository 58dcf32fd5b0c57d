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

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void avisarAgendaApartada();

    Carpeta* m_carpeta;
    bool m_mostrada = false;
};
