#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Reads the text of an RTF document: what a reader would see, without any formatting. Groups,
// control words with parameters, \uN with its \ucN fallback, \'hh in the document's code page,
// and the destinations that hold no visible text (font and colour tables, pictures, {\* ...}) are
// understood. Input that is not a well-formed RTF stream gives an error, never partial text.
namespace RtfReader {

struct Result {
    std::optional<QString> text;
    QString error; // set exactly when text is empty (std::nullopt)

    bool ok() const { return text.has_value(); }
};

Result plainText(const QByteArray& rtf);

} // namespace RtfReader
