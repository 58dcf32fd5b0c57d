#pragma once

// The computers of a test that share one agenda through the real service: each is a data folder
// of its own; the single store is switched between them as a computer would start (saved,
// discarded, loaded again from that computer's file, which runs the start-up pass).
#include "datos/almacen.h"

#include <QMap>
#include <QSignalSpy>
#include <QString>
#include <QStringList>

using Foto = QMap<QString, QString>;

inline QString huella(const Registro& r, bool conSucio) {
    QString t = r.tipo + u'|' + QString::number(r.mod) + u'|' + (r.borrado ? u'B' : u'-') + u'|' +
                aQ(json::serialize(r.datos));
    if (conSucio) t += r.sucio ? QStringLiteral("|sucio") : QStringLiteral("|limpio");
    return t;
}

// Every record of the store in force, deleted ones included.
inline Foto foto() {
    Foto f;
    for (const RegistroPtr& r : Almacen::yo().registros())
        f[r->id] = huella(*r, true);
    return f;
}

inline bool esperarFin(QSignalSpy& fin) {
    return !fin.isEmpty() || fin.wait(15000);
}

// The computers of the test and which of them is in force.
class Equipos {
public:
    Equipos(const QString& raiz, const QString& url, const QString& clave, int n)
        : Equipos(raiz, QStringList{url}, clave, n) {}
    // Computer k syncs through the service `urls[k % urls.size()]` (several services on one
    // base, as behind a balancer).
    Equipos(const QString& raiz, const QStringList& urls, const QString& clave, int n)
        : m_urls(urls), m_clave(clave) {
        for (int k = 0; k < n; ++k)
            m_ficheros << raiz + QStringLiteral("/pc%1/agenda.json").arg(k);
    }

    int actual() const { return m_actual; }

    // Puts computer `n` in force; its start-up pass must succeed.
    bool usar(int n) {
        if (n == m_actual) return true;
        if (m_actual >= 0) {
            if (!quieto()) return false;
            Almacen::yo().guardarYa();
            if (!Almacen::yo().esperarGuardado()) return false;
        }
        Almacen::reiniciar();
        Almacen& a = Almacen::yo();
        QSignalSpy fin(&a, &Almacen::sincronizado);
        a.cargarDe(m_ficheros[n]);
        if (a.servidor().isEmpty())
            a.cambiarServidor(m_urls[n % m_urls.size()], m_clave); // first start of this computer
        m_actual = n;
        return esperarFin(fin) && fin.last().at(0).toBool();
    }

    // One pass on the computer in force, or the end of the one under way.
    bool pasar() {
        QSignalSpy fin(&Almacen::yo(), &Almacen::sincronizado);
        Almacen::yo().sincronizar();
        return esperarFin(fin) && fin.last().at(0).toBool();
    }

    // A pass on computer `n`: a switch runs one at start-up.
    bool pasarEn(int n) { return n == m_actual ? pasar() : usar(n); }

    // Every computer passes twice in turn: whatever any of them had is everywhere afterwards.
    bool ronda() {
        for (int vuelta = 0; vuelta < 2; ++vuelta)
            for (int k = 0; k < m_ficheros.size(); ++k)
                if (!pasarEn(k)) return false;
        return true;
    }

    // Closes the computer in force as at the end of a working day.
    bool apagar() {
        if (m_actual < 0) return true;
        if (!quieto()) return false;
        Almacen::yo().guardarYa();
        const bool ok = Almacen::yo().esperarGuardado();
        Almacen::reiniciar();
        m_actual = -1;
        return ok;
    }

    bool quieto() {
        if (!Almacen::yo().sincronizando()) return true;
        QSignalSpy fin(&Almacen::yo(), &Almacen::sincronizado);
        return esperarFin(fin);
    }

private:
    QStringList m_urls;
    QString m_clave;
    QStringList m_ficheros;
    int m_actual = -1;
};
