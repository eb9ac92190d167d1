#include "AnswerFontWarmUp.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <iterator>

namespace {

// Letters, digits and punctuation an answer is mostly made of.
const QString sampleText = QStringLiteral("The quick brown fox jumps over the lazy dog. THE QUICK BROWN FOX, 0123456789: "
                                          "“a” ‘b’ (c) [d] {e} – f — g … h? i! j; k/l \\ m@n #o $p %q &r *s +t =u <v> |w ~x _y ^z");

QFont scaled(const QFont& body, qreal scale, QFont::Weight weight) {
    QFont font(body.family());
    font.setPixelSize(int(body.pixelSize() * scale));
    font.setWeight(weight);
    return font;
}

} // namespace

AnswerFontWarmUp::AnswerFontWarmUp(QObject* parent) : QObject(parent) {
    m_font.setPixelSize(17);
    // One piece a turn, a frame's time apart, so that a frame or an event never waits for more
    // than one.
    m_turn.setSingleShot(true);
    m_turn.setInterval(16);
    connect(&m_turn, &QTimer::timeout, this, &AnswerFontWarmUp::runPiece);
    connect(&m_idle, &InputIdleWatch::idleChanged, this, &AnswerFontWarmUp::update);
    connect(&m_idle, &InputIdleWatch::quietMsChanged, this, &AnswerFontWarmUp::quietMsChanged);
}

void AnswerFontWarmUp::setWindow(QQuickWindow* window) {
    if (window == m_window)
        return;
    disconnect(m_firstFrame);
    m_window = window;
    m_drawn = false;
    m_idle.setWindow(window);
    if (window) {
        m_firstFrame = connect(window, &QQuickWindow::frameSwapped, this, [this] {
            disconnect(m_firstFrame);
            m_drawn = true;
            update();
        }, Qt::QueuedConnection);
    }
    update();
    Q_EMIT windowChanged();
}

void AnswerFontWarmUp::setEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    update();
    Q_EMIT enabledChanged();
}

void AnswerFontWarmUp::setFont(const QFont& font) {
    if (font == m_font)
        return;
    m_font = font;
    Q_EMIT fontChanged();
}

void AnswerFontWarmUp::update() {
    if (m_enabled && m_drawn && m_idle.isIdle() && remaining() > 0) {
        if (!m_turn.isActive())
            m_turn.start();
    } else {
        m_turn.stop();
    }
}

void AnswerFontWarmUp::runPiece() {
    warm(m_font, m_next);
    ++m_next;
    Q_EMIT remainingChanged();
    update();
}

// The Markdown view lays out each block as a QTextDocument with the block's font as its default
// and draws it into an image; this does the same with a sample. The prose's inline styles are
// pieces of their own: each loads a font face, a few ms on a busy machine.
void AnswerFontWarmUp::warm(const QFont& body, int index) {
    // The prose's tags as the Markdown view writes them.
    static const char* const prose[] = {
        nullptr, "<b>%1</b>", "<i>%1</i>", "<b><i>%1</i></b>",
        "<code style=\"white-space:pre-wrap; background-color:#26808080\">%1</code>",
        "<a href=\"https://example.com\">%1</a> <s>%1</s>",
    };
    static_assert(std::size(prose) == 6);
    QTextDocument document;
    document.setDocumentMargin(0);
    if (index < 6) {
        document.setDefaultFont(body);
        if (index == 0)
            document.setPlainText(sampleText);
        else
            document.setHtml(QString::fromLatin1(prose[index]).arg(sampleText.toHtmlEscaped()));
    } else if (index < 9) { // headings: bold at 1.5, 1.3 and 1.15 em
        document.setDefaultFont(scaled(body, index == 6 ? 1.5 : index == 7 ? 1.3 : 1.15, QFont::Bold));
        document.setPlainText(sampleText);
    } else if (index == 9) { // a code block: monospaced at 0.85 em
        QFont code = scaled(body, 0.85, QFont::Normal);
        code.setFamily(QStringLiteral("monospace"));
        document.setDefaultFont(code);
        document.setPlainText(sampleText);
    } else { // the question: the body at the regular weight
        document.setDefaultFont(scaled(body, 1, QFont::Normal));
        document.setPlainText(sampleText);
    }
    document.setTextWidth(600);
    QImage image(600, int(document.size().height()) + 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    document.documentLayout()->draw(&painter, QAbstractTextDocumentLayout::PaintContext());
}
