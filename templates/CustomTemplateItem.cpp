/*
 * Holds one template block's text and kind under an id made at construction, and announces each
 * real change.
 */
#include "CustomTemplateItem.h"

CustomTemplateItem::CustomTemplateItem(QString content, CustomTemplateItemType type, QObject* parent)
    : QObject(parent), m_id(QUuid::createUuid()), m_content(std::move(content)), m_type(type) {}

void CustomTemplateItem::setContent(const QString& content) {
    if (content == m_content)
        return;
    m_content = content;
    Q_EMIT contentChanged();
}

void CustomTemplateItem::setType(CustomTemplateItemType type) {
    if (type == m_type)
        return;
    m_type = type;
    Q_EMIT typeChanged();
}
