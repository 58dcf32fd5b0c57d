#pragma once

#include "configuracion/companias_ramos.h"

#include <QWidget>
#include <optional>

class QComboBox;
class QVBoxLayout;

// The companies and branches block of the settings tab, made from the settings at every change
// of them. It keeps no state: every answer goes to the settings record and comes back from it.
class BloqueCompanias : public QWidget {
    Q_OBJECT
public:
    explicit BloqueCompanias(QWidget* padre = nullptr);

    // Makes the rows again when the companies or branches changed since the last time.
    void refrescar();

    // The company editor (nothing: a new company).
    void editarCompania(const std::optional<Compania>& c);
    void abrirWeb(const Compania& c);
    void quitarWeb(const Compania& c);
    void eliminarCompania(const Compania& c);
    void nuevoRamo();
    void quitarRamoDeLaLista(const QString& ramo);
    // The group drop-down of a branch row, by its name (null when the branch is not listed).
    QComboBox* listaGrupo(const QString& ramo) const;

private:
    void construir();

    QVBoxLayout* m_capa;
    QWidget* m_contenido = nullptr;
    std::string m_firma;
};
