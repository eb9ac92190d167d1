#include "PdfText.h"

#include "PdfReaderModule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

namespace PdfText {

namespace {

// Where the reader module is: beside the build's programs while the program runs from the build
// folder, else where it is installed, relative to the program.
QString moduleDirectory() {
    const QString program = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    const QString build = QDir::cleanPath(QStringLiteral(PENMORIA_BUILD_DIR));
    if (program == build || program.startsWith(build + QLatin1Char('/')))
        return QStringLiteral(PENMORIA_BUILD_DIR "/" PENMORIA_PDF_MODULE_BUILD_SUBDIR);
    return QDir::cleanPath(program + QStringLiteral("/" PENMORIA_PDF_MODULE_INSTALL_RELATIVE_DIR));
}

// Loaded once, at the first PDF (on an import worker); null when the module is missing.
PdfPagesTextFunction reader() {
    static const PdfPagesTextFunction function = [] {
        QLibrary module(moduleDirectory() + QStringLiteral("/" PENMORIA_PDF_MODULE_FILE));
        if (!module.load()) {
            qWarning("The PDF reader could not be loaded: %s", qPrintable(module.errorString()));
            return PdfPagesTextFunction(nullptr);
        }
        return reinterpret_cast<PdfPagesTextFunction>(module.resolve(pdfPagesTextSymbol));
    }();
    return function;
}

} // namespace

Result pagesText(const QByteArray& pdf) {
    const PdfPagesTextFunction read = reader();
    if (!read)
        return {std::nullopt, Failure::ReaderMissing};
    QString text;
    const auto failure = static_cast<Failure>(read(pdf, text));
    if (failure != Failure::None)
        return {std::nullopt, failure};
    return {text, Failure::None};
}

} // namespace PdfText
