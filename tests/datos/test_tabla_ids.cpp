#include "datos/almacen.h"
#include "datos/tabla_ids.h"

#include "entorno_prueba.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <unordered_map>
#include <vector>

namespace {

// Ids as peers make them, mixed with short and long ones that share their beginnings.
QString idAlAzar(QRandomGenerator& g, int distintos) {
    const quint32 n = g.bounded(quint32(distintos));
    switch (n % 4) {
    case 0:
        return QString::number(n);
    case 1:
        return QStringLiteral("cf1e20de4bc9-%1").arg(n);
    case 2:
        return QStringLiteral("cli-") + QString(int(n % 7) + 1, QChar(u'ñ')) + QString::number(n);
    default:
        return QString::number(n, 36).repeated(int(n % 5) + 1);
    }
}

} // namespace

class TestTablaIds : public QObject {
    Q_OBJECT

private slots:
    // The table against a plain map from id to position, fed the same ids in the same order:
    // every id finds the place of its first appearance, absent ids find nothing. With a million
    // ids, tens of them share the table's 32 hash bits with another id: those are told apart by
    // the record's id.
    void contraUnMapa_data() {
        QTest::addColumn<int>("cuantos");
        QTest::addColumn<int>("distintos");
        QTest::addColumn<bool>("reservar");
        QTest::newRow("vacía") << 0 << 1 << false;
        QTest::newRow("una") << 1 << 1 << false;
        QTest::newRow("todas repetidas") << 500 << 3 << false;
        QTest::newRow("la mitad repetidas") << 20000 << 10000 << false;
        QTest::newRow("reservada de antemano") << 20000 << 1000000 << true;
        QTest::newRow("un millón") << 1000000 << 4000000 << false;
    }
    void contraUnMapa() {
        QFETCH(int, cuantos);
        QFETCH(int, distintos);
        QFETCH(bool, reservar);
        QRandomGenerator g(quint32(cuantos) * 31 + quint32(distintos));
        std::vector<QString> ids; // the "records": position → id
        std::unordered_map<QString, size_t> mapa;
        TablaIds tabla;
        if (reservar) tabla.reserve(size_t(cuantos));
        const auto idDe = [&](size_t p) -> const QString& { return ids.at(p); };
        for (int k = 0; k < cuantos; ++k) {
            const QString id = idAlAzar(g, distintos);
            const auto [pos, nuevo] = tabla.buscarOPoner(id, ids.size(), idDe);
            const auto [it, nuevoEnMapa] = mapa.try_emplace(id, ids.size());
            QCOMPARE(nuevo, nuevoEnMapa);
            QCOMPARE(pos, it->second);
            if (nuevo) ids.push_back(id);
        }
        QCOMPARE(tabla.size(), mapa.size());
        for (const auto& [id, pos] : mapa)
            QCOMPARE(tabla.buscar(id, idDe), pos);
        for (const QString& ausente :
             {QString(), QStringLiteral(""), QStringLiteral("no-está"), QStringLiteral("-1")})
            QCOMPARE(tabla.buscar(ausente, idDe), TablaIds::npos);
        tabla.clear();
        QCOMPARE(tabla.size(), size_t(0));
        if (!ids.empty()) QCOMPARE(tabla.buscar(ids.front(), idDe), TablaIds::npos);
    }

    // In the store: a load whose file repeats an id keeps the later record in the place of the
    // first, every id is found after the table has grown, and a record saved later goes to the end.
    void enElAlmacen() {
        EntornoPrueba entorno;
        QByteArray texto = R"({"registros":[)";
        const int n = 3000;
        for (int k = 0; k < n; ++k)
            texto += QStringLiteral(R"({"id":"r%1","tipo":"nota","mod":%2,"datos":{"texto":"v%2"}},)")
                         .arg(k)
                         .arg(k)
                         .toUtf8();
        texto += R"({"id":"r7","tipo":"nota","mod":99999,"datos":{"texto":"última"}}]})";
        const QString ruta = entorno.raiz() + QStringLiteral("/prueba.json");
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(texto);
        f.close();
        Almacen& a = Almacen::yo();
        a.cargarDe(ruta);
        QCOMPARE(a.registros().size(), size_t(n));
        QCOMPARE(a.registros()[7]->s("texto"), QStringLiteral("última"));
        for (int k = 0; k < n; k += 97)
            QCOMPARE(a.porId(QStringLiteral("r%1").arg(k)).get(), a.registros()[size_t(k)].get());
        QVERIFY(!a.porId(QStringLiteral("r%1").arg(n)));
        const RegistroPtr nuevo = a.guardar(QStringLiteral("nota"), json::object{{"texto", "nueva"}});
        QCOMPARE(a.registros().back().get(), a.porId(nuevo->id).get());
        QCOMPARE(a.registros().size(), size_t(n + 1));
    }
};

QTEST_GUILESS_MAIN(TestTablaIds)
#include "test_tabla_ids.moc"
