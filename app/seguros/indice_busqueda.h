#pragma once

#include "datos/marca_almacen.h"
#include "datos/registro.h"

#include <QHash>
#include <QList>
#include <array>
#include <vector>

// The client search, answering exactly as the plain scan (every client's text folded and
// compacted at every keystroke) but without redoing that work: the folded and compact texts of a
// client live as long as the client and its policies keep the same record values, and a small
// bit set of the 1-, 2- and 3-character pieces of those texts rules out most clients before any
// substring search (a piece missing from the set cannot be in the text).
class IndiceBusqueda {
public:
    QList<RegistroPtr> buscar(const QString& consulta);

private:
    static constexpr int kBits = 4096;
    using Huella = std::array<quint64, kBits / 64>;

    struct Cliente {
        RegistroPtr cliente;
        QList<RegistroPtr> polizas;
        QString normal;
        QString compacto;
        Huella huella{};
    };
    // The pieces of a needle, ready to test against a client's bit set.
    struct Aguja {
        QString texto;
        std::vector<quint32> bits;
    };

    void actualizar();
    static void calcular(Cliente& c);
    static Aguja aguja(const QString& texto);
    static bool puedeContener(const Huella& h, const Aguja& a);

    MarcaAlmacen m_marca;
    std::vector<Cliente> m_clientes;
    QHash<QString, size_t> m_porId;
};

IndiceBusqueda& indiceBusqueda();
