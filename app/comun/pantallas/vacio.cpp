/*
 * Sets up a wrapping label whose font, colour and indents are fixed at construction, with plain
 * text format so that markup characters in the message appear literally.
 */
#include "comun/pantallas/vacio.h"

#include "comun/estilo.h"
#include "comun/pantallas/recursos.h"

Vacio::Vacio(const QString& mensaje, QWidget* padre) : QLabel(mensaje, padre) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setContentsMargins(estilo::sangria, 12, 12, 12);
    QFont f = fuentePx(estilo::textoNormal);
    f.setItalic(true);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, QColor(estilo::gris));
    setPalette(pal);
}
