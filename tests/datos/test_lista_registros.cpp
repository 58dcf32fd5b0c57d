#include "datos/lista_registros.h"

#include <QRandomGenerator>
#include <QTest>
#include <vector>

namespace {

RegistroPtr reg(const QString& id) {
    auto r = std::make_shared<Registro>();
    r->id = id;
    r->tipo = QStringLiteral("nota");
    return r;
}

// The list against the plain vector it stands for: same size, same records in the same places,
// by index and by iteration.
bool igual(const ListaRegistros& l, const std::vector<RegistroPtr>& v) {
    if (l.size() != v.size() || l.empty() != v.empty()) return false;
    for (size_t i = 0; i < v.size(); ++i)
        if (l[i].get() != v[i].get()) return false;
    size_t i = 0;
    for (const RegistroPtr& r : l)
        if (i >= v.size() || r.get() != v[i++].get()) return false;
    if (i != v.size()) return false;
    return v.empty() || (l.front().get() == v.front().get() && l.back().get() == v.back().get());
}

} // namespace

class TestListaRegistros : public QObject {
    Q_OBJECT

    static constexpr size_t K = ListaRegistros::kTrozo;

private slots:
    void llenar_data() {
        QTest::addColumn<int>("n");
        for (size_t n : {size_t(0), size_t(1), K - 1, K, K + 1, 2 * K, 3 * K + 5})
            QTest::newRow(qPrintable(QString::number(n))) << int(n);
    }
    void llenar() {
        QFETCH(int, n);
        ListaRegistros l;
        std::vector<RegistroPtr> v;
        for (int i = 0; i < n; ++i) {
            v.push_back(reg(QString::number(i)));
            l.push_back(v.back());
        }
        QVERIFY(igual(l, v));
        l.clear();
        QVERIFY(igual(l, {}));
        // Usable again after clearing.
        l.push_back(reg("x"));
        QCOMPARE(l.size(), size_t(1));
        QCOMPARE(l[0]->id, QStringLiteral("x"));
    }

    // A copy is a snapshot: whatever the original does afterwards (replace a record in a chunk it
    // shares, append into a shared last chunk, clear), the copy keeps what it held, and the
    // other way round.
    void copiaInstantanea() {
        ListaRegistros l;
        std::vector<RegistroPtr> v;
        for (size_t i = 0; i < 2 * K + 10; ++i) {
            v.push_back(reg(QString::number(i)));
            l.push_back(v.back());
        }
        const ListaRegistros foto = l;
        const std::vector<RegistroPtr> vFoto = v;

        v[5] = reg("nuevo-5");
        l.set(5, v[5]);
        v[2 * K + 3] = reg("nuevo-fin");
        l.set(2 * K + 3, v[2 * K + 3]);
        v.push_back(reg("añadido"));
        l.push_back(v.back());
        QVERIFY(igual(l, v));
        QVERIFY(igual(foto, vFoto));

        ListaRegistros otra = foto;
        otra.set(K, reg("en la otra"));
        QVERIFY(igual(foto, vFoto));
        QVERIFY(igual(l, v));

        l.clear();
        QVERIFY(igual(foto, vFoto));
    }

    // Random pushes, replacements, copies and clears against the plain vector.
    void comoUnVector() {
        QRandomGenerator rng(20251215);
        ListaRegistros l;
        std::vector<RegistroPtr> v;
        std::vector<std::pair<ListaRegistros, std::vector<RegistroPtr>>> fotos;
        size_t mayor = 0;
        for (int paso = 0; paso < 20000; ++paso) {
            const int que = rng.bounded(1000);
            if (que < 700 || v.empty()) {
                v.push_back(reg(QString::number(paso)));
                l.push_back(v.back());
            } else if (que < 995) {
                const size_t i = rng.bounded(quint32(v.size()));
                v[i] = reg(QStringLiteral("s%1").arg(paso));
                l.set(i, v[i]);
            } else if (que < 999) {
                fotos.emplace_back(l, v);
            } else if (rng.bounded(8) == 0) {
                l.clear();
                v.clear();
            }
            mayor = std::max(mayor, v.size());
        }
        QVERIFY(mayor > 3 * K);
        QVERIFY(igual(l, v));
        for (const auto& [foto, vFoto] : fotos)
            QVERIFY(igual(foto, vFoto));
    }
};

QTEST_GUILESS_MAIN(TestListaRegistros)
#include "test_lista_registros.moc"
