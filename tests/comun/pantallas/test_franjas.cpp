/*
 * Checks that painting in horizontal bands gives exactly the pixels of painting in one go. One
 * helper renders the same fill twice, whole and banded, into equal images that are then compared
 * bit for bit across scales and clips. The remaining tests look at the parts beneath: how many
 * rows a band may have under a given painter transform, how the zone is split and the clip
 * restored, and whether a scroll bar drawn through the banded style matches the application's own.
 */
#include "comun/pantallas/franjas.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <functional>

namespace {

enum class Relleno { degradado, pixmap, mosaico, color };

QPixmap translucido(const QSize& tam, qreal escala) {
    QPixmap pm(tam * escala);
    pm.setDevicePixelRatio(escala);
    // A new pixmap holds undefined pixels, and the area outside the rounded corners is never
    // drawn.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 30, 30), 2));
    p.setBrush(QColor(30, 90, 200, 120));
    // The pen is 2 wide and centred on the outline, so insetting by 1 keeps the whole stroke
    // inside the pixmap.
    p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(tam)).adjusted(1, 1, -1, -1), 7, 7);
    return pm;
}

// A strip with a pattern along both directions, so that a tile started at the wrong place shows.
QPixmap tira() {
    // The 13 rows do not divide a 64-row band: 64 = 4 × 13 + 12, so a band starting 64 rows down
    // must begin at tile row 12. The colours are translucent, so a row painted twice at a seam
    // would show as well.
    QImage img(9, 13, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixelColor(x, y, QColor(20 * x, 15 * y, 100, 60 + 10 * ((x + y) % 7)));
    return QPixmap::fromImage(img);
}

// The same fill into a fresh image, in one piece or in bands, under the given clip of the
// engine (as a window's repaint sets it: the parts its children leave uncovered).
QImage pintar(Relleno relleno, qreal escala, const QRegion& sistema, bool franjas) {
    QImage img(QSize(320, 300) * escala, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(escala);
    img.fill(QColor(250, 250, 240));
    // Set before the painter begins, as a window's repaint does.
    img.paintEngine()->setSystemClip(sistema);
    QPainter p(&img);
    const QRect zona(13, 7, 281, 263);
    // Runs from (13, 7) to (293, 269), the corners of the whole zone; a gradient restarted in each
    // band would give other colours.
    QLinearGradient g(zona.topLeft(), zona.bottomRight());
    g.setColorAt(0, QColor(10, 40, 80, 200));
    g.setColorAt(1, QColor(90, 10, 40, 140));
    // Built on the first call rather than at load time, because a QPixmap needs the application
    // object to exist.
    static const QPixmap pm1 = translucido(zona.size(), 1), pm2 = translucido(zona.size(), 2);
    // Scale 1.25 also takes the ratio 1 pixmap, so there the painter has to resample it.
    const QPixmap& pm = escala == 2 ? pm2 : pm1;
    switch (relleno) {
    case Relleno::degradado:
        franjas ? rellenarPorFranjas(p, zona, g) : p.fillRect(zona, g);
        break;
    case Relleno::color:
        franjas ? rellenarPorFranjas(p, zona, QColor(0, 120, 0, 90))
                : p.fillRect(zona, QColor(0, 120, 0, 90));
        break;
    case Relleno::pixmap:
        franjas ? pixmapPorFranjas(p, zona.topLeft(), pm) : p.drawPixmap(zona.topLeft(), pm);
        break;
    case Relleno::mosaico:
        franjas ? mosaicoPorFranjas(p, zona, tira()) : p.drawTiledPixmap(zona, tira());
        break;
    }
    // Ends painting before the image is handed back, since a paint device must not go away under
    // an active painter.
    p.end();
    return img;
}

} // namespace

// Qt Test calls each slot ending in _data first, then runs the slot of the same name once per row
// it added.
class TestFranjas : public QObject {
    Q_OBJECT
private slots:
    void mismosPixelesQueDeUnaVez_data() {
        QTest::addColumn<int>("relleno");
        QTest::addColumn<qreal>("escala");
        QTest::addColumn<bool>("recortado");
        const std::pair<Relleno, const char*> rellenos[] = {{Relleno::degradado, "degradado"},
                                                            {Relleno::color, "color"},
                                                            {Relleno::pixmap, "pixmap"},
                                                            {Relleno::mosaico, "mosaico"}};
        // 4 fills × 3 scales × 2 clip settings make 24 rows.
        for (const auto& [r, nombre] : rellenos)
            for (const qreal escala : {1.0, 2.0, 1.25})
                for (const bool recortado : {false, true})
                    QTest::addRow("%s x%.2f%s", nombre, escala, recortado ? " recortado" : "")
                        << int(r) << escala << recortado;
    }
    void mismosPixelesQueDeUnaVez() {
        QFETCH(int, relleno);
        QFETCH(qreal, escala);
        QFETCH(bool, recortado);
        // In device pixels: the window less two children, one across the middle of the fill.
        QRegion sistema;
        // Left empty, the region means no clip at all.
        if (recortado) {
            const QRect todo(QPoint(0, 0), QSize(320, 300) * escala);
            sistema = QRegion(todo) - QRegion(QRect(QPoint(60, 40), QSize(90, 150) * escala)) -
                      QRegion(QRect(QPoint(200, 0), QSize(30, 300) * escala));
            // Makes sure the clip really is made of several rectangles, not a plain one.
            QVERIFY(sistema.rectCount() > 1);
        }
        const QImage entera = pintar(Relleno(relleno), escala, sistema, false);
        const QImage porFranjas = pintar(Relleno(relleno), escala, sistema, true);
        QCOMPARE(porFranjas, entera);
        // The fill did paint something, and the clip kept it out of the children.
        QVERIFY(entera != pintar(Relleno(relleno), escala, QRegion(), false) || !recortado);
    }

    void franjasSoloSobreFilasEnteras_data() {
        QTest::addColumn<qreal>("escala");
        QTest::addColumn<QPointF>("desplazamiento");
        QTest::addColumn<int>("filas");
        QTest::newRow("x1") << 1.0 << QPointF(0, 0) << kFilasFranja;
        QTest::newRow("x1 desplazado") << 1.0 << QPointF(40, 17) << kFilasFranja;
        // 32 logical rows at scale 2 are 64 device rows, the same band height on the device.
        QTest::newRow("x2") << 2.0 << QPointF(0, 0) << kFilasFranja / 2;
        QTest::newRow("x1.25") << 1.25 << QPointF(0, 0) << 0;
        // Half a pixel down, row edges fall inside device rows, so 0 is expected: no banding. The
        // whole-pixel shift above keeps the full band.
        QTest::newRow("medio píxel") << 1.0 << QPointF(0, 0.5) << 0;
    }
    void franjasSoloSobreFilasEnteras() {
        QFETCH(qreal, escala);
        QFETCH(QPointF, desplazamiento);
        QFETCH(int, filas);
        QImage img(QSize(100, 100) * escala, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(escala);
        QPainter p(&img);
        p.translate(desplazamiento);
        QCOMPARE(filasFranja(p), filas);
    }

    void barraComoLaDelEstilo_data() {
        QTest::addColumn<int>("valor");
        QTest::addColumn<bool>("encima");
        QTest::newRow("arriba") << 0 << false;
        QTest::newRow("en medio") << 450 << false;
        QTest::newRow("abajo, con el puntero") << 1000 << true;
    }
    void barraComoLaDelEstilo() {
        // A scroll bar as high as a window, painted by the banded style and by the application's.
        QFETCH(int, valor);
        QFETCH(bool, encima);
        const auto pintada = [&](QStyle* estilo) {
            QScrollBar barra(Qt::Vertical);
            // Without a style the bar keeps the application's. setStyle does not take ownership,
            // so the shared style outlives the bar.
            if (estilo) barra.setStyle(estilo);
            barra.setRange(0, 1000);
            barra.setPageStep(120);
            barra.setValue(valor);
            barra.resize(barra.sizeHint().width(), 700);
            // Simulates the pointer being over the bar, as no real mouse event reaches it.
            barra.setAttribute(Qt::WA_UnderMouse, encima);
            return barra.grab().toImage();
        };
        // With a null style, pintada would fall back to the application's and the comparison below
        // would prove nothing.
        QVERIFY(estiloBarras());
        auto* proxy = qobject_cast<QProxyStyle*>(estiloBarras());
        QVERIFY(proxy);
        QCOMPARE(proxy->baseStyle()->name(), QApplication::style()->name());
        const QImage propia = pintada(nullptr);
        QVERIFY(propia.height() == 700);
        QCOMPARE(pintada(estiloBarras()), propia);
    }

    void cadaFranjaRecortadaASuParte() {
        QImage img(200, 300, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&img);
        QList<QRect> bandas;
        // The callback draws nothing; it only records the clip it finds on each call.
        porFranjas(p, QRect(5, 10, 100, 200), [&] { bandas << p.clipBoundingRect().toAlignedRect(); });
        // 200 rows in bands of 64: 64 + 64 + 64 + 8, one after the other, the whole zone.
        QCOMPARE(bandas.size(), 4);
        int y = 10;
        for (const QRect& b : std::as_const(bandas)) {
            QCOMPARE(b.top(), y);
            QCOMPARE(b.left(), 5);
            QCOMPARE(b.width(), 100);
            QVERIFY(b.height() <= kFilasFranja);
            // bottom() is the last row inside the rectangle, hence the + 1: bands start at 10, 74,
            // 138 and 202, and y ends at 210.
            y = b.bottom() + 1;
        }
        QCOMPARE(y, 210);
        // And the painter's own clip is back as it was.
        QVERIFY(!p.hasClipping());
    }
};

// Creates the QApplication that the pixmaps and scroll bars rely on.
QTEST_MAIN(TestFranjas)
#include "test_franjas.moc"
