#pragma once

// Páginas de códigos de 8 bits (CP1252, CP850...) de los ficheros dBase.
// Las de un byte se convierten con una tabla de 256 caracteres hecha una vez
// con iconv; las de varios bytes (asiáticas) pasan por iconv en cada texto.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <memory>
#include <unordered_map>

namespace quelon {

class PaginaCodigos {
public:
    // Nombre que entiende iconv ("CP1252", "CP850", "IBM437"...). Lanza
    // ErrorQuelon si no se conoce.
    explicit PaginaCodigos(const QString &nombre);
    ~PaginaCodigos();
    PaginaCodigos(const PaginaCodigos &) = delete;
    PaginaCodigos &operator=(const PaginaCodigos &) = delete;

    const QString &nombre() const { return nombre_; }
    // Los bytes que no forman un carácter de la página (solo en las de varios
    // bytes, como UTF-8) salen como U+FFFD y ponen `valido` a false.
    QString decodificar(const char *datos, qsizetype n, bool *valido = nullptr) const;
    // El mismo texto en UTF-8: los mismos bytes si todos son ASCII; si no,
    // escrito en `bufer`, que se reutiliza texto tras texto.
    QByteArrayView aUtf8(const char *datos, qsizetype n, QByteArray &bufer, bool *valido) const;
    // false en `completo` si algún carácter no existe en la página.
    QByteArray codificar(const QString &texto, bool *completo) const;

private:
    QString nombre_;
    bool unByte_ = true;
    std::array<char16_t, 256> tabla_{};
    // Cada byte en UTF-8 (de 1 a 3 bytes, el primero dice cuántos) en las de un byte.
    std::array<std::array<char, 4>, 256> utf8_{};
    std::unordered_map<char16_t, unsigned char> inversa_;
    void *iconv_ = nullptr;   // solo para las de varios bytes
};

// "UTF-8" o "utf8": los textos no necesitan conversión de página.
bool esCodificacionUtf8(const QString &nombre);

// Página de códigos de un byte LDID de la cabecera dBase (0 o desconocido: vacío).
QString paginaDeLdid(int ldid);
// Página de códigos del contenido de un fichero .cpg ("1252", "UTF-8",
// "ANSI 1251"...). Vacío si no se reconoce.
QString paginaDeCpg(const QString &contenido);

} // namespace quelon
