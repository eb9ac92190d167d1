/*
 * Maps Windows and Mac code page numbers and RTF font character sets to decoders, and turns bytes
 * into text. In decode, Windows-1252 goes to its own table and other pages go to a QStringDecoder
 * opened by the name converterName gives. A page with no working converter falls back to ASCII,
 * with U+FFFD for every high byte. codePageForCharset turns a font character set into such a page
 * number, and symbolToUnicode covers the Symbol font, which names no code page.
 */
#include "CodePages.h"

#include "Windows1252.h"

#include <QHash>
#include <QStringDecoder>

namespace CodePages {

// Numbers absent from the table give nullopt, which decode treats as an unknown page.
std::optional<QByteArray> converterName(int codePage) {
    // Only code pages whose bytes mean the same in the named converter; a near match (Mac Icelandic
    // read as Mac Roman) would put wrong letters in silently.
    static const QHash<int, QByteArray> names = {
        {437, "IBM437"},
        {737, "IBM737"},
        {775, "IBM775"},
        {850, "IBM850"},
        {852, "IBM852"},
        {855, "IBM855"},
        {857, "IBM857"},
        {860, "IBM860"},
        {861, "IBM861"},
        {862, "IBM862"},
        {863, "IBM863"},
        {864, "IBM864"},
        {865, "IBM865"},
        {866, "IBM866"},
        {869, "IBM869"},
        {874, "windows-874"},
        {932, "windows-31j"},
        {936, "GBK"},
        {949, "windows-949"},
        {950, "windows-950"},
        {1250, "windows-1250"},
        {1251, "windows-1251"},
        {1252, "windows-1252"},
        {1253, "windows-1253"},
        {1254, "windows-1254"},
        {1255, "windows-1255"},
        {1256, "windows-1256"},
        {1257, "windows-1257"},
        {1258, "windows-1258"},
        {10000, "macintosh"},
        {10001, "Shift_JIS"}, // Mac Japanese is Shift-JIS with a few vendor glyphs
        {10002, "Big5"},
        {10003, "EUC-KR"},
        {10006, "x-mac-greek"},
        {10007, "x-mac-cyrillic"},
        {10008, "GB2312"},
        {10029, "x-mac-centraleurroman"},
        {10081, "x-mac-turkish"},
        {20127, "US-ASCII"},
        {20866, "KOI8-R"},
        {21866, "KOI8-U"},
        {28591, "ISO-8859-1"},
        {28592, "ISO-8859-2"},
        {28593, "ISO-8859-3"},
        {28594, "ISO-8859-4"},
        {28595, "ISO-8859-5"},
        {28596, "ISO-8859-6"},
        {28597, "ISO-8859-7"},
        {28598, "ISO-8859-8"},
        {28599, "ISO-8859-9"},
        {28605, "ISO-8859-15"},
        {51932, "EUC-JP"},
        {51949, "EUC-KR"},
        {54936, "GB18030"},
        {65001, "UTF-8"},
        {819, "ISO-8859-1"},
    };
    // Several numbers share one converter: 28591 and 819 both give ISO-8859-1, and 10003 and 51949
    // both give EUC-KR.
    const auto it = names.constFind(codePage);
    if (it == names.cend())
        return std::nullopt;
    return *it;
}

int codePageForCharset(int charset) {
    // Any charset not listed, 0 among them, falls to the default and gives 0, leaving the caller
    // to pick a page.
    switch (charset) {
    case 77: return 10000;  // Mac Roman
    case 78: return 10001;  // Mac Shift-JIS
    case 79: return 10003;  // Mac Hangul
    case 80: return 10008;  // Mac GB2312
    case 81: return 10002;  // Mac Big5
    case 85: return 10006;  // Mac Greek
    case 86: return 10081;  // Mac Turkish
    case 88: return 10029;  // Mac Central European
    case 89: return 10007;  // Mac Cyrillic
    case 128: return 932;   // Shift-JIS
    case 129: return 949;   // Hangul
    case 134: return 936;   // GB2312
    case 136: return 950;   // Big5
    case 161: return 1253;  // Greek
    case 162: return 1254;  // Turkish
    case 163: return 1258;  // Vietnamese
    case 177: return 1255;  // Hebrew
    case 178: return 1256;  // Arabic
    // 179 and 180 share 1256 with 178, and 181 shares 1255 with 177.
    case 179: return 1256;
    case 180: return 1256;
    case 181: return 1255;
    case 186: return 1257;  // Baltic
    case 204: return 1251;  // Russian
    case 222: return 874;   // Thai
    case 238: return 1250;  // Eastern European
    case 254: return 437;   // PC 437
    default: return 0;
    }
}

// Two 96-entry tables are indexed from 0x20 and from 0xA0, so 'a' (0x61) reads low[0x41] and 0xAE
// reads high[0x0E].
char16_t symbolToUnicode(unsigned char byte) {
    // 0x20..0x7F, then 0xA0..0xFF. The letters are Greek; the rest are mathematical signs.
    static constexpr char16_t low[96] = {
        0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B,
        0x002C, 0x2212, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
        0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x2245, 0x0391, 0x0392, 0x03A7,
        0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,
        0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B,
        0x2234, 0x005D, 0x22A5, 0x005F, 0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3,
        0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3,
        0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0xFFFD,
    };
    static constexpr char16_t high[96] = {
        0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194,
        0x2190, 0x2191, 0x2192, 0x2193, 0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022,
        0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5, 0x2135, 0x2111, 0x211C, 0x2118,
        0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,
        0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4,
        0x21D0, 0x21D1, 0x21D2, 0x21D3, 0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C,
        0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA, 0xFFFD, 0x232A, 0x222B, 0x2320,
        0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0xFFFD,
    };
    if (byte >= 0x20 && byte < 0x80)
        return low[byte - 0x20];
    if (byte >= 0xA0)
        return high[byte - 0xA0];
    // Control bytes below 0x20 pass through as the same code; 0x80 to 0x9F have no entry and give
    // U+FFFD.
    return byte < 0x20 ? char16_t(byte) : char16_t(0xFFFD);
}

QString decode(int codePage, QByteArrayView bytes) {
    // 1252 never touches the converter, so it decodes even where no ICU converter can be opened.
    if (codePage == 1252)
        return Windows1252::decode(bytes);
    const std::optional<QByteArray> name = converterName(codePage);
    // A default QStringDecoder is invalid, so an unknown page reaches the fallback below without
    // opening anything.
    QStringDecoder decoder;
    // Stateless keeps no partial character between calls and makes an incomplete sequence count as
    // an error, which the check below relies on.
    if (name)
        decoder = QStringDecoder(name->constData(), QStringConverter::Flag::Stateless);
    // Reached when the page is unknown or its named converter cannot be opened; bytes below 0x80
    // are kept as ASCII.
    if (!decoder.isValid()) {
        QString text;
        text.reserve(bytes.size());
        // Example: bytes 41 E9 give "A" followed by U+FFFD, one character per byte.
        for (const char b : bytes)
            text += QChar(static_cast<unsigned char>(b) < 0x80 ? char16_t(b) : char16_t(QChar::ReplacementCharacter));
        return text;
    }
    // Empty input gives empty text and no error.
    QString text = decoder.decode(bytes);
    // The converter drops a lead byte left without its trail; the reader must still see a gap.
    if (decoder.hasError() && (text.isEmpty() || text.back() != QChar::ReplacementCharacter))
        text += QChar(QChar::ReplacementCharacter);
    return text;
}

} // namespace CodePages
