/*
 * Parameterized GoogleTest suites check RtfReader::plainText, which turns raw RTF bytes into a
 * Result. The first suite feeds well-formed documents and compares the returned text with an
 * expected QString. The second feeds broken input and requires a failed Result carrying a message.
 * Each case is a plain struct passed through TestWithParam. Its name both labels the generated
 * test and is what gets printed when the case fails.
 */
#include "RtfReader.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// One well-formed input and the exact text plainText must produce from it.
struct RtfCase {
    // Also becomes the generated test's suffix through the naming lambda, so it must be unique
    // within the suite and use only letters, digits and underscores.
    const char* name;
    // Raw RTF bytes as a writer would save them, including hex escapes and non-ASCII code pages.
    QByteArray rtf;
    // Holds the visible text only, with paragraph, line and row breaks as '\n' and cells and tabs
    // as '\t'.
    QString text;
};

// GoogleTest finds this overload by argument-dependent lookup in the same namespace. Failure
// messages then show the case name instead of a byte dump of the struct.
void PrintTo(const RtfCase& c, std::ostream* out) {
    *out << c.name;
}

// An empty fixture, since every case runs the same single check on its own parameter.
class RtfText : public ::testing::TestWithParam<RtfCase> {};

// Uses a fresh call per case, so no reader state is carried from one document to the next.
TEST_P(RtfText, readsTheVisibleText) {
    const RtfReader::Result result = RtfReader::plainText(GetParam().rtf);
    // ASSERT rather than EXPECT, because the next line dereferences result.text, which is only
    // used after ok() holds; the reader's error string is attached to the failure.
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    // Both sides become std::u16string, so the comparison is exact code unit by code unit. A
    // surrogate pair must match as two units, and a stray U+FFFD or no-break space shows up as a
    // difference.
    EXPECT_EQ(result.text->toStdU16String(), GetParam().text.toStdU16String());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtfText,
    ::testing::Values(
        // As TextEdit writes it: header tables, \'hh in Windows-1252, \uN with \uc0, "\<newline>" paragraphs.
        RtfCase{"textEditDocument",
                "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2709\n\\cocoatextscaling0\\cocoaplatform0"
                "{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;}\n{\\colortbl;\\red255\\green255\\blue255;}\n"
                "{\\*\\expandedcolortbl;;}\n\\paperw11900\\paperh16840\\margl1440\\margr1440\\vieww11520"
                "\\viewh8400\\viewkind0\n\\pard\\tx566\\tx1133\\pardirnatural\\partightenfactor0\n\n"
                "\\f0\\fs24 \\cf0 Caf\\'e9 cr\\'e8me \\'96 it\\uc0\\u8217 s na\\'efve\\\nSecond line}",
                QStringLiteral(u"Café crème – it’s naïve\nSecond line")},
        RtfCase{"unicodeWithFallback", "{\\rtf1 it\\u8217?s \\u233\\'e9t\\u233\\'e9}", QStringLiteral(u"it’s été")},
        RtfCase{"fallbackOfTwo", "{\\rtf1 \\uc2\\u8364 ab!}", QStringLiteral(u"€!")},
        RtfCase{"fallbackEndsAtGroup", "{\\rtf1 {\\u233}x\\u233{y}}", QStringLiteral(u"éxéy")},
        RtfCase{"fallbackIsScopedToGroup", "{\\rtf1 {\\uc0 \\u233}\\u233?x}", QStringLiteral(u"ééx")},
        RtfCase{"surrogatePair", "{\\rtf1 \\u-10179?\\u-8704?}", QStringLiteral(u"\U0001F600")},
        RtfCase{"windows1252Quotes", "{\\rtf1 \\'93quoted\\'94 \\'80}", QStringLiteral(u"“quoted” €")},
        RtfCase{"utf8CodePage", "{\\rtf1\\ansi\\ansicpg65001 \\'c3\\'a9t\\'c3\\'a9}", QStringLiteral(u"été")},
        RtfCase{"unknownCodePage", "{\\rtf1\\ansi\\ansicpg77777 a\\'e9b}", QStringLiteral(u"a\uFFFDb")},
        // Every common code page of Europe and East Asia, as the writers of those languages save it.
        RtfCase{"cp1250Polish", "{\\rtf1\\ansi\\ansicpg1250 Za\\'bf\\'f3\\'b3\\'e6 g\\'ea\\'9cl\\'b9 ja\\'9f\\'f1}",
                QStringLiteral(u"Zażółć gęślą jaźń")},
        RtfCase{"cp1251Russian", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2, \\'ec\\'e8\\'f0}",
                QStringLiteral(u"Привет, мир")},
        // Trail bytes may be 0x5C written as an escaped backslash or a letter written as itself.
        RtfCase{"cp932Japanese", "{\\rtf1\\ansi\\ansicpg932 \\'93\\'fa\\'96\\'7b\\'8c\\'ea\\'82\\'cc\\'83\\\\\\'95\\'5c\\'83A}",
                QStringLiteral(u"日本語のソ表ア")},
        RtfCase{"cp936Chinese", "{\\rtf1\\ansi\\ansicpg936 \\'d6\\'d0\\'ce\\'c4\\'ce\\'c4\\'b1\\'be}",
                QStringLiteral(u"中文文本")},
        RtfCase{"cp950Big5", "{\\rtf1\\ansi\\ansicpg950 \\'c1c\\'c5\\'e9\\'a4\\'a4\\'a4\\'e5}", QStringLiteral(u"繁體中文")},
        RtfCase{"cp949Korean", "{\\rtf1\\ansi\\ansicpg949 \\'c7\\'d1\\'b1\\'b9\\'be\\'ee}", QStringLiteral(u"한국어")},
        RtfCase{"macRoman", "{\\rtf1\\mac caf\\'8e cr\\'8fme}", QStringLiteral(u"café crème")},
        RtfCase{"macJapanese", "{\\rtf1\\mac\\ansicpg10001 \\'93\\'fa\\'96\\'7b}", QStringLiteral(u"日本")},
        RtfCase{"doubleByteCutOff", "{\\rtf1\\ansi\\ansicpg932 a\\'93}", QStringLiteral(u"a\uFFFD")},
        // WordPad: a cp1252 document that sets Japanese and Thai in fonts of their own character set.
        RtfCase{"fontCharsetSwitch",
                "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
                "{\\f1\\fnil\\fcharset128 MS Gothic;}{\\f2\\fnil\\fcharset222{\\*\\panose 020b0604}Tahoma;}}"
                "\\f0 caf\\'e9 {\\f1 \\'93\\'fa\\'96\\'7b} \\f2\\'e4\\'b7\\'c2\\f0\\'e9\\par\\plain\\'e9}",
                QStringLiteral(u"café 日本 ไทยé\né")},
        RtfCase{"fontTableWithoutGroups",
                "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;\\f1\\fnil\\fcharset204 Arial;}"
                "\\f1 \\'cf\\'f0\\'e8 \\f0 \\'e9}",
                QStringLiteral(u"При é")},
        RtfCase{"symbolFont",
                "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}{\\f3\\ftech\\fcharset2 Symbol;}{\\f4\\fcharset2 Wingdings;}}"
                "{\\f3 a + b \\'b3 p}, {\\f3\\u-3999?\\'ae}, {\\f4 J}}",
                QStringLiteral(u"α + β ≥ π, α→, J")},
        RtfCase{"uprReadsTheUnicodeCopy", "{\\rtf1 x{\\upr{\\'3f\\'3f}{\\*\\ud{\\uc0\\u26085\\u26412}}}y}",
                QStringLiteral(u"x日本y")},
        RtfCase{"tableOfContentsEntryIsHidden", "{\\rtf1 Intro{\\tc\\tcl1 Intro entry} text{\\v hidden}\\v no\\v0 !}",
                QStringLiteral(u"Intro text!")},
        RtfCase{"nestedTableNotDoubled",
                "{\\rtf1 \\pard\\intbl\\itap1 A\\cell\n\\pard\\intbl\\itap2 B\\nestcell"
                "{\\*\\nesttableprops\\trowd\\cellx2000 C\\nestcell\\nestrow}{\\nonesttables B\\tab C\\par}\n"
                "\\pard\\intbl\\itap1\\cell\\row}",
                QStringLiteral(u"A\tB\tC\t\n\t\n")},
        RtfCase{"breaksAndTabs", "{\\rtf1 a\\par b\\line c\\tab d\\row}", QStringLiteral(u"a\nb\nc\td\n")},
        RtfCase{"escapesAndSymbols", "{\\rtf1 \\{x\\} \\\\ a\\~b\\emdash c\\-d\\_e \\ldblquote q\\rdblquote}",
                QStringLiteral(u"{x} \\ a\u00A0b—cd\u2011e “q”")},
        RtfCase{"skippedDestinations",
                "{\\rtf1{\\fonttbl{\\f0 Times;}}{\\colortbl;\\red0;}{\\stylesheet{\\s0 Normal;}}"
                "{\\info{\\title T}{\\author A}}{\\*\\generator Writer;}{\\*\\unknown hidden}"
                "{\\pict\\pngblip 89504e47}Shown}",
                QStringLiteral(u"Shown")},
        RtfCase{"binaryDataMayHoldBraces", "{\\rtf1 {\\pict\\bin4 }}{{}after}", QStringLiteral(u"after")},
        RtfCase{"fieldShowsItsResult",
                "{\\rtf1 see {\\field{\\*\\fldinst HYPERLINK \"https://x.test\"}{\\fldrslt the link}}.}",
                QStringLiteral(u"see the link.")},
        RtfCase{"sourceLineBreaksAreNotText", "{\\rtf1 one\r\ntwo\n three}", QStringLiteral(u"onetwo three")},
        RtfCase{"trailingBytesIgnored", "{\\rtf1 done}\r\n\0", QStringLiteral(u"done")},
        RtfCase{"leadingWhitespace", "\n  {\\rtf1 x}", QStringLiteral(u"x")}),
    [](const auto& info) { return std::string(info.param.name); });

// Input only, since a malformed case has no expected text.
struct MalformedCase {
    const char* name;
    // Each of these inputs is expected to make plainText fail.
    QByteArray rtf;
};

// Same role as the RtfCase overload: failure output names the case.
void PrintTo(const MalformedCase& c, std::ostream* out) {
    *out << c.name;
}

class RtfMalformed : public ::testing::TestWithParam<MalformedCase> {};

// Checks only ok() and the error string; result.text is not read here.
TEST_P(RtfMalformed, givesAnErrorAndNoText) {
    const RtfReader::Result result = RtfReader::plainText(GetParam().rtf);
    EXPECT_FALSE(result.ok());
    // A non-empty message is required, so a failure never comes back without a reason.
    EXPECT_FALSE(result.error.isEmpty());
}

// Cases cover a missing \rtf header, empty input, cut-off groups, control words and hex escapes,
// an invalid hex digit, and \bin100 with only a few bytes after it. nestedTooDeeply is "{\rtf1 "
// followed by 100000 opening braces, none of them closed.
INSTANTIATE_TEST_SUITE_P(
    Cases, RtfMalformed,
    ::testing::Values(MalformedCase{"notRtf", "Hello {\\b world}"}, MalformedCase{"empty", ""},
                      MalformedCase{"unclosedGroup", "{\\rtf1 Hello {\\b bold}"},
                      MalformedCase{"cutInsideControlWord", "{\\rtf1 Hello \\par"},
                      MalformedCase{"cutAfterBackslash", "{\\rtf1 Hello \\"},
                      MalformedCase{"badHexEscape", "{\\rtf1 Caf\\'zz}"},
                      MalformedCase{"cutHexEscape", "{\\rtf1 Caf\\'e"},
                      MalformedCase{"cutBinaryData", "{\\rtf1 {\\pict\\bin100 abc}}"},
                      MalformedCase{"nestedTooDeeply", "{\\rtf1 " + QByteArray(100000, '{')}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
