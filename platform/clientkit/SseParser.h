#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <functional>

// One message taken off an event stream (an owned copy of an SseEvent).
struct SseMessage {
    QByteArray type;
    QByteArray data;
    bool terminated = true;
};

// One dispatched server-sent event. The views stay valid only during the handler call.
struct SseEvent {
    QByteArrayView type;    // the "event" field; empty when the event named none
    QByteArrayView data;    // the data lines joined by LF
    QByteArrayView lastId;  // the last event id seen on the stream
    bool terminated = true; // false: the stream ended before the blank line that dispatches it

    SseMessage ownedCopy() const { return SseMessage{type.toByteArray(), data.toByteArray(), terminated}; }
};

// Event-stream framing after the WHATWG rules, fed raw bytes as they arrive. Lines end at CRLF, LF or
// CR, also when a CR ends one read and its LF starts the next; one leading BOM is dropped, even split
// across reads. Lines are cut on bytes, never decoded here, so a UTF-8 character split between reads is
// whole again by the time anyone decodes the data. Read boundaries never change the events.
class SseParser {
public:
    using Handler = std::function<void(const SseEvent&)>;

    static constexpr qsizetype defaultMaxEventSize = qsizetype(256) * 1024 * 1024;

    explicit SseParser(Handler handler);

    // Dispatches every event the bytes complete. Returns false once the stream is refused (the lines of
    // one event, counted as sent with one byte per line end, outgrew maxEventSize); everything fed after
    // that is ignored.
    bool feed(QByteArrayView bytes);

    // End of stream. A last event that the stream ended without its blank line is still dispatched,
    // marked unterminated, so that no text is lost; the caller decides what to trust in it.
    void finish();

    void setMaxEventSize(qsizetype bytes) { m_maxEventSize = bytes; }
    bool overflowed() const { return m_overflowed; }
    // Grows with every byte of a line that is not a comment: what a stream kept open by comments alone
    // never moves.
    qint64 progress() const { return m_progress; }
    // The lines since the last event that were no field of the standard (up to maxStrayBytes), each
    // followed by LF: where Gemini puts a JSON error without "data:".
    QByteArrayView strayLines() const { return m_stray; }
    static constexpr qsizetype maxStrayBytes = 64 * 1024;
    // The "retry" field, in milliseconds; -1 until one was given.
    qint64 retryMs() const { return m_retryMs; }

private:
    void feedLines(const char* p, const char* end);
    // inRead: the line lies in the caller's bytes, which stay valid until feed() returns.
    void processLine(QByteArrayView line, bool inRead);
    void keepPendingData();
    void dispatch(bool terminated);
    // Refuses the stream once the pending event's lines and a line of lineBytes would outgrow the limit.
    bool withinLimit(qsizetype lineBytes);

    Handler m_handler;
    QByteArray m_line;      // a line still waiting for its end
    QByteArray m_data;      // data lines of the pending event, each followed by LF
    // The usual event has one data line; while it lies in the caller's bytes it is not copied.
    QByteArrayView m_dataLine;
    bool m_hasDataLine = false;
    QByteArray m_type;
    QByteArray m_lastId;
    QByteArray m_stray;
    qint64 m_retryMs = -1;
    qsizetype m_maxEventSize = defaultMaxEventSize;
    qsizetype m_eventBytes = 0; // the pending event's completed lines, one byte for each line end
    qint64 m_progress = 0;
    int m_bomMatched = 0;
    bool m_atStart = true;
    bool m_skipLineFeed = false; // the last read ended in CR: a LF that opens the next read belongs to it
    bool m_overflowed = false;
};
