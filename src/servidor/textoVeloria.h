#pragma once

// Tratamiento de textos de los servicios locales: plegado de mayúsculas y
// acentos, palabras sin partículas, tipos de vía y sus abreviaturas, raíces
// y parecido fonético de palabras, y la semejanza entre dos literales.

#include <QString>
#include <QStringList>

namespace quelon::servidor {

// Mayúsculas sin acentos ni diéresis (Ñ se conserva); los signos de
// puntuación pasan a ser blancos y los blancos repetidos se funden.
QString plegar(const QString &texto);

// Palabras plegadas con las abreviaturas de nombre desarrolladas (STA, GRAL...).
QStringList palabrasPlegadas(const QString &texto);
// Las mismas sin partículas (EL, LA, DE, DEL...).
QStringList palabrasSignificativas(const QString &texto);
bool esParticula(const QString &palabraPlegada);

// Tipos de vía: código oficial (CALLE, AVDA, PLAZA...), nombre completo y
// formas con que se escriben.
struct TipoVia {
    QString codigo;
    QString nombre;
    QStringList formas;
};
const QList<TipoVia> &tiposVia();
// Código oficial del tipo escrito de cualquiera de sus formas; vacío si no se conoce.
QString codigoTipoVia(const QString &escrito);

QString raiz(const QString &palabraPlegada);
QString claveFonetica(const QString &palabraPlegada);
// Iguales por sonido, o con una sola letra de diferencia en palabras largas.
bool parecidoFonetico(const QString &a, const QString &b);
// Lo mismo con las claves fonéticas ya calculadas (a y b, palabras plegadas).
bool parecidoFonetico(const QString &a, const QString &claveA, const QString &b, const QString &claveB);
int distanciaEdicion(const QString &a, const QString &b);

// Semejanza de 0 a 100 entre dos listas de palabras significativas.
int semejanza(const QStringList &buscadas, const QStringList &candidata);

} // namespace quelon::servidor
