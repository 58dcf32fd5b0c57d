// Values that no form of this program writes but another computer (or a hand-edited file) can:
// huge or absurd amounts, days of notice far outside any choice, times that are no time of the
// day, an end before the start. Each kind has one reading, the same for what a screen shows and
// for what is summed.
#include "base/formatos.h"
#include "datos/almacen.h"
#include "entorno_prueba.h"
#include "referencias_polizas.h"
#include "seccion_agenda/filas_dia.h"
#include "seguros/datos_ficha.h"
#include "seguros/importes.h"
#include "seguros/periodos_renovacion.h"
#include "seguros/renovaciones.h"

#include <QTest>
#include <cmath>

// Today in these tests is Friday 7 March 2025 (EntornoPrueba's clock).
namespace {

const QDate kHoy(2025, 3, 7);

RegistroPtr poliza(const QString& clienteId, const QString& prima,
                   const QString& vencimiento = "2024-03-20") {
    return Almacen::yo().guardar("poliza", {{"clienteId", aJ(clienteId)},
                                            {"ramo", "Hogar"},
                                            {"compania", "Mapfre"},
                                            {"estado", "Vigente"},
                                            {"renovacion", "Anual"},
                                            {"formaPago", "Anual"},
                                            {"vencimiento", aJ(vencimiento)},
                                            {"prima", aJ(prima)}});
}

bool casiIgual(double a, double b) {
    return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(b));
}

} // namespace

class TestValoresAjenos : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoPrueba> m_entorno;

private slots:
    void init() { m_entorno = std::make_unique<EntornoPrueba>(); }
    void cleanup() { m_entorno.reset(); }

    // A premium typed here or arriving from elsewhere, beside an ordinary one of 100: how the
    // policy shows it, and what every total (the renewals tab, the portfolio summary's "Primas en
    // vigor", the client file, the policy tabs' reference sum) makes of it.
    void importes_data() {
        QTest::addColumn<QString>("prima");
        QTest::addColumn<QString>("mostrado");
        QTest::addColumn<double>("sumado");
        QTest::newRow("normal") << "1.234,56" << QStringLiteral("1.234,56 €") << 1234.56;
        QTest::newRow("negativa") << "-50" << QStringLiteral("-50,00 €") << -50.0;
        QTest::newRow("el límite") << "1000000000000" << QStringLiteral("1.000.000.000.000,00 €") << 1e12;
        QTest::newRow("el límite negativo")
            << "-1000000000000" << QStringLiteral("-1.000.000.000.000,00 €") << -1e12;
        QTest::newRow("justo encima") << "1000000000000,01" << QStringLiteral("1000000000000,01") << 0.0;
        QTest::newRow("1e308") << "1e308" << QStringLiteral("1e308") << 0.0;
        QTest::newRow("veinte nueves negativos")
            << "-99999999999999999999" << QStringLiteral("-99999999999999999999") << 0.0;
        QTest::newRow("más allá de double") << "1e999" << QStringLiteral("1e999") << 0.0;
        QTest::newRow("NaN") << "NaN" << QStringLiteral("NaN") << 0.0;
        QTest::newRow("Infinity con blancos") << " Infinity " << QStringLiteral("Infinity") << 0.0;
        QTest::newRow("no es un número") << "mucho" << QStringLiteral("0,00 €") << 0.0;
        QTest::newRow("vacía") << "" << QString() << 0.0;
    }
    void importes() {
        QFETCH(QString, prima);
        QFETCH(QString, mostrado);
        QFETCH(double, sumado);
        const RegistroPtr c = Almacen::yo().guardar("cliente", {{"nombre", "Ana"}, {"apellidos", "López"}});
        const RegistroPtr rara = poliza(c->id, prima);
        const RegistroPtr normal = poliza(c->id, "100");
        const double total = sumado + 100;

        QCOMPARE(textoImporte(prima), mostrado);
        QVERIFY(casiIgual(importeSumable(prima), sumado));

        // Renewals tab: both renew on 20 March, within the coming 30 days.
        const RenovacionesPeriodo p = renovacionesPeriodo(rango("proximos", kHoy, 30));
        QCOMPARE(p.pendientes.size(), 2);
        QVERIFY2(casiIgual(p.primasPendientes, total), qPrintable(QString::number(p.primasPendientes)));
        for (const Renovacion& r : p.pendientes)
            if (r.poliza->id == rara->id) {
                const QString detalle = textoFilaRenovacion(r, kHoy).detalle;
                if (mostrado.isEmpty())
                    QVERIFY(!detalle.contains(QStringLiteral("€")));
                else
                    QVERIFY2(detalle.endsWith(QStringLiteral(" · ") + mostrado), qPrintable(detalle));
            }

        // Portfolio summary: never a blank "Primas en vigor".
        const DatosResumen d = datosResumen(kHoy);
        QVERIFY(casiIgual(d.primas, total));
        QVERIFY(!euros(d.primas).isEmpty());

        // Client file: the card and the total.
        const QList<RegistroPtr> ambas{rara, normal};
        QVERIFY(casiIgual(totalPrimas(ambas).value_or(-1), total));
        const QString renovacion = textosTarjeta(*rara, kHoy, 30).renovacion;
        if (!mostrado.isEmpty()) QVERIFY2(renovacion.contains(mostrado), qPrintable(renovacion));

        // The plain reference sum of the policy tabs reads premiums the same way.
        QVERIFY(casiIgual(referencia::primas(ambas), total));
    }

    // "diasAviso" and "diasAvisoAlAbrir" as another computer may have saved them.
    void diasDeAviso_data() {
        QTest::addColumn<QByteArray>("valor");
        QTest::addColumn<int>("dias");
        QTest::newRow("una opción") << QByteArray("45") << 45;
        QTest::newRow("con decimales") << QByteArray("45.9") << 45;
        QTest::newRow("cero") << QByteArray("0") << 0;
        QTest::newRow("negativo") << QByteArray("-5") << 0;
        QTest::newRow("negativo enorme (se daba la vuelta)") << QByteArray("-100000000000") << 0;
        QTest::newRow("positivo enorme") << QByteArray("100000000000") << 3650;
        QTest::newRow("sin signo de 64 bits") << QByteArray("18446744073709551615") << 3650;
        QTest::newRow("1e300") << QByteArray("1e300") << 3650;
        QTest::newRow("-1e300") << QByteArray("-1e300") << 0;
        QTest::newRow("el límite") << QByteArray("3650") << 3650;
    }
    void diasDeAviso() {
        QFETCH(QByteArray, valor);
        QFETCH(int, dias);
        const json::value v = json::parse(std::string_view(valor.constData(), size_t(valor.size())));
        Almacen& a = Almacen::yo();
        a.guardarConfig({{"diasAviso", v}, {"diasAvisoAlAbrir", v}});
        const RegistroPtr c = a.guardar("cliente", {{"nombre", "Ana"}});
        poliza(c->id, "100"); // renews every 20 March: the first in 13 days
        int renuevan = 0;
        for (QDate f(2025, 3, 20); f <= kHoy.addDays(dias); f = f.addYears(1))
            ++renuevan;

        QCOMPARE(a.diasAviso(), dias);
        QCOMPARE(textoMenuPeriodo("proximos", a.diasAviso()), QStringLiteral("Próximos %1 días").arg(dias));
        const Periodo p = rango("proximos", kHoy, a.diasAviso());
        QCOMPARE(p.hasta, kHoy.addDays(dias));
        QCOMPARE(renovacionesPeriodo(p).pendientes.size(), renuevan);
        const DatosResumen d = datosResumen(kHoy);
        QCOMPARE(tituloRenovacionesResumen(d.dias, int(d.pendientes.size())),
                 QStringLiteral("RENOVACIONES DE LOS PRÓXIMOS %1 DÍAS (%2)").arg(dias).arg(renuevan));
        const std::optional<AvisoAlAbrir> aviso = prepararAvisoAlAbrir();
        QVERIFY(aviso);
        QCOMPARE(aviso->dias, dias);
        QCOMPARE(aviso->pendientes.size(), renuevan);
    }

    // An appointment's time and end on the day page: the hour row it goes to (or the group
    // without time) and the time text of its box.
    void horasDeCitas_data() {
        QTest::addColumn<QString>("hora");
        QTest::addColumn<QString>("horaFin");
        QTest::addColumn<QString>("fila"); // the hour row's mark, or "" for the group without time
        QTest::addColumn<QString>("texto");
        QTest::newRow("con fin") << "09:30"
                                 << "10:15"
                                 << "09:00" << QStringLiteral("09:30–10:15");
        QTest::newRow("fin igual al inicio") << "10:00"
                                             << "10:00"
                                             << "10:00" << QStringLiteral("10:00–10:00");
        QTest::newRow("fin antes del inicio") << "10:00"
                                              << "09:00"
                                              << "10:00" << QStringLiteral("10:00");
        QTest::newRow("fin que no es hora") << "23:59"
                                            << "25:00"
                                            << "23:00" << QStringLiteral("23:59");
        QTest::newRow("medianoche") << "00:00"
                                    << ""
                                    << "00:00" << QStringLiteral("00:00");
        QTest::newRow("99:99") << "99:99"
                               << ""
                               << "" << QStringLiteral("99:99");
        QTest::newRow("99:99 con fin") << "99:99"
                                       << "10:00"
                                       << "" << QStringLiteral("99:99");
        QTest::newRow("24:00") << "24:00"
                               << ""
                               << "" << QStringLiteral("24:00");
        QTest::newRow("minutos 60") << "10:60"
                                    << ""
                                    << "" << QStringLiteral("10:60");
        QTest::newRow("una cifra") << "7:05"
                                   << ""
                                   << "" << QStringLiteral("7:05");
        QTest::newRow("texto") << "mañana"
                               << ""
                               << "" << QStringLiteral("mañana");
        QTest::newRow("cifras de otra escritura") << "٠٩:٣٠"
                                                  << ""
                                                  << "" << QStringLiteral("٠٩:٣٠");
    }
    void horasDeCitas() {
        QFETCH(QString, hora);
        QFETCH(QString, horaFin);
        QFETCH(QString, fila);
        QFETCH(QString, texto);
        const RegistroPtr c = Almacen::yo().guardar(
            "cita",
            {{"titulo", "Firma"}, {"fecha", "2025-03-10"}, {"hora", aJ(hora)}, {"horaFin", aJ(horaFin)}});
        QCOMPARE(textoCita(c).hora, texto);
        QCOMPARE(textoCita(c).completo(), texto + QStringLiteral("  Firma"));

        QStringList donde;
        for (const FilaDia& f : filasDia(QDate(2025, 3, 10), kHoy)) {
            if (f.tipo == FilaDia::Tipo::hora) QVERIFY2(minutosHora(f.textoMarca), qPrintable(f.textoMarca));
            for (const TextoCita& t : f.citas)
                if (t.cita == c) donde << (f.tipo == FilaDia::Tipo::hora ? f.textoMarca : QString());
        }
        QCOMPARE(donde, QStringList{fila});
    }
};

QTEST_GUILESS_MAIN(TestValoresAjenos)
#include "test_valores_ajenos.moc"
