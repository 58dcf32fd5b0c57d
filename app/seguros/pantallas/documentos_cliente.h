#pragma once

#include "comun/pantallas/lista_pintada.h"
#include "datos/registro.h"
#include "seguros/carpetas.h"
#include "seguros/documentos.h"

#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QToolButton;
class Temporizador;

// The documents of the folder as painted lines: icon, name, date and size, and the "Más" menu.
class ListaDocumentos : public ListaPintada {
    Q_OBJECT
public:
    explicit ListaDocumentos(QWidget* padre = nullptr);
    void fijar(QList<Documento> documentos);
    const QList<Documento>& documentos() const { return m_documentos; }
    static QRect rectMenu(int ancho);
    std::function<void(const Documento&)> alAbrir;
    std::function<void(const Documento&)> alMenu; // the menu button of a line
    std::function<void(const Documento&)> alQuitar;

    QString textoFila(int i) const override;
    QString nombreDestino(int i, int k) const override {
        return k == 1 ? ayuda(i, rectMenu(viewport()->width()).center()) : QString();
    }
    bool conMenu(int) const override { return bool(alMenu); }
    void abrirMenuFila(int i) override;
    bool conEliminar(int) const override { return bool(alQuitar); }
    void eliminarFila(int i) override;

protected:
    void pintarFila(QPainter& p, int i, const QRect& r, const QPoint& encima) const override;
    bool tocable(int i, const QPoint& enFila) const override { return true; }
    void tocar(int i, const QPoint& enFila) override;
    QString ayuda(int i, const QPoint& enFila) const override;
    QList<QRect> destinos(int i, int ancho) const override;

private:
    QList<Documento> m_documentos;
};

// The drop area: a tinted box that takes a click (the file dialog) and shows a turning mark
// while a copy runs.
class ZonaSoltar : public QWidget {
    Q_OBJECT
public:
    explicit ZonaSoltar(std::function<void()> alPulsar, QWidget* padre = nullptr);
    ~ZonaSoltar() override;
    void fijarOcupado(bool ocupado);
    bool ocupado() const { return m_ocupado; }
    // How far the work under way went, 0 to 100 (shown while busy); -1 when it does not say.
    void fijarProgreso(int porcentaje);
    int progreso() const { return m_progreso; }
    // What the area says now.
    QString texto() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    std::function<void()> m_alPulsar;
    bool m_ocupado = false;
    int m_progreso = -1;
    int m_paso = 0;
    std::unique_ptr<Temporizador> m_giro;
};

// The client's documents panel: the folder's files, the drop area and the per-file actions. It
// reads the folder at every refresh, off the UI thread, and keeps no list of its own. Files
// dropped on the window while it exists are copied into the folder off the UI thread.
class DocumentosCliente : public QWidget {
    Q_OBJECT
public:
    explicit DocumentosCliente(RegistroPtr cliente, QWidget* padre = nullptr);

    // Reads the folder again; the list shown changes when the reading arrives (`listado`).
    void refrescar();
    // Whether the reading asked for last has not arrived yet.
    bool leyendo() const { return m_mostrado != m_pedido; }
    // Waits until the readings of every panel under way have ended (their results are then posted
    // to the event loop).
    static void esperarLecturas();
    // Copies the files into the client's folder (dropped or chosen).
    void guardar(const QStringList& rutas);
    void examinar();
    void abrirCarpeta();
    void abrir(const Documento& d);
    void mostrarEnCarpeta(const Documento& d);
    void quitar(const Documento& d);

    bool ocupado() const { return m_copias > 0; }
    // The client as the store holds it now (the given record when the store has none).
    RegistroPtr cliente() const;
    QString carpeta() const;
    QLabel* cabecera() const { return m_cabecera; }
    QLabel* lineaRuta() const { return m_ruta; }
    ZonaSoltar* zona() const { return m_zona; }
    ListaDocumentos* lista() const { return m_lista; }

signals:
    // A copy finished and its message was shown: the files copied, and the failure if any.
    void copiaTerminada(int copiados, const QString& error);
    // The reading asked for last arrived and is shown.
    void listado();
    // A "Quitar" finished (its message, if any, shown and a new reading asked for): why nothing
    // was moved, empty when the document went to "Eliminados".
    void quitado(const QString& error);

private:
    // Whether the path, links followed, is under the base folder of the clients.
    bool permitido(const QString& ruta) const;
    // The same for a document, with a short message when it is not.
    bool documentoPermitido(const Documento& d);
    void terminarCopia(const CopiaCarpeta& r);
    void terminarQuitar(const QString& nombre, const QString& error);
    // A function for a worker that shows on the drop area how far it went.
    std::function<void(qint64, qint64)> avisarProgreso();
    void mostrarListado(quint64 pedido, const QString& lineaRuta, const QList<Documento>& docs);
    void menu(const Documento& d);

    RegistroPtr m_cliente;
    int m_copias = 0;
    quint64 m_pedido = 0;   // the last reading asked for
    quint64 m_mostrado = 0; // the last one shown
    QLabel* m_cabecera = nullptr;
    QLabel* m_ruta = nullptr;
    ZonaSoltar* m_zona = nullptr;
    ListaDocumentos* m_lista = nullptr;
};
