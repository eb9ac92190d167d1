/*
 * Saves synchronously, then hands only the console report and the callback to a zero-delay timer
 * owned by the receiver.
 */
#include "TemplateStoreWrite.h"

#include "Console.h"
#include "ObjectContext.h"

#include <QTimer>

namespace TemplateStoreWrite {

bool saveAndReport(ObjectContext& context, QObject* receiver, const QString& successLine,
                   std::function<void()> onSuccess) {
    const std::optional<StoreError> error = context.save();
    // The captures are copies, so the deferred report does not depend on the caller's arguments
    // outliving this call.
    QTimer::singleShot(0, receiver, [error, successLine, onSuccess = std::move(onSuccess)] {
        if (error) {
            Console::print(error->description());
            return;
        }
        Console::print(successLine);
        if (onSuccess)
            onSuccess();
    });
    return !error.has_value();
}

} // namespace TemplateStoreWrite
