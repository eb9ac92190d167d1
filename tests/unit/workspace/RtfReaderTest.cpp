#include "RtfReader.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct RtfCase {
    const char* name;
    QByteArray rtf;
    QString text;
};

void PrintTo(const RtfCase& c, std::ostream* out) {
    *out << c.name;
}

class RtfText : public ::testing::TestWithParam<RtfCase> {};

TEST_P(RtfText, readsTheVisibleText) {
    const RtfReader::Result result = RtfReader::plainText(GetParam().rtf);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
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
        RtfCase{"unsupportedCodePage", "{\\rtf1\\ansi\\ansicpg1251 a\\'e9b}", QStringLiteral(u"a\uFFFDb")},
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

struct MalformedCase {
    const char* name;
    QByteArray rtf;
};

void PrintTo(const MalformedCase& c, std::ostream* out) {
    *out << c.name;
}

class RtfMalformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(RtfMalformed, givesAnErrorAndNoText) {
    const RtfReader::Result result = RtfReader::plainText(GetParam().rtf);
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(result.error.isEmpty());
}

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
