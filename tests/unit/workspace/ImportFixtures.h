#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Files for the import tests, written into a test's sandbox.
namespace ImportFixtures {

// Writes `bytes` to `path`; fails the test when it cannot.
void write(const QString& path, const QByteArray& bytes);

// A PDF with one page per entry; an empty entry gives a page without text.
void writePdf(const QString& path, const QStringList& pages);

// A PDF whose standard security handler wants a user password.
QByteArray lockedPdf();

// An RTF as TextEdit writes it, with letters outside ASCII as \'hh and \uN.
QByteArray textEditRtf();

} // namespace ImportFixtures
