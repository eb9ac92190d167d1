/*
 * Finds the module folder from where the running program lives and loads named functions from
 * module files there.
 */
#include "Modules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

namespace Modules {

QString directory() {
    // On Linux /proc/self/exe links to the running executable, so this is the folder the program
    // runs from.
    const QString program = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    const QString build = QDir::cleanPath(QStringLiteral(PENMORIA_BUILD_DIR));
    // The trailing '/' keeps a sibling folder such as "build2" from counting as inside "build".
    if (program == build || program.startsWith(build + QLatin1Char('/')))
        return QStringLiteral(PENMORIA_BUILD_DIR "/" PENMORIA_MODULE_BUILD_SUBDIR);
    return QDir::cleanPath(program + QStringLiteral("/" PENMORIA_MODULE_INSTALL_RELATIVE_DIR));
}

QFunctionPointer resolve(const QString& fileName, const char* symbol, QString* error) {
    const QString path = directory() + QLatin1Char('/') + fileName;
    // QLibrary would report the last of the names it tried, not the one that is missing.
    if (!QFileInfo::exists(path)) {
        if (error)
            *error = path + QStringLiteral(" is missing");
        return nullptr;
    }
    // The QLibrary object is destroyed without unloading, so the module stays loaded.
    QLibrary module(path);
    QFunctionPointer function = nullptr;
    if (module.load())
        function = module.resolve(symbol);
    // errorString covers both a load failure and a missing symbol.
    if (!function && error)
        *error = module.errorString();
    return function;
}

} // namespace Modules
