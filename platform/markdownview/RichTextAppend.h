#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// A row's rich text (as MarkdownBlockBuilder writes it) that grows while an answer streams mostly
// gains plain characters at the end of its last line. This tells when the document of `next` is
// exactly the document of `previous` with some plain text typed at its end, in the format of the
// character before it: then that text is returned, and the document can be extended in place
// instead of being read again from HTML and laid out whole. Anything less certain (a tag or entity
// added, a format closing, whitespace that HTML would fold, a character that starts a line of its
// own) returns nothing.
std::optional<QString> richTextAppendedAtEnd(QStringView previous, QStringView next);
