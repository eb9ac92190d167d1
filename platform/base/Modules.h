#pragma once

#include <QString>
#include <QtGlobal>

// What brings libraries that a start should not load (Poppler, QtKeychain, QtTextToSpeech, SQLite)
// is a module of its own, loaded at its first use. Modules are found beside the build's programs
// while the program runs from the build folder, else in the installed library folder, relative to
// the program, so a copy of the program without its modules finds none.
namespace Modules {

QString directory();

// The function `symbol` of the module file `fileName`, the module loaded on the first call (it stays
// loaded). Null when the module is missing, cannot be loaded or lacks the symbol; `error` then
// says why.
QFunctionPointer resolve(const QString& fileName, const char* symbol, QString* error = nullptr);

// The same, typed; a failure is a warning line that begins with `failure` and ends with why.
template <typename Function>
Function resolveOrWarn(const QString& fileName, const char* symbol, const char* failure) {
    QString error;
    const auto function = reinterpret_cast<Function>(resolve(fileName, symbol, &error));
    if (!function)
        qWarning("%s: %s", failure, qPrintable(error));
    return function;
}

} // namespace Modules
