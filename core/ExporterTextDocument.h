#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTextDocument>

#include <memory>
#include <optional>
#include <variant>

#include "PdfRenderer.h"

// A uniform type identifier, with the file name extension and MIME type the exporter suggests for
// it. Two values of the same identifier are equal wherever they were made.
struct UniformType {
    QString identifier;
    QString preferredFilenameExtension;
    QString preferredMIMEType;

    static UniformType plainText(); // public.plain-text
    static UniformType rtf();       // public.rtf
    static UniformType pdf();       // com.adobe.pdf
    static UniformType text();      // public.text
    // Declared by the application: "net.daringfireball.markdown", no parent type.
    static UniformType markdown();

    friend bool operator==(const UniformType& a, const UniformType& b) {
        return a.identifier == b.identifier;
    }
};

// A failed read or write of a document, as the platform's Cocoa errors: a code and the sentence the
// console prints. The user information is always empty.
class DocumentError {
public:
    enum class Code {
        fileReadCorruptFile = 259,
        fileWriteUnknown = 512,
    };

    explicit DocumentError(Code code) : m_code(code) {}

    Code code() const { return m_code; }
    QString description() const;

    friend bool operator==(const DocumentError& a, const DocumentError& b) { return a.m_code == b.m_code; }

private:
    Code m_code;
};

// A value or the error that stopped it.
template <typename T>
class DocumentResult {
public:
    DocumentResult(T value) : m_state(std::move(value)) {}
    DocumentResult(DocumentError error) : m_state(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(m_state); }
    const T& value() const { return std::get<T>(m_state); }
    T& value() { return std::get<T>(m_state); }
    const DocumentError& error() const { return std::get<DocumentError>(m_state); }

private:
    std::variant<T, DocumentError> m_state;
};

// A file's contents as the file importer and exporter hand them over: regular-file bytes, or none
// (a folder).
struct FileWrapper {
    std::optional<QByteArray> regularFileContents;
};

struct ReadConfiguration {
    FileWrapper file;
    UniformType contentType;
};

struct WriteConfiguration {
    UniformType contentType;
};

// One message, as the file exporter writes it: its Markdown text and the output type. A plain value:
// reading and writing touch nothing shared, so they may run on any thread.
struct ExporterTextDocument {
    QString text;
    UniformType contentType;

    // Plain text, Rich Text, PDF, text, Markdown; made once.
    static const QList<UniformType>& readableContentTypes();
    static const QList<UniformType>& writableContentTypes();

    // Put before the HTML rendering for Rich Text and PDF.
    static const QString& htmlStylePrefix();

    // init(configuration:): the file's bytes as UTF-8 text, else fileReadCorruptFile.
    static DocumentResult<ExporterTextDocument> read(const ReadConfiguration& configuration);

    // The rendered bytes for this document's own content type (the configuration's is not used).
    DocumentResult<FileWrapper> fileWrapper(const WriteConfiguration& configuration = {}) const;

    // HTML text in, styled text out (read as UTF-8 HTML); none when it cannot be read.
    static std::unique_ptr<QTextDocument> attributedString(const QString& html);

    // HTML text in, US Letter PDF bytes out; none when the HTML cannot be read.
    static std::optional<QByteArray> pdfData(const QString& html);

    // Lays `styled` out in frames of (pageWidth - 2 margin) x (pageHeight - 2 margin) points and
    // draws one frame per page, in reading order, `margin` points in from every edge. Empty text
    // draws no page. `styled` is laid out for the renderer's device.
    static void drawPages(PdfRenderer::Context& context, QTextDocument& styled, qreal pageHeight,
                          qreal margin, qreal pageWidth);
};
