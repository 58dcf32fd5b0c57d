#pragma once

#include <QColor>
#include <QString>
#include <functional>

class QToolButton;
class QWidget;

// A compact icon button for a page header. The tooltip is its only text; the icon is grey
// unless a colour is given.
QToolButton* botonPagina(char32_t glifo, const QString& tooltip, std::function<void()> accion,
                         const QColor& color = QColor(), QWidget* padre = nullptr);
