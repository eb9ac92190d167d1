#pragma once

#include <QList>
#include <QMetaEnum>
#include <QString>
#include <optional>

// Enumerations whose raw value is the case name (registered with Q_ENUM / Q_ENUM_NS): the cases in
// declaration order, and exact, case-sensitive conversion to and from the raw text.
namespace EnumRawValues {

template <typename E> QList<E> allCases() {
    const QMetaEnum meta = QMetaEnum::fromType<E>();
    QList<E> cases;
    cases.reserve(meta.keyCount());
    for (int i = 0; i < meta.keyCount(); ++i)
        cases << static_cast<E>(meta.value(i));
    return cases;
}

template <typename E> QString rawValue(E value) {
    return QString::fromLatin1(QMetaEnum::fromType<E>().valueToKey(int(value)));
}

template <typename E> std::optional<E> fromRawValue(const QString& raw) {
    bool ok = false;
    const int value = QMetaEnum::fromType<E>().keyToValue(raw.toUtf8().constData(), &ok);
    if (!ok)
        return std::nullopt;
    return static_cast<E>(value);
}

} // namespace EnumRawValues
