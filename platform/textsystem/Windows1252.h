#pragma once

#include <QByteArrayView>
#include <QString>

// Windows-1252, the default code page of RTF documents and the legacy default of HTML. Qt 6.4's
// converters know only the Unicode encodings and Latin-1, so the 32 bytes where the two differ are
// carried here.
namespace Windows1252 {

char16_t toUnicode(unsigned char byte);
QString decode(QByteArrayView bytes);

} // namespace Windows1252
