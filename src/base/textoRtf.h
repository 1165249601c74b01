#pragma once

// Escritura de texto enriquecido (RTF) mínima y correcta: líneas de texto
// con la fuente por defecto. Lo que no es ASCII va como \uN? para que
// cualquier lector conserve acentos y eñes sin depender de la página de códigos.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quelon {

// Un texto escapado para ir dentro de un documento RTF.
QByteArray escaparRtf(const QString &texto);
// Documento RTF completo con una línea (párrafo) por elemento.
QByteArray documentoRtf(const QStringList &lineas);

} // namespace quelon
