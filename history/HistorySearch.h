#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The history's search rule and the texts of a history row, as plain functions.
//
// A record is found when its prompt, lower-cased, holds the lower-cased search text as a plain
// substring, else when its answer does: untrimmed, the stored Markdown as it is. An empty search
// finds every record; an absent prompt or answer holds nothing.
namespace HistorySearch {

// The lower-casing of both sides, the same as the search index's.
QString lowered(const QString& text);

// Whether `text` lower-cased holds `loweredQuery` (already lower-cased, not empty).
bool holds(const std::optional<QString>& text, const QString& loweredQuery);
bool matches(const std::optional<QString>& prompt, const std::optional<QString>& response,
             const QString& searchText);

// The trigram index answers queries of three characters (code points) or more.
bool usesIndex(const QString& loweredQuery);
// An index query for the records that hold every trigram of `loweredQuery` (some of them for a
// long query): each trigram a quoted phrase, so that no character of the search is query syntax.
QString indexQuery(const QString& loweredQuery);

// Trigrams beginning with a query of one or two characters sort between it and this bound.
QString termsUpperBound(const QString& loweredQuery);
// An index query for the records that hold any of `terms` (trigrams), each a quoted phrase.
QString anyTermQuery(const QStringList& terms);

// The row's bold line: the prompt, or "..." without one.
QString title(const std::optional<QString>& prompt);
// The row's preview: the answer (or "...") as plain text, trimmed, each "\n\n" made one space.
QString preview(const std::optional<QString>& response);

// What a row is given to draw: its one line of title and two of preview never need more than this
// many characters, and laying out a whole answer for them would cost the window a frame.
constexpr qsizetype rowTextLength = 1000;
// The first rowTextLength characters of the title and of the preview. A long answer is rendered
// from its beginning only, cut where the rest cannot change the text before it.
QString rowTitle(const std::optional<QString>& prompt);
QString rowPreview(const std::optional<QString>& response);

} // namespace HistorySearch
