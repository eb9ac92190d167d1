#include "MarkdownItem.h"

namespace {

QString cssColor(const QColor& color) {
    return color.name(color.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

} // namespace

MarkdownItem::MarkdownItem(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, false);
}

void MarkdownItem::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged();
    schedule();
}

void MarkdownItem::setLinkColor(const QColor& color) {
    if (color == m_linkColor)
        return;
    m_linkColor = color;
    Q_EMIT styleChanged();
    schedule();
}

void MarkdownItem::setInlineCodeBackground(const QColor& color) {
    if (color == m_inlineCodeBackground)
        return;
    m_inlineCodeBackground = color;
    Q_EMIT styleChanged();
    schedule();
}

void MarkdownItem::setTableBorderColor(const QColor& color) {
    if (color == m_tableBorderColor)
        return;
    m_tableBorderColor = color;
    Q_EMIT styleChanged();
    schedule();
}

void MarkdownItem::setCodeLineSpacing(qreal spacing) {
    if (qFuzzyCompare(spacing, m_codeLineSpacing))
        return;
    m_codeLineSpacing = spacing;
    Q_EMIT styleChanged();
    schedule();
}

MarkdownBlockBuilder::Style MarkdownItem::style() const {
    MarkdownBlockBuilder::Style style;
    style.linkColor = cssColor(m_linkColor);
    style.inlineCodeBackground = cssColor(m_inlineCodeBackground);
    style.tableBorderColor = cssColor(m_tableBorderColor);
    style.codeLineSpacing = m_codeLineSpacing;
    return style;
}

void MarkdownItem::schedule() {
    m_dirty = true;
    if (isComponentComplete())
        polish();
}

void MarkdownItem::componentComplete() {
    QQuickItem::componentComplete();
    // The first text is shown in the frame that shows the item.
    updatePolish();
}

void MarkdownItem::updatePolish() {
    if (!m_dirty)
        return;
    m_dirty = false;
    m_blocks.setStyle(style());
    m_blocks.setMarkdown(m_text);
    ++m_rebuildCount;
    Q_EMIT rebuilt();
}
