/*
 * Incremental event-stream framer. feed() drops a leading BOM, even when it is split across reads,
 * then feedLines() cuts lines at CR, LF or CRLF and hands each one to processLine(), which applies
 * the field rules and dispatches on a blank line. A line cut off by the end of a read waits in
 * m_line. A single data line still inside the caller's bytes is only viewed, and keepPendingData()
 * copies it into m_data before those bytes can go away. withinLimit() guards each event's size;
 * once it trips, later feed() and finish() calls do nothing.
 */
#include "SseParser.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
constexpr unsigned char bom[3] = {0xEF, 0xBB, 0xBF};

// Where the next CR or LF lies in [p, end), else end: one pass for both bytes, 16 at a time.
inline const char* findLineEnd(const char* p, const char* end) {
#if defined(__SSE2__)
    // Compares 16 bytes at once against both LF and CR and takes the lowest set bit of the mask as
    // the first hit; a mask of 0b0100 means the third byte. The scalar loop covers the final
    // bytes, fewer than 16, or all of them without SSE2.
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr)));
        if (hits != 0)
            return p + __builtin_ctz(static_cast<unsigned>(hits));
        p += 16;
    }
#endif
    for (; p < end; ++p) {
        if (*p == '\n' || *p == '\r')
            return p;
    }
    return end;
}
} // namespace

SseParser::SseParser(Handler handler) : m_handler(std::move(handler)) {}

bool SseParser::feed(QByteArrayView bytes) {
    if (m_overflowed)
        return false;
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    if (m_atStart) {
        // m_bomMatched carries a partial match across reads, so EF in one read and BB BF in the
        // next still drop the BOM.
        while (p < end && m_bomMatched < 3 && static_cast<unsigned char>(*p) == bom[m_bomMatched]) {
            ++m_bomMatched;
            ++p;
        }
        if (m_bomMatched == 3) {
            m_atStart = false;
        } else if (p < end) {
            // Not a BOM after all: what matched so far is content.
            m_atStart = false;
            // The prefix bytes already swallowed are fed back as content first, so EF followed by
            // 'd' yields EF and then 'd'.
            const QByteArray held(reinterpret_cast<const char*>(bom), m_bomMatched);
            feedLines(held.constData(), held.constData() + held.size());
        } else {
            return true; // all of it may still be the start of a BOM
        }
    }
    feedLines(p, end);
    return !m_overflowed;
}

void SseParser::feedLines(const char* p, const char* end) {
    if (p == end)
        return;
    // The previous read ended in CR, so an LF opening this read belongs to that line end; if the
    // LF is the only byte, nothing is left to do.
    if (m_skipLineFeed) {
        m_skipLineFeed = false;
        if (*p == '\n' && ++p == end)
            return;
    }
    while (p < end) {
        const char* eol = findLineEnd(p, end);
        // No line end in this read: the rest waits in m_line and counts as progress now unless the
        // line is a comment. The viewed data line is copied because the caller's bytes end with
        // this call. The held part is checked against the limit so an unending line cannot grow
        // without bound.
        if (eol == end) {
            m_line.append(p, end - p);
            if (m_line.front() != ':')
                m_progress += end - p;
            keepPendingData();
            withinLimit(m_line.size());
            return;
        }
        // A line lying wholly in this read is passed as a view without copying; a line completed
        // from held bytes comes from m_line, which is not the caller's buffer, so inRead is false.
        if (m_line.isEmpty()) {
            processLine(QByteArrayView(p, eol - p), true);
        } else {
            m_line.append(p, eol - p);
            processLine(m_line, false);
            m_line.resize(0);
        }
        if (m_overflowed)
            return;
        // After a CR, a following LF is skipped as part of CRLF; a CR at the very end of the read
        // sets m_skipLineFeed for the next read.
        p = eol + 1;
        if (*eol == '\r') {
            if (p == end)
                m_skipLineFeed = true;
            else if (*p == '\n')
                ++p;
        }
    }
    // The caller's bytes go away after this call, so a data line that is only viewed is copied
    // now.
    keepPendingData();
}

void SseParser::keepPendingData() {
    if (!m_hasDataLine)
        return;
    m_hasDataLine = false;
    m_data.append(m_dataLine.data(), m_dataLine.size());
    m_data.append('\n');
}

void SseParser::processLine(QByteArrayView line, bool inRead) {
    if (line.isEmpty()) {
        dispatch(true);
        return;
    }
    // The same measure as for a line still waiting for its end, so the limit holds however the
    // bytes were cut.
    if (!withinLimit(line.size()))
        return;
    if (line.front() == ':')
        return; // a comment, often a keep-alive
    // The line is counted as sent, with one extra byte for its end: "data: hi" adds 9 to both the
    // event size and the progress.
    m_eventBytes += line.size() + 1;
    m_progress += line.size() + 1;
    const qsizetype colon = line.indexOf(':');
    QByteArrayView field = line;
    QByteArrayView value;
    if (colon >= 0) {
        field = line.first(colon);
        value = line.sliced(colon + 1);
        // Only one space after the colon is removed, so "data:  x" keeps " x"; a line with no
        // colon is a field name with an empty value.
        if (!value.isEmpty() && value.front() == ' ')
            value = value.sliced(1);
    }
    if (field == QByteArrayView("data")) {
        // Only the first data line of an event that lies in the caller's bytes is kept as a view;
        // a second data line, or a line from m_line, moves everything into m_data.
        if (inRead && !m_hasDataLine && m_data.isEmpty()) {
            m_dataLine = value;
            m_hasDataLine = true;
            return;
        }
        keepPendingData();
        m_data.append(value.data(), value.size());
        m_data.append('\n');
    } else if (field == QByteArrayView("event")) {
        m_type.resize(0);
        m_type.append(value.data(), value.size());
    } else if (field == QByteArrayView("id")) {
        // An id containing NUL is ignored, and the previous id is kept.
        if (!value.contains('\0')) {
            m_lastId.resize(0);
            m_lastId.append(value.data(), value.size());
        }
    } else if (field == QByteArrayView("retry")) {
        // Only an all-digit value is taken; "retry: 10s" or an empty value leaves retryMs
        // unchanged.
        bool digits = !value.isEmpty();
        for (char c : value)
            digits = digits && c >= '0' && c <= '9';
        if (digits)
            m_retryMs = QByteArray(value.data(), value.size()).toLongLong();
    } else if (m_stray.size() < maxStrayBytes) {
        // Any other field is ignored, but kept aside: a provider may send a bare JSON error here.
        m_stray.append(line.data(), line.size());
        // Each kept line ends in LF; the size is checked before the append, so the total can pass
        // maxStrayBytes by up to one line.
        m_stray.append('\n');
    }
}

void SseParser::dispatch(bool terminated) {
    m_eventBytes = 0;
    // With no data lines nothing is dispatched and the event type is dropped, but lastId carries
    // on to later events.
    if (!m_hasDataLine && m_data.isEmpty()) {
        m_type.resize(0);
        return;
    }
    SseEvent event;
    event.type = m_type;
    // A viewed single line is passed whole; joined lines drop only the final LF, so data lines "a"
    // and "b" give "a\nb".
    event.data = m_hasDataLine ? m_dataLine : QByteArrayView(m_data).chopped(1); // the LF after the last line
    event.lastId = m_lastId;
    event.terminated = terminated;
    m_handler(event);
    // Stray lines are cleared only after an event has actually been dispatched.
    m_stray.resize(0);
    m_hasDataLine = false;
    m_data.resize(0);
    m_type.resize(0);
}

bool SseParser::withinLimit(qsizetype lineBytes) {
    // The pending event's counted bytes plus this line must stay within the limit; once it is
    // exceeded, the held buffers are freed and the stream stays refused.
    if (!m_overflowed && m_eventBytes + lineBytes > m_maxEventSize) {
        m_overflowed = true;
        m_line.clear();
        m_data.clear();
        m_hasDataLine = false;
    }
    return !m_overflowed;
}

void SseParser::finish() {
    if (m_overflowed)
        return;
    // The stream held only one or two BOM bytes, so those bytes were content and become the last
    // line.
    if (m_atStart && m_bomMatched > 0 && m_bomMatched < 3) {
        m_atStart = false;
        m_line.append(reinterpret_cast<const char*>(bom), m_bomMatched);
    }
    if (!m_line.isEmpty()) {
        // m_line is emptied before the held line is processed; that line counts as complete, so
        // its data is dispatched below.
        const QByteArray last = std::exchange(m_line, QByteArray());
        processLine(last, false);
        if (m_overflowed)
            return;
    }
    // Any pending event is dispatched marked unterminated; with no data lines this only clears the
    // type.
    dispatch(false);
}
