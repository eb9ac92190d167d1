// The RTF reader: any bytes give either text or an error that says why, never both or neither.

#include "FuzzSupport.h"
#include "RtfReader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray rtf = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const RtfReader::Result result = RtfReader::plainText(rtf);
    FUZZ_CHECK(result.ok() == result.error.isEmpty());
    // No input byte stands for more than a character or two.
    if (result.ok())
        FUZZ_CHECK(result.text->size() <= 2 * qsizetype(size) + 1);
    return 0;
}
