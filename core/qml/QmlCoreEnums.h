#pragma once

#include "AIModel.h"
#include "ThemeColor.h"

#include <QtQml/qqmlregistration.h>

// The core's enums for QML: a property of one of these types is checked like any other, and the
// cases can be named there (`Catalogue.gpt41`, `Theme.teal`).
namespace QmlCatalogueForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(Catalogue)
QML_NAMED_ELEMENT(Catalogue)
} // namespace QmlCatalogueForeign

namespace QmlThemeForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(Theme)
QML_NAMED_ELEMENT(Theme)
} // namespace QmlThemeForeign
