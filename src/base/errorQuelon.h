#pragma once

#include <QString>
#include <exception>

namespace quelon {

// Error con texto para el usuario: así viajan todos los fallos del sistema.
class ErrorQuelon : public std::exception {
public:
    explicit ErrorQuelon(QString mensaje) : mensaje_(std::move(mensaje)), utf8_(mensaje_.toUtf8()) {}
    const QString &mensaje() const { return mensaje_; }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    QString mensaje_;
    QByteArray utf8_;
};

} // namespace quelon
