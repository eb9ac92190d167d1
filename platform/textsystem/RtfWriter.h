#pragma once

#include <QByteArray>

class QTextDocument;

// Writes a styled text document as RTF 1.x that word processors open: fonts (with their family
// class, so a missing face falls back to a like one), sizes, bold, italic, underline, strike-through,
// colours, links, paragraph spacing and indents, alignment, headings, lists (marker and hanging
// indent), rules, tables and monospaced code. Text outside ASCII is written as \uN escapes with a
// '?' fallback; the output itself is plain ASCII. Embedded objects (images) are left out.
namespace RtfWriter {

QByteArray write(const QTextDocument& document);

} // namespace RtfWriter
