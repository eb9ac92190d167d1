// Answers in other scripts draw real glyphs, not empty boxes, once scripts/setup has installed the
// colour emoji and CJK fonts: every glyph that the app's body font (with Qt's fallback) lays out for
// such text is a real one (glyph 0 is the "missing" box).

#include "Fonts.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QTextLayout>
#include <gtest/gtest.h>
#include <ostream>

namespace {

struct Sample {
    const char* name;
    const char* text; // UTF-8
    const char* package;
};

void PrintTo(const Sample& sample, std::ostream* os) {
    *os << sample.name;
}

class FontCoverage : public ::testing::TestWithParam<Sample> {};

bool emojiFontInstalled() {
    for (const QString& family : QFontDatabase::families())
        if (family.contains(QLatin1StringView("Emoji"), Qt::CaseInsensitive))
            return true;
    return false;
}

bool installed(const Sample& sample) {
    const QString package = QString::fromLatin1(sample.package);
    if (package.contains(QLatin1StringView("emoji")))
        return emojiFontInstalled();
    return !QFontDatabase::families(QFontDatabase::Korean).isEmpty()
           && !QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty();
}

TEST_P(FontCoverage, EveryGlyphIsDrawnWithTheAppFont) {
    const Sample sample = GetParam();
    if (!installed(sample))
        GTEST_SKIP() << sample.package << " is not installed here (scripts/setup installs it)";

    const QString text = QString::fromUtf8(sample.text);
    QTextLayout layout(text, Fonts::appBody());
    layout.beginLayout();
    while (layout.createLine().isValid()) {
    }
    layout.endLayout();

    int glyphs = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        for (const quint32 index : run.glyphIndexes()) {
            ++glyphs;
            EXPECT_NE(index, 0u) << "a missing glyph in the font " << run.rawFont().familyName().toStdString();
        }
    }
    EXPECT_GT(glyphs, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, FontCoverage,
    ::testing::Values(Sample{"emoji", "\xF0\x9F\x91\x8B\xF0\x9F\x8C\x8F\xF0\x9F\x8E\x89\xE2\x9C\x85", "fonts-noto-color-emoji"},
                      Sample{"korean", "\xEC\x95\x88\xEB\x85\x95\xED\x95\x98\xEC\x84\xB8\xEC\x9A\x94 \xED\x95\x9C\xEA\xB8\x80",
                             "fonts-noto-cjk"},
                      Sample{"chinese", "\xE4\xBD\xA0\xE5\xA5\xBD\xEF\xBC\x8C\xE4\xB8\x96\xE7\x95\x8C \xE6\xBC\xA2\xE5\xAD\x97",
                             "fonts-noto-cjk"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
