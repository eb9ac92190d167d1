/*
 * Writes the inputs the import tests read: raw bytes, a text PDF with one page per string, a PDF
 * built by hand that declares standard-handler encryption, and an RTF with escaped non-ASCII
 * letters.
 */
#include "ImportFixtures.h"

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <gtest/gtest.h>

namespace ImportFixtures {

// An ASSERT here returns only from this helper; the failure is still recorded on the calling test,
// which goes on running.
void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The writer starts with one page, so newPage comes before each page but the first. An empty entry
// still makes a page, just without text. The painter ends the document when it goes out of scope.
void writePdf(const QString& path, const QStringList& pages) {
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    QPainter painter(&writer);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        if (!pages.at(i).isEmpty())
            painter.drawText(QPointF(200, 400), pages.at(i));
    }
}

// Each object's byte offset is recorded before it is appended. The xref table then lists those
// offsets as ten digits after the free entry 0, so Size is objects + 1 = 5. The trailer points
// Encrypt at object 4 and startxref at the table.
QByteArray lockedPdf() {
    const QByteArrayList objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        "<< /Filter /Standard /V 1 /R 2 /Length 40 /O <" + QByteArray(32, '\x11').toHex() + "> /U <"
            + QByteArray(32, '\x22').toHex() + "> /P -4 >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    const QByteArray id = "<00112233445566778899aabbccddeeff>";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R /Encrypt 4 0 R /ID ["
           + id + id + "] >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

QByteArray textEditRtf() {
    return "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2709\n"
           "{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;}\n{\\colortbl;\\red255\\green255\\blue255;}\n"
           "\\pard\\pardirnatural\\partightenfactor0\n\n"
           "\\f0\\fs24 \\cf0 Caf\\'e9 cr\\'e8me \\'96 it\\uc0\\u8217 s na\\'efve\\\nSecond line}";
}

} // namespace ImportFixtures
