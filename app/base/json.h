#pragma once

#include <QString>
#include <boost/json.hpp>
#include <string_view>

namespace json = boost::json;

// Small bridges between Qt text and Boost.JSON, used wherever records meet the rest of the code.
inline QString aQ(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
inline json::string aJ(const QString& s) {
    const QByteArray b = s.toUtf8();
    return json::string(std::string_view(b.constData(), size_t(b.size())));
}
inline std::string aStd(const QString& s) {
    return s.toStdString();
}

// The text form of any JSON value: a text as it stands, null as "", anything else serialised.
QString textoDe(const json::value& v);
