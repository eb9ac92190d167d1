/*
 * Records the category, options and activation it is asked for, and never refuses: both setters
 * always return no error. Subclasses override them to refuse.
 */
#include "AudioSession.h"

AudioSession::~AudioSession() = default;

AudioSession& AudioSession::sharedInstance() {
    static AudioSession instance;
    return instance;
}

std::optional<AudioSessionError> AudioSession::setCategory(Category category, CategoryOptions options) {
    m_category = category;
    m_categoryOptions = options;
    return std::nullopt;
}

std::optional<AudioSessionError> AudioSession::setActive(bool active, SetActiveOptions options) {
    m_active = active;
    m_lastSetActiveOptions = options;
    return std::nullopt;
}
