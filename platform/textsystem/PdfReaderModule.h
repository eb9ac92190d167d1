#pragma once

#include <QByteArray>
#include <QString>

// The PDF reader is a module of its own, loaded at the first PDF: Poppler and the dozen libraries
// it brings are then not loaded with the program. The module exports this one function, which
// fills `text` and returns a PdfText::Failure.
using PdfPagesTextFunction = int (*)(const QByteArray& pdf, QString& text);
inline constexpr char pdfPagesTextSymbol[] = "penmoria_pdf_pages_text";
