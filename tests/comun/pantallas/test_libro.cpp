/*
 * Checks the notebook-style widgets by laying them out at chosen sizes and reading back their
 * geometry and their pixels. Painting is judged on real images: a widget is rendered or grabbed
 * into a QImage and points of it are compared with the colours of estilo, helped by two functions
 * that scan one column. Slots ending in _data fill the table that the slot of the same name reads
 * with QFETCH, one run per row. Positions are mostly derived from the estilo constants, so they
 * follow a change there, while heights such as 92 and 54 or the line spacing of 30 are written out
 * and have to be changed by hand.
 */
#include "comun/estilo.h"
#include "comun/glifos.h"
#include "comun/pantallas/anillas.h"
#include "comun/pantallas/boton_pagina.h"
#include "comun/pantallas/libro.h"
#include "comun/pantallas/pagina.h"
#include "comun/pantallas/rayado.h"
#include "comun/pantallas/recursos.h"
#include "comun/pantallas/renglon.h"
#include "comun/pantallas/vacio.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Makes n buttons with numbered tooltips and an empty action; botones(3) gives "Acción 0" to
// "Acción 2". They are created without a parent and nothing here deletes them, so they are meant
// to be handed straight to a page.
QList<QWidget*> botones(int n) {
    QList<QWidget*> res;
    for (int i = 0; i < n; ++i)
        res << botonPagina(glifo::anadir, QStringLiteral("Acción %1").arg(i), {});
    return res;
}

// Rows of the image whose pixel at x is the ruling's blue.
QList<int> filasAzules(const QImage& img, int x) {
    QList<int> res;
    // Scans from top to bottom, so the rows come out in ascending order and can be compared
    // directly with a written list. The match is exact: a line blended with its background would
    // not be found.
    for (int y = 0; y < img.height(); ++y)
        if (QColor(img.pixel(x, y)).rgb() == QColor(estilo::lineaAzul).rgb()) res << y;
    return res;
}

// Runs of painted pixels down a column.
int tramosPintados(const QImage& img, int x) {
    int n = 0;
    // Starting outside a run makes one that touches row 0 count too. For alphas 0, 9, 9, 0, 5 the
    // count goes up at the first 9 and at the 5, giving 2; two shapes that touch in this column
    // would count as one.
    bool dentro = false;
    for (int y = 0; y < img.height(); ++y) {
        const bool pintado = qAlpha(img.pixel(x, y)) > 0;
        if (pintado && !dentro) ++n;
        dentro = pintado;
    }
    return n;
}

} // namespace

class TestLibro : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the other slots. The Spanish button texts and the Monday week
    // start checked in textosDeQtEnEspanol depend on it.
    void initTestCase() { instalarTraducciones(); }

    // A line falls on each multiple of 30 strictly below the height. A body 90 high has rows 0 to
    // 89, so the line at 90 is out and two are left; 31 has just room for the one at 30, and 30
    // has none.
    void rayado_data() {
        QTest::addColumn<int>("alto");
        QTest::addColumn<QList<int>>("lineas");
        QTest::newRow("95") << 95 << QList<int>{30, 60, 90};
        QTest::newRow("90") << 90 << QList<int>{30, 60};
        QTest::newRow("31") << 31 << QList<int>{30};
        QTest::newRow("30") << 30 << QList<int>{};
    }
    void rayado() {
        QFETCH(int, alto);
        QFETCH(QList<int>, lineas);
        // Painted for real: the blue rows right of the margin, and the red margin line at 44.
        Rayado r;
        r.resize(300, alto);
        QImage img(r.size(), QImage::Format_ARGB32);
        // Starting fully transparent makes alpha 0 mean "not painted", which the last check of
        // this case reads.
        img.fill(Qt::transparent);
        // DrawChildren alone leaves out the window background that render() paints by default;
        // with it the whole image would be filled and the transparency check would fail.
        r.render(&img, {}, {}, QWidget::DrawChildren);
        QCOMPARE(filasAzules(img, 200), lineas);
        // The function that counts the lines must agree with what is painted.
        QCOMPARE(lineasRayado(alto), int(lineas.size()));
        // The row alto / 2 + 1 avoids the blue lines: it is 48, 46, 16 and 16 for the four
        // heights, none a multiple of 30, so the pixel shows the red line alone.
        QCOMPARE(QColor(img.pixel(estilo::margen, alto / 2 + 1)).rgb(), QColor(estilo::lineaRoja).rgb());
        // The next column is still transparent, so the margin line does not spread to the right
        // and the ruling paints no background of its own.
        QCOMPARE(qAlpha(img.pixel(estilo::margen + 1, 1)), 0);
    }

    void rayadoDePagina() {
        // The ruling starts at the top of the body, under the header.
        Pagina p(QStringLiteral("Agenda"), QColor(estilo::colorAgenda), new QWidget);
        // Adds the header and the shadow to 95 so that exactly 95 is left for the body, the same
        // height as the first row of rayado_data.
        p.resize(500, estilo::cabecera + 95 + estilo::sombraPagina);
        p.show();
        QCOMPARE(p.rayado()->height(), 95);
        const QImage img = p.grab().toImage();
        // The grabbed image has the page's coordinates, so the ruling's own position is added to
        // the column here and to the expected rows below.
        const int x = p.rayado()->x() + 200;
        QList<int> esperadas;
        for (int y : {30, 60, 90})
            esperadas << p.rayado()->y() + y;
        QCOMPARE(filasAzules(img, x), esperadas);
    }

    void rayadoDeUnaZona() {
        // A delegate rules only its row, with the lines where the whole page would have them.
        QImage img(200, 40, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        // The first rectangle is the whole page, the second the zone to paint. With the page
        // starting at -45 its lines fall at -15, 15, 45 and so on, and 15 is the one inside the 40
        // rows of the image.
        pintarRayado(p, QRect(0, -45, 200, 400), QRect(0, 0, 200, 40));
        p.end();
        QCOMPARE(filasAzules(img, 100), (QList<int>{15}));
    }

    // The count does not simply follow the height. At the 90 pixels per ring of the 450 row, 2000
    // would take about 22 rings but gets 12, and a height of 0 still gives 3.
    void anillas_data() {
        QTest::addColumn<int>("alto");
        QTest::addColumn<int>("anillas");
        QTest::newRow("200") << 200 << 3;
        QTest::newRow("2000") << 2000 << 12;
        QTest::newRow("450") << 450 << 5;
        QTest::newRow("0") << 0 << 3;
    }
    void anillas() {
        QFETCH(int, alto);
        QFETCH(int, anillas);
        QCOMPARE(Anillas::numeroAnillas(alto), anillas);
        // The row with height 0 checks the count alone: there is no image to paint on and the
        // rings have no room to be spread in.
        if (alto < 100) return;
        Anillas a;
        a.resize(estilo::anchoAnillas, alto);
        QCOMPARE(a.width(), estilo::anchoAnillas);
        QImage img(a.size(), QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        a.render(&img, {}, {}, QWidget::DrawChildren);
        // In the middle column a ring is one painted run, so the runs equal the rings as long as
        // some transparent pixel separates them.
        QCOMPARE(tramosPintados(img, estilo::anchoAnillas / 2), anillas);
        // Spread evenly: the gaps between ring centres differ by at most a pixel.
        const QList<QRect> r = Anillas::anillas(alto);
        // Starts at 2 because the gap between rings 0 and 1 is the reference for the others.
        // Centres are whole pixels, hence the tolerance of one.
        for (int i = 2; i < r.size(); ++i)
            QVERIFY(qAbs((r[i].center().y() - r[i - 1].center().y()) -
                         (r[1].center().y() - r[0].center().y())) <= 1);
        // bottom() is the last row of the rectangle, not the one after it, so it must be strictly
        // less than the height.
        QVERIFY(r.first().top() >= 0 && r.last().bottom() < alto);
    }

    // The header takes a second line, 92 instead of 54, when the page is narrower than 430 and has
    // three actions or more. Both are needed: 400 with 2 actions stays at 54 and so does 430 with
    // 5, while 429 with 4 goes to 92.
    void cabecera_data() {
        QTest::addColumn<int>("ancho");
        QTest::addColumn<int>("acciones");
        QTest::addColumn<int>("alto");
        QTest::newRow("400, 3 acciones") << 400 << 3 << 92;
        QTest::newRow("400, 2 acciones") << 400 << 2 << 54;
        QTest::newRow("430, 3 acciones") << 430 << 3 << 54;
        QTest::newRow("430, 5 acciones") << 430 << 5 << 54;
        QTest::newRow("429, 4 acciones") << 429 << 4 << 92;
    }
    void cabecera() {
        QFETCH(int, ancho);
        QFETCH(int, acciones);
        QFETCH(int, alto);
        // The title is the same long one in each run, so the expected height varies with the width
        // and the number of actions alone.
        Pagina p(QStringLiteral("Un título bastante largo para esta página"), QColor(estilo::colorAgenda),
                 new QWidget, botones(acciones));
        p.resize(ancho, 400);
        p.show();
        QCOMPARE(p.altoCabecera(), alto);
        QCOMPARE(p.rayado()->geometry().top(), p.papel().top() + alto);
        // The 3-wide rule in the page colour just above the body.
        const QImage img = p.grab().toImage();
        // Twenty pixels in from the paper's edge, to stay clear of a rounded corner.
        const int x = p.papel().left() + 20;
        // For a header of 54 these are rows 51, 52 and 53. The check after the loop asks that row
        // 50 be of another colour, which fixes the thickness at exactly three.
        for (int y = alto - 3; y < alto; ++y)
            QCOMPARE(QColor(img.pixel(x, p.papel().top() + y)).rgb(), QColor(estilo::colorAgenda).rgb());
        QVERIFY(QColor(img.pixel(x, p.papel().top() + alto - 4)).rgb() != QColor(estilo::colorAgenda).rgb());
        // Actions right-aligned, on the title's line or on a line of their own under it.
        const int derecha = p.papel().right() - estilo::paddingCabecera;
        QVERIFY2(
            qAbs(p.acciones().last()->geometry().right() - derecha) <= 1,
            qPrintable(QStringLiteral("%1 %2").arg(p.acciones().last()->geometry().right()).arg(derecha)));
        for (QWidget* a : p.acciones()) {
            QVERIFY(a->geometry().bottom() < p.papel().top() + alto - 3);
            // With two lines the buttons must start in the lower half of what is left above the
            // rule: (92 - 3) / 2 is 44 in whole numbers.
            if (alto == 92)
                QVERIFY(a->geometry().top() >= (92 - 3) / 2);
            else
                QVERIFY(a->geometry().top() >= 0);
        }
    }

    void libroDosPaginas() {
        auto* izq = new Pagina(QStringLiteral("Izquierda"), Qt::blue, new QWidget, {}, true);
        auto* der = new Pagina(QStringLiteral("Derecha"), Qt::red, new QWidget, botones(1), false);
        Libro l(true, izq, der);
        // This width need not divide evenly once the rings have taken theirs, so the two pages may
        // differ by one pixel.
        l.resize(1001, 600);
        l.show();
        QVERIFY(QTest::qWaitForWindowExposed(&l));
        QVERIFY(l.anillas());
        QVERIFY(qAbs(izq->width() - der->width()) <= 1);
        // QRect::right() is the last column inside, so adding 1 gives the first one after it.
        // Equality here means that page and rings touch with neither a gap nor an overlap.
        QCOMPARE(izq->geometry().right() + 1, l.anillas()->x());
        QCOMPARE(l.anillas()->geometry().right() + 1, der->x());
        QCOMPARE(der->geometry().right(), l.width() - 1);
        QCOMPARE(l.anillas()->height(), 600);
        QCOMPARE(l.anillas()->numeroAnillas(), 6);
        // The outer corners are rounded: the left page's top-left pixel is not paper, its
        // top-right one (by the rings) is.
        const QImage img = izq->grab().toImage();
        const QRect h = izq->papel();
        QVERIFY(QColor(img.pixel(h.left(), h.top())).rgb() != QColor(estilo::papel).rgb());
        QCOMPARE(QColor(img.pixel(h.right(), h.top())).rgb(), QColor(estilo::papel).rgb());
    }

    void libroUnaPagina() {
        auto* izq = new Pagina(QStringLiteral("Izquierda"), Qt::blue, new QWidget, {}, true);
        auto* der = new Pagina(QStringLiteral("Derecha"), Qt::red, new QWidget, {}, false);
        Libro l(false, izq, der);
        l.resize(700, 500);
        l.show();
        QVERIFY(QTest::qWaitForWindowExposed(&l));
        // A book of one page has no rings, so the pointer is null and must be tested before it is
        // used.
        QVERIFY(!l.anillas());
        QVERIFY(izq->isVisible());
        QVERIFY(!der->isVisible());
        // The left page takes the whole book; the right one exists but stays hidden.
        QCOMPARE(izq->geometry(), l.rect());
        // A page alone has two outer sides: both top corners rounded, a shadow on both sides.
        QVERIFY(izq->sola());
        const QImage img = izq->grab().toImage();
        const QRect h = izq->papel();
        QCOMPARE(h.left(), estilo::sombraPagina);
        // The last column is width - 1; leaving the shadow's width outside it mirrors the left
        // side.
        QCOMPARE(h.right(), izq->width() - 1 - estilo::sombraPagina);
        const QRgb papel = QColor(estilo::papel).rgb();
        QVERIFY(QColor(img.pixel(h.left(), h.top())).rgb() != papel);
        QVERIFY(QColor(img.pixel(h.right(), h.top())).rgb() != papel);
        QVERIFY(QColor(img.pixel(h.left(), h.bottom())).rgb() != papel);
        QVERIFY(QColor(img.pixel(h.right(), h.bottom())).rgb() != papel);
        // Twenty pixels in from the corners and one row down the sheet is plain paper, so the four
        // checks above fail because of the corners and not because the paper has another colour.
        QCOMPARE(QColor(img.pixel(h.left() + 20, h.top() + 1)).rgb(), papel);
        QCOMPARE(QColor(img.pixel(h.right() - 20, h.top() + 1)).rgb(), papel);
        // Symmetric: the shadow beside the right edge is the one beside the left edge.
        const int y = h.center().y();
        // Walks outwards from both edges at once. At the last step it reaches column 0 on the left
        // and width - 1 on the right, so the whole shadow is compared.
        for (int d = 1; d <= estilo::sombraPagina; ++d)
            QCOMPARE(QColor(img.pixel(h.right() + d, y)).rgba(), QColor(img.pixel(h.left() - d, y)).rgba());
    }

    void tituloCorto_data() {
        QTest::addColumn<int>("forma"); // 0 the title, 1 and 2 the shorter forms, 3 none fits
        QTest::newRow("cabe el largo") << 0;
        QTest::newRow("cabe el primero corto") << 1;
        QTest::newRow("cabe el más corto") << 2;
        QTest::newRow("no cabe ninguno") << 3;
    }
    void tituloCorto() {
        QFETCH(int, forma);
        const QStringList formas = {QStringLiteral("Miércoles, 23 dic 2026 · hoy"),
                                    QStringLiteral("Mié 23 dic 2026 · hoy"),
                                    QStringLiteral("Mié 23 dic · hoy")};
        // The page is never shown: tituloVisible() has to answer from the size given by resize().
        Pagina p(QString(), Qt::blue, new QWidget);
        // The full title goes first and the shorter forms after it, from long to short; the first
        // that fits is the one expected to be seen.
        p.setTitulo(formas[0], formas.mid(1));
        // Must be the font the header measures with, or the widths worked out below would not be
        // the real limits.
        const QFontMetrics fm(fuenteSerif(estilo::tituloPagina, true));
        // The room for the title is the sheet less the header's padding on both sides (and the
        // sheet's last column).
        const int extra = estilo::sombraPagina + 2 * estilo::paddingCabecera + 1;
        // For the last case the room is 10 pixels less than the shortest form needs, so that one
        // has to be cut.
        const int ancho =
            forma < 3 ? fm.horizontalAdvance(formas[forma]) : fm.horizontalAdvance(formas[2]) - 10;
        p.resize(ancho + extra, 300);
        // The room is just what this form needs: the longer one does not fit.
        if (forma > 0 && forma < 3) QVERIFY(fm.horizontalAdvance(formas[forma - 1]) > ancho);
        const QString visto = p.tituloVisible();
        if (forma < 3) {
            QCOMPARE(visto, formas[forma]);
        } else {
            QVERIFY(visto.endsWith(QChar(u'…')));
            // chopped(1) removes the ellipsis; what remains must be the beginning of the shortest
            // form, not of the full title.
            QVERIFY(formas[2].startsWith(visto.chopped(1)));
        }
        // Whatever is seen, titulo() still gives the full text.
        QCOMPARE(p.titulo(), formas[0]);
    }

    void renglon() {
        int toques = 0;
        auto* margen = new QLabel(QStringLiteral("9:00"));
        auto* extremo = new QLabel(QStringLiteral("fin"));
        Renglon r(
            margen, new QLabel(QStringLiteral("Cita")), [&] { ++toques; }, extremo);
        // Asks for a height of 10 on purpose: the row must keep to the height of a ruled line.
        r.resize(400, 10);
        r.show();
        QVERIFY(QTest::qWaitForWindowExposed(&r));
        QCOMPARE(r.height(), estilo::renglon);
        // The label in the margin sits in a cell of its own, and it is the cell that is as wide as
        // the margin.
        QCOMPARE(margen->parentWidget()->width(), estilo::margen);
        QCOMPARE(r.contenido()->x(), estilo::margen + estilo::huecoMargen);
        QCOMPARE(extremo->geometry().right(), 400 - estilo::huecoExtremo - 1);
        QTest::mouseClick(&r, Qt::LeftButton, {}, QPoint(200, 15));
        // A click on the contents must reach the row as well, so together with the click before it
        // the count is 2.
        QTest::mouseClick(r.contenido(), Qt::LeftButton);
        QCOMPARE(toques, 2);
        // Pressed inside and released outside is no tap.
        QTest::mousePress(&r, Qt::LeftButton, {}, QPoint(200, 15));
        QTest::mouseRelease(&r, Qt::LeftButton, {}, QPoint(200, 80));
        QCOMPARE(toques, 2);
    }

    void renglonInerte() {
        // Without a margin widget and without an action the row must still be built; it is then
        // not tappable and keeps the plain arrow cursor.
        Renglon r(nullptr, new QLabel(QStringLiteral("Nada")));
        r.show();
        QVERIFY(QTest::qWaitForWindowExposed(&r));
        QVERIFY(!r.tocable());
        QCOMPARE(r.cursor().shape(), Qt::ArrowCursor);
        QTest::mouseClick(&r, Qt::LeftButton); // nothing to run, nothing to break
    }

    void vacio() {
        Vacio v(QStringLiteral("No hay citas"));
        // The left margin is the indent from estilo; the other three are a fixed 12.
        QCOMPARE(v.contentsMargins(), QMargins(estilo::sangria, 12, 12, 12));
        QVERIFY(v.font().italic());
        QCOMPARE(v.palette().color(QPalette::WindowText).rgb(), QColor(estilo::gris).rgb());
        QCOMPARE(v.mensaje(), QStringLiteral("No hay citas"));
    }

    void botonDePagina() {
        int pulsado = 0;
        // These buttons have no parent to delete them, so the test owns them.
        std::unique_ptr<QToolButton> gris(
            botonPagina(glifo::anadir, QStringLiteral("Nueva cita"), [&] { ++pulsado; }));
        std::unique_ptr<QToolButton> rojo(botonPagina(glifo::anadir, QStringLiteral("Otra"), {}, Qt::red));
        QCOMPARE(gris->toolTip(), QStringLiteral("Nueva cita"));
        // The name is in the tooltip alone; the glyph is an icon and not text.
        QVERIFY(gris->text().isEmpty());
        gris->click();
        QCOMPARE(pulsado, 1);
        // The glyph is really drawn, in grey by default and in the colour given otherwise.
        const auto colorDominante = [](const QIcon& i) {
            const QImage img = i.pixmap(QSize(20, 20), 2.0).toImage().convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (qAlpha(img.pixel(x, y)) == 255) return QColor(img.pixel(x, y)).rgb();
            return QRgb(0);
        };
        QCOMPARE(colorDominante(gris->icon()), QColor(estilo::gris).rgb());
        QCOMPARE(colorDominante(rojo->icon()), QColor(Qt::red).rgb());
    }

    // Reached with Tab, a header button shows it in its colour; a click does not give it the
    // keyboard.
    void botonDePaginaConFocoSeVe() {
        QWidget ventana;
        ventana.resize(200, 100);
        QToolButton* b = botonPagina(glifo::anadir, QStringLiteral("Nueva cita"), {}, Qt::red, &ventana);
        b->move(20, 20);
        auto* antes = new QPushButton(QStringLiteral("Antes"), &ventana);
        antes->move(100, 20);
        // Fixes the order so that one Tab from the other button lands on this one.
        QWidget::setTabOrder(antes, b);
        ventana.show();
        ventana.activateWindow();
        // Keyboard focus needs an active window; without this wait the hasFocus() checks could
        // fail by chance.
        QVERIFY(QTest::qWaitForWindowActive(&ventana));
        QCOMPARE(b->focusPolicy(), Qt::TabFocus);
        antes->setFocus();
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(!b->hasFocus());
        // Taken after the click and before Tab, so the two images differ in the focus.
        const QImage sinFoco = b->grab().toImage();
        QTest::keyClick(antes, Qt::Key_Tab);
        QVERIFY(b->hasFocus());
        const QImage conFoco = b->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // Both are brought to the same format, so that the comparison is about pixels.
        QVERIFY(sinFoco.convertToFormat(QImage::Format_ARGB32) != conFoco);
        // The ring is in the button's colour, at its edge.
        int rojos = 0;
        // Counts the reddish pixels of row 1 with loose limits, as smoothing may soften the ring's
        // colour. They must fill more than a third of the width, at least 13 for a button 36 wide,
        // which a few stray pixels would not reach.
        for (int x = 0; x < conFoco.width(); ++x)
            if (QColor(conFoco.pixel(x, conFoco.height() / 2 > 1 ? 1 : 0)).red() > 200 &&
                QColor(conFoco.pixel(x, 1)).green() < 80)
                ++rojos;
        QVERIFY2(rojos > conFoco.width() / 3, qPrintable(QString::number(rojos)));
    }

    // A heading cut to its room keeps its count whole: the words give way.
    void cortarConCuenta_data() {
        // The widths are pixels: 2000 holds the whole heading, 260 and 120 do not, and the
        // narrower one shows that the count survives even when few words do.
        QTest::addColumn<int>("ancho");
        QTest::addColumn<bool>("entera");
        QTest::newRow("cabe") << 2000 << true;
        QTest::newRow("corta") << 260 << false;
        QTest::newRow("muy corta") << 120 << false;
    }
    void cortarConCuenta() {
        QFETCH(int, ancho);
        QFETCH(bool, entera);
        const QFontMetrics fm(fuentePx(estilo::textoPequeno + 1, QFont::Bold));
        const QString texto = QStringLiteral("RENOVACIONES DE LOS PRÓXIMOS 30 DÍAS (548)");
        const QString visto = elidirConCuenta(fm, texto, ancho);
        // Holds in all three cases: the count is part of the measured text, so keeping it must not
        // push the result past the room.
        QVERIFY2(fm.horizontalAdvance(visto) <= ancho, qPrintable(visto));
        if (entera) {
            QCOMPARE(visto, texto);
            return;
        }
        QVERIFY2(visto.endsWith(QStringLiteral("… (548)")), qPrintable(visto));
        // Some of the words must remain even at 120; an ellipsis and the count alone would not do.
        QVERIFY(visto.startsWith(QStringLiteral("RENOV")));
        // Without a count it is the usual cut.
        QCOMPARE(
            elidirConCuenta(fm, QStringLiteral("RENOVACIONES DE LOS PRÓXIMOS 30 DÍAS"), ancho),
            fm.elidedText(QStringLiteral("RENOVACIONES DE LOS PRÓXIMOS 30 DÍAS"), Qt::ElideRight, ancho));
    }

    void fuenteDeIconos() {
        const QString familia = cargarFuenteIconos();
        QVERIFY(!familia.isEmpty());
        // Qt silently uses another font when a family is unknown, so a name that is not empty
        // proves little; the glyph checks below show that the icons are there.
        QFont f(familia);
        QVERIFY(QFontMetrics(f).inFontUcs4(glifo::libro));
        QVERIFY(QFontMetrics(f).inFontUcs4(glifo::anadirPersona));
        // From the assets beside the library, not from the system.
        QVERIFY(QFile::exists(carpetaAssets() + QStringLiteral("/MaterialIcons-Regular.ttf")));
    }

    void textosDeQtEnEspanol() {
        // The box takes its labels from Qt's own translations, not from texts of the program.
        // QLocale() is the default locale of the process.
        QDialogButtonBox b(QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
        QCOMPARE(b.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));
        QCOMPARE(QLocale().firstDayOfWeek(), Qt::Monday);
    }
};

// Provides main() with the QApplication that widgets need. The moc file is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestLibro)
#include "test_libro.moc"
