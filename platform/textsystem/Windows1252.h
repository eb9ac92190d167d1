#pragma once

#include <QByteArrayView>
#include <QString>

// Windows-1252, the default code page of RTF documents and the legacy default of HTML. Qt's own
// converters know it only when Qt is built with ICU, so the 32 bytes where it differs from Latin-1
// are carried here.
namespace Windows1252 {

char16_t toUnicode(unsigned char byte);
QString decode(QByteArrayView bytes);

} // namespace Windows1252
