/*
 * Finds and loads the icon font, builds the text fonts of the pages and turns icon code points
 * into pixmaps. An icon request runs from icono to pixmapIcono and, when the image is not yet
 * cached, to cargarFuenteIconos, which looks in carpetaAssets first. The outcome of the font
 * search, the serif family and the drawn pixmaps sit in function statics and last as long as the
 * process. A QApplication must exist before fonts or pixmaps are requested.
 */
#include "comun/pantallas/recursos.h"

#include "comun/estilo.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>
#include <QLocale>
#include <QPainter>
#include <QRawFont>
#include <dlfcn.h>

namespace {

const QLatin1String kFuenteIconos("MaterialIcons-Regular.ttf");

QString carpetaDeEstaBiblioteca() {
    Dl_info info{};
    // dladdr maps the address of this very function to the binary that contains it, so the folder
    // is the library's own even when the executable lives elsewhere.
    if (dladdr(reinterpret_cast<const void*>(&carpetaDeEstaBiblioteca), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return {};
}

} // namespace

QString carpetaAssets() {
    const QString junto = carpetaDeEstaBiblioteca();
    if (!junto.isEmpty() && QFileInfo::exists(junto + QStringLiteral("/assets")))
        return junto + QStringLiteral("/assets");
    // Also the answer when the library's folder is unknown; this path is not checked for
    // existence.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/data/assets");
}

QString cargarFuenteIconos() {
    static QString familia;
    static bool intentado = false;
    if (intentado) return familia;
    // Set before the search, so that a failure is remembered too: later calls return the empty
    // name without touching the disk again.
    intentado = true;
    const QStringList candidatos = {
        carpetaAssets() + QLatin1Char('/') + kFuenteIconos,
        QCoreApplication::applicationDirPath() + QStringLiteral("/data/assets/") + kFuenteIconos,
        QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/") + kFuenteIconos,
    };
    for (const QString& ruta : candidatos) {
        if (!QFileInfo::exists(ruta)) continue;
        const int id = QFontDatabase::addApplicationFont(ruta);
        const QStringList familias = QFontDatabase::applicationFontFamilies(id);
        // A file that exists can still fail to register (id -1) or offer no family; the loop then
        // tries the next candidate.
        if (id >= 0 && !familias.isEmpty()) {
            familia = familias.first();
            return familia;
        }
    }
    qDebug() << "ui: no se puede cargar la fuente de iconos";
    return familia;
}

QString familiaSerif() {
    static const QString familia = [] {
        const QStringList instaladas = QFontDatabase::families();
        for (const char* f : {"Georgia", "DejaVu Serif", "Liberation Serif", "Noto Serif", "Times New Roman"})
            if (instaladas.contains(QLatin1String(f), Qt::CaseInsensitive)) return QString::fromLatin1(f);
        // With none of the named faces installed, Qt picks a family from the serif hint.
        QFont f;
        f.setStyleHint(QFont::Serif);
        return f.defaultFamily();
    }();
    return familia;
}

QFont fuenteSerif(int px, bool negrita) {
    QFont f(familiaSerif());
    f.setStyleHint(QFont::Serif);
    f.setPixelSize(px);
    f.setBold(negrita);
    return f;
}

QFont fuentePx(int px, int peso) {
    QFont f = QApplication::font();
    f.setPixelSize(px);
    f.setWeight(QFont::Weight(peso));
    return f;
}

QPixmap pixmapIcono(char32_t glifo, const QColor& color, int tam, qreal escala) {
    // Icons are drawn again and again with the same few colours: keep them.
    static QHash<QString, QPixmap> cache;
    // Everything that alters the image is in the key. rgba() includes the alpha, so the normal and
    // disabled shades of one icon get separate entries.
    const QString clave =
        QStringLiteral("%1|%2|%3|%4").arg(uint(glifo)).arg(color.rgba()).arg(tam).arg(escala);
    if (auto it = cache.constFind(clave); it != cache.cend()) return *it;

    // The bitmap is in device pixels: size 20 at scale 2 gives 40 by 40, while the device pixel
    // ratio lets the painter below keep working in coordinates from 0 to 20.
    QPixmap pm(QSize(tam, tam) * escala);
    pm.setDevicePixelRatio(escala);
    pm.fill(Qt::transparent);
    const QString familia = cargarFuenteIconos();
    if (!familia.isEmpty()) {
        QFont f(familia);
        f.setPixelSize(tam);
        // Without this, a code point absent from the icon font would be drawn from some other
        // installed font.
        f.setStyleStrategy(QFont::NoFontMerging);
        QPainter p(&pm);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(f);
        p.setPen(color);
        const char32_t cp[] = {glifo};
        p.drawText(QRectF(0, 0, tam, tam), Qt::AlignCenter, QString::fromUcs4(cp, 1));
    }
    // If the icon font did not load, a fully transparent pixmap of the right size is stored and
    // returned.
    cache.insert(clave, pm);
    return pm;
}

QIcon icono(char32_t glifo, const QColor& color, int tam) {
    QIcon i;
    i.addPixmap(pixmapIcono(glifo, color, tam), QIcon::Normal);
    // The disabled image is the same colour at alpha 90 of 255, whatever alpha the given colour
    // had.
    i.addPixmap(pixmapIcono(glifo, QColor(color.red(), color.green(), color.blue(), 90), tam),
                QIcon::Disabled);
    return i;
}

QString elidirConCuenta(const QFontMetrics& fm, const QString& texto, int ancho) {
    if (fm.horizontalAdvance(texto) <= ancho) return texto;
    const qsizetype abre = texto.lastIndexOf(QStringLiteral(" ("));
    // Position 0 is refused along with -1, since a text that is only a count has no words to
    // shorten.
    if (abre <= 0 || !texto.endsWith(QLatin1Char(')'))) return fm.elidedText(texto, Qt::ElideRight, ancho);
    const QString cuenta = texto.mid(abre);
    // If the width is 100 and the count takes 40, the words are cut to 60 and the count is put
    // back after them.
    const int resto = ancho - fm.horizontalAdvance(cuenta);
    // When no more than an ellipsis would fit beside the count, the text is cut as a whole and the
    // count may be lost.
    if (resto <= fm.horizontalAdvance(QStringLiteral("…")))
        return fm.elidedText(texto, Qt::ElideRight, ancho);
    return fm.elidedText(texto.left(abre), Qt::ElideRight, resto) + cuenta;
}
