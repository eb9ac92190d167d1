#pragma once

#include <QString>
#include <functional>

class QObject;

// The secret store's reads are a module of their own, loaded at the first read: QtKeychain is then
// not loaded with the program. The module exports this one function. It starts reading `key` of
// `service` and calls `done` once, on `context`'s thread, with the value, or "" when the store has
// none, is absent, locked or refuses; nothing is called once `context` is gone.
using ReadSecretFunction = void (*)(const QString& service, const QString& key, QObject* context,
                                    std::function<void(const QString& value)> done);
inline constexpr char readSecretSymbol[] = "penmoria_read_secret";
