#pragma once

#include <atomic>
#include <chrono>
#include <thread>

// The app's saves announce themselves here, so that a long writer on another connection (the
// mirror applying a large import) ends its transaction after the change in hand and lets them go
// first: a save then waits for one short transaction, not for the whole import. Any thread.
class SaveTurns {
public:
    // A save is about to ask for the write lock.
    void begin() { m_saves.fetch_add(1); }
    // It committed or rolled back.
    void end() { m_saves.fetch_sub(1); }
    bool saving() const { return m_saves.load() > 0; }
    // Returns once no save is in progress, or after `atMost` (a save that never ends holds nobody up).
    // Only the writer that gives way sleeps here, in steps far shorter than a save; the saves
    // themselves never wait on anything of this class.
    void waitWhileSaving(std::chrono::milliseconds atMost) {
        const auto until = std::chrono::steady_clock::now() + atMost;
        while (saving() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
    }

    // Begins a save's turn and ends it when it goes out of scope.
    class Turn {
    public:
        explicit Turn(SaveTurns* turns) : m_turns(turns) {
            if (m_turns)
                m_turns->begin();
        }
        ~Turn() {
            if (m_turns)
                m_turns->end();
        }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

    private:
        SaveTurns* m_turns;
    };

private:
    std::atomic<int> m_saves{0};
};
