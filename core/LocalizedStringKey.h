#pragma once

#include <QString>
#include <optional>

// A text key for display: made from a text, it keeps that text as its key; made empty, it has none.
class LocalizedStringKey {
public:
    LocalizedStringKey() = default;
    explicit LocalizedStringKey(QString key) : m_key(std::move(key)) {}

    // The text the key was made from, unchanged, or none.
    std::optional<QString> stringKey() const { return m_key; }

    bool operator==(const LocalizedStringKey&) const = default;

private:
    std::optional<QString> m_key;
};
