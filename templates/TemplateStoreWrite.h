#pragma once

#include <QObject>
#include <QString>

#include <functional>

class ObjectContext;

namespace TemplateStoreWrite {

// Saves the context now and handles the outcome on the next turn of the event loop: on success the
// console line, then `onSuccess`; on failure the error's description, and nothing else (the changes
// stay pending for the next save). Returns whether the save succeeded. Nothing runs once
// `receiver` is gone.
bool saveAndReport(ObjectContext& context, QObject* receiver, const QString& successLine,
                   std::function<void()> onSuccess = {});

} // namespace TemplateStoreWrite
