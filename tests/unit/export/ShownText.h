#pragma once

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

// Messages whose exports must read as the answer shows them: each text in `shown` appears, in
// order, once runs of white space are made single spaces.
struct ShownTextCase {
    const char* name;
    QString markdown;
    QStringList shown;
};

inline void PrintTo(const ShownTextCase& c, std::ostream* out) {
    *out << c.name;
}

inline QList<ShownTextCase> shownTextCases() {
    return {
        {"taskListState", QStringLiteral("- [x] done item\n- [ ] open item\n"),
         {QStringLiteral(u"\u2611 done item"), QStringLiteral(u"\u2610 open item")}},
        {"imageAltText", QStringLiteral("an image ![alt text](https://example.org/a.png \"title\")."),
         {QStringLiteral("an image alt text.")}},
        {"spaceAfterOmittedHtml", QStringLiteral("some <u>underlined text</u> and <br> more"),
         {QStringLiteral("some underlined text and more")}},
    };
}

// Whether every piece of `expected` is in `text`, in order; says which piece is missing.
inline ::testing::AssertionResult showsInOrder(const QString& text, const QStringList& expected) {
    const QString simplified = text.simplified();
    qsizetype at = 0;
    for (const QString& piece : expected) {
        const qsizetype found = simplified.indexOf(piece, at);
        if (found < 0)
            return ::testing::AssertionFailure() << '"' << piece.toStdString() << "\" missing after " << at
                                                 << " in: " << simplified.toStdString();
        at = found + piece.size();
    }
    return ::testing::AssertionSuccess();
}
