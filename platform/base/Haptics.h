#pragma once

#include <QObject>

// The desktop has no haptic engine: requests are recorded (and announced) so callers and tests
// can see what the product asked for.
class Haptics : public QObject {
    Q_OBJECT
public:
    enum class Kind { Selection, Success };
    Q_ENUM(Kind)

    static Haptics& shared();

    void selectionChanged();
    void notifySuccess();

    int selectionCount() const { return m_selection; }
    int successCount() const { return m_success; }
    void resetCounts();

Q_SIGNALS:
    void requested(Haptics::Kind kind);

private:
    int m_selection = 0;
    int m_success = 0;
};

// The selection haptic of a button: reads "hapticFeedback" at the tap.
void selectionHapticIfEnabled();
// The success haptic after a saved answer: reads "hapticFeedback" at that moment.
void successHapticIfEnabled();
