#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Legacy code pages as RTF and other Windows and Mac formats name them. The converters come from
// ICU through QStringDecoder; Windows-1252 and the Symbol font are carried here, as they must work
// without it.
namespace CodePages {

// The ICU converter name for a Windows or Mac code page number (1250, 932, 10000, 65001...), or none
// when the number is not one this build can decode.
std::optional<QByteArray> converterName(int codePage);

// The code page of a Windows font character set (\fcharsetN): 128 (Shift-JIS) is 932, 204
// (Russian) is 1251... 0 when the set names no code page of its own (ANSI default, Symbol, OEM
// default), so the caller picks one.
int codePageForCharset(int charset);

// The Unicode character a byte shows in the Symbol font: 'a' is α, 0xAE is →. Bytes the font leaves
// empty give U+FFFD.
char16_t symbolToUnicode(unsigned char byte);

// Decodes a run of bytes of `codePage` at once, so a double-byte character is read from its two
// bytes. A character cut off at the end of the run gives U+FFFD. An unknown code page turns every
// byte above 0x7F into U+FFFD.
QString decode(int codePage, QByteArrayView bytes);

} // namespace CodePages
