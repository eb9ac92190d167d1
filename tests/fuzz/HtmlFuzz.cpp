// The HTML import and the styled-text path of the exports: any bytes read as an HTML file, and, when
// they are UTF-8, as the styled text written to RTF, which our reader must read back.

#include "FuzzSupport.h"
#include "HtmlText.h"
#include "RtfReader.h"
#include "RtfWriter.h"
#include "StyledText.h"

#include <QGuiApplication>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Text layout needs a GUI application; nothing is shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024)
        return 0;
    const QByteArray html(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)HtmlText::plainText(html);
    if (const std::unique_ptr<QTextDocument> styled = StyledText::fromHtml(html)) {
        const RtfReader::Result back = RtfReader::plainText(RtfWriter::write(*styled));
        FUZZ_CHECK(back.ok());
    }
    return 0;
}
