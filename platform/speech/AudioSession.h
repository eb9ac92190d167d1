#pragma once

#include <QFlags>
#include <QString>
#include <optional>

struct AudioSessionError {
    QString localizedDescription;
};

// The process's audio session: what kind of audio it plays and whether it holds the output.
// A desktop mixes every application's audio, so the shared session only records what it was
// asked; a subclass can refuse (tests use that to play a device that will not be configured).
class AudioSession {
public:
    enum class Category { soloAmbient, ambient, playback };
    enum class CategoryOption : unsigned { mixWithOthers = 1 };
    Q_DECLARE_FLAGS(CategoryOptions, CategoryOption)
    enum class SetActiveOption : unsigned { notifyOthersOnDeactivation = 1 };
    Q_DECLARE_FLAGS(SetActiveOptions, SetActiveOption)

    AudioSession() = default;
    AudioSession(const AudioSession&) = delete;
    AudioSession& operator=(const AudioSession&) = delete;
    virtual ~AudioSession();

    static AudioSession& sharedInstance();

    virtual std::optional<AudioSessionError> setCategory(Category category, CategoryOptions options);
    virtual std::optional<AudioSessionError> setActive(bool active, SetActiveOptions options = {});

    Category category() const { return m_category; }
    CategoryOptions categoryOptions() const { return m_categoryOptions; }
    bool isActive() const { return m_active; }
    SetActiveOptions lastSetActiveOptions() const { return m_lastSetActiveOptions; }

private:
    Category m_category = Category::soloAmbient;
    CategoryOptions m_categoryOptions;
    bool m_active = false;
    SetActiveOptions m_lastSetActiveOptions;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(AudioSession::CategoryOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(AudioSession::SetActiveOptions)
