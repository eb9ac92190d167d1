#pragma once

#include <QList>
#include <QMetaEnum>
#include <QString>
#include <optional>

// Enumerations whose raw value is the case name (registered with Q_ENUM / Q_ENUM_NS): the cases in
// declaration order, and exact, case-sensitive conversion to and from the raw text. The catalogue, the
// theme and the settings store all read stored names through fromRawValue.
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

// Compares against each case name as a whole: QMetaEnum::keyToValue would also take "Scope::name"
// and read a C string, so a stored text with a NUL in it would be cut there and match a case.
template <typename E> std::optional<E> fromRawValue(const QString& raw) {
    const QMetaEnum meta = QMetaEnum::fromType<E>();
    for (int i = 0; i < meta.keyCount(); ++i) {
        if (raw == QLatin1StringView(meta.key(i)))
            return static_cast<E>(meta.value(i));
    }
    return std::nullopt;
}

} // namespace EnumRawValues
