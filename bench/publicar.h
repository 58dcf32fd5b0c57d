#pragma once

#include <QByteArray>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>
#include <cstdio>

// Posts `cuerpo` as JSON to `url` and waits for the whole answer (the benchmarks' own passes to a
// real service, outside the program's client). A status other than 200 is said on stderr.
inline QByteArray publicar(const QString& url, const QByteArray& cuerpo) {
    QNetworkAccessManager red;
    QNetworkRequest p{QUrl(url)};
    p.setRawHeader("Content-Type", "application/json");
    p.setTransferTimeout(600000);
    QNetworkReply* r = red.post(p, cuerpo);
    QEventLoop bucle;
    QObject::connect(r, &QNetworkReply::finished, &bucle, &QEventLoop::quit);
    bucle.exec();
    const QByteArray res = r->readAll();
    if (const int estado = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); estado != 200)
        std::fprintf(stderr, "el servicio responde %d: %s\n", estado, res.left(200).constData());
    delete r;
    return res;
}
