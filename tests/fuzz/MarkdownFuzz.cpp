// The Markdown blocks: a parse of any text, the rows the view shows, and the three renderings.

#include "FuzzSupport.h"
#include "MarkdownBlockBuilder.h"
#include "MarkdownDocument.h"

#include <QStringDecoder>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Inputs stay small: cmark's own worst cases are quadratic, which is not what this looks for.
    if (size > 64 * 1024)
        return 0;
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8.decode(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    const MarkdownDocument document = MarkdownDocument::parse(text);
    const MarkdownBlockBuilder::Result built = MarkdownBlockBuilder::build(document.root(), {});
    qsizetype covered = 0;
    for (const MarkdownBlockBuilder::TopLevelBlock& block : built.topLevel) {
        FUZZ_CHECK(block.firstRow == covered);
        covered += block.rowCount;
    }
    FUZZ_CHECK(covered == built.rows.size());
    (void)document.plainText();
    (void)document.commonMark();
    (void)document.html();
    (void)MarkdownBlockBuilder::plainRows(text);
    return 0;
}
