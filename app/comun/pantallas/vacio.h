#pragma once

#include <QLabel>

// The placeholder of an empty page or list: the message in italic grey, indented like the text
// of a ruled line.
class Vacio : public QLabel {
    Q_OBJECT
public:
    explicit Vacio(const QString& mensaje, QWidget* padre = nullptr);
    QString mensaje() const { return text(); }
};
