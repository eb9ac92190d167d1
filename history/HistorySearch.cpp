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

} // namespace HistorySearch
