#pragma once

#include "postgres_prueba.h"
#include "servidor_prueba.h"

#include <QTest>
#include <memory>

// The test servers' services on new databases of a PostgreSQL server of their own, for as long
// as this lives; on SQLite files again afterwards.
class BasesPostgres {
public:
    BasesPostgres() {
        if (m_pg.arrancado()) ServidorPrueba::usarBasesDe([this] { return m_pg.nuevaBase(); });
    }
    ~BasesPostgres() { ServidorPrueba::usarBasesDe({}); }
    BasesPostgres(const BasesPostgres&) = delete;
    BasesPostgres& operator=(const BasesPostgres&) = delete;
    const PostgresPrueba& servidor() const { return m_pg; }

private:
    PostgresPrueba m_pg;
};

// Runs the test class `Prueba` (built from whether its services use PostgreSQL) twice: on SQLite,
// then on PostgreSQL. The sum of both runs' failures.
template <class Prueba> int enSqliteYPostgres(int argc, char** argv) {
    Prueba enSqlite(false);
    int fallos = QTest::qExec(&enSqlite, argc, argv);
    Prueba enPostgres(true);
    fallos += QTest::qExec(&enPostgres, argc, argv);
    return fallos;
}
