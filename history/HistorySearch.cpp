#include "HistorySearch.h"

#include "MarkdownDocument.h"
#include "SqliteDatabase.h"

#include <QSet>
#include <QStringList>

namespace HistorySearch {

namespace {
// Enough trigrams to narrow a long search well; every candidate is checked by the rule anyway.
constexpr int maxIndexTrigrams = 16;
// Past this size an answer's preview is rendered from its beginning only, cut at a blank line:
// the row shows two lines of it.
constexpr qsizetype previewSourceLimit = 64 * 1024;
} // namespace

QString lowered(const QString& text) { return unicodeLower(text); }

bool holds(const std::optional<QString>& text, const QString& loweredQuery) {
    return text && lowered(*text).contains(loweredQuery);
}

bool matches(const std::optional<QString>& prompt, const std::optional<QString>& response,
             const QString& searchText) {
    if (searchText.isEmpty())
        return true;
    const QString query = lowered(searchText);
    return holds(prompt, query) || holds(response, query);
}

bool usesIndex(const QString& loweredQuery) { return loweredQuery.toUcs4().size() >= 3; }

namespace {
// A phrase of the index's query language holding `text` literally.
QString quoted(QString text) {
    return QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}
} // namespace

QString termsUpperBound(const QString& loweredQuery) {
    QList<uint> points = loweredQuery.toUcs4();
    while (points.size() < 3)
        points << 0x10FFFF;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), points.size());
}

QString anyTermQuery(const QStringList& terms) {
    QStringList phrases;
    for (const QString& term : terms)
        phrases << quoted(term);
    return phrases.join(QStringLiteral(" OR "));
}

QString indexQuery(const QString& loweredQuery) {
    const QList<uint> points = loweredQuery.toUcs4();
    QStringList trigrams;
    QSet<QString> seen;
    for (qsizetype i = 0; i + 3 <= points.size(); ++i) {
        const QString trigram = QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData() + i), 3);
        if (!seen.contains(trigram)) {
            seen.insert(trigram);
            trigrams << trigram;
        }
    }
    QStringList phrases;
    const qsizetype count = trigrams.size();
    const qsizetype taken = std::min<qsizetype>(count, maxIndexTrigrams);
    for (qsizetype i = 0; i < taken; ++i) {
        // Spread over the whole search: first and last included.
        const qsizetype at = taken == 1 ? 0 : i * (count - 1) / (taken - 1);
        phrases << quoted(trigrams[at]);
    }
    return phrases.join(QStringLiteral(" AND "));
}

QString title(const std::optional<QString>& prompt) { return prompt ? *prompt : QStringLiteral("..."); }

QString preview(const std::optional<QString>& response) {
    QString source = response ? *response : QStringLiteral("...");
    if (source.size() > previewSourceLimit) {
        const qsizetype blank = source.indexOf(QStringLiteral("\n\n"), previewSourceLimit);
        source.truncate(blank < 0 ? previewSourceLimit : blank);
    }
    return Markdown::plainText(source).trimmed().replace(QStringLiteral("\n\n"), QStringLiteral(" "));
}

namespace {
// Enough Markdown for rowTextLength characters of plain text, as a rule.
constexpr qsizetype rowSourceLength = 1500;

QString rowText(QString text) {
    if (text.size() > rowTextLength) {
        text.truncate(rowTextLength);
        if (text.back().isHighSurrogate())
            text.chop(1);
    }
    return text;
}

// Where the answer can be cut for its preview: before a paragraph that starts a line after a blank
// one, which ends every block before it but a fenced code block (whose text up to the cut is the
// same). A definition further on ("[x]: …", "[^x]: …") would change links before the cut.
qsizetype previewCut(const QString& text) {
    if (text.size() <= rowSourceLength || text.indexOf(QStringLiteral("]:"), rowSourceLength) >= 0)
        return -1;
    for (qsizetype blank = text.indexOf(QStringLiteral("\n\n"), rowSourceLength); blank >= 0;
         blank = text.indexOf(QStringLiteral("\n\n"), blank + 1)) {
        if (blank + 2 < text.size() && text[blank + 2].isLetter())
            return blank;
    }
    return -1;
}
} // namespace

QString rowTitle(const std::optional<QString>& prompt) { return rowText(title(prompt)); }

QString rowPreview(const std::optional<QString>& response) {
    if (response) {
        const qsizetype cut = previewCut(*response);
        if (cut > 0) {
            // Long enough, the beginning is the beginning of the whole answer's preview.
            const QString shown = preview(response->left(cut));
            if (shown.size() >= rowTextLength)
                return rowText(shown);
        }
    }
    return rowText(preview(response));
}

} // namespace HistorySearch
