/*
 * Backs the new-template screen: a title and a model of blocks that starts with one empty text
 * block. The model's blocksChanged is passed on as previewChanged. The prompt preview is built
 * from the blocks' content and type through TemplateText, and the HTML and the stored prompt are
 * both derived from that preview. Saving inserts a template record into the object context.
 */
#include "NewTemplateVM.h"

#include "PNTemplate.h"
#include "PersistenceController.h"
#include "TemplateStoreWrite.h"
#include "TemplateText.h"

#include <QDateTime>

// The model is parented to this object, so it and its blocks go when this object does.
NewTemplateVM::NewTemplateVM(QObject* parent) : QObject(parent), m_items(new CustomTemplateItemModel(this)) {
    m_items->append(QString(), CustomTemplateItemType::text);
    connect(m_items, &CustomTemplateItemModel::blocksChanged, this, &NewTemplateVM::previewChanged);
}

void NewTemplateVM::setTitle(const QString& title) {
    if (title == m_title)
        return;
    m_title = title;
    Q_EMIT titleChanged();
}

QString NewTemplateVM::placeholderToken() const {
    return TemplateText::editorToken;
}

ObjectContext& NewTemplateVM::viewContext() {
    // An injected context is used when there is one, otherwise the shared controller's view
    // context.
    return m_viewContext ? *m_viewContext : PersistenceController::shared().viewContext();
}

QString NewTemplateVM::previewText(const CustomTemplateItem& item) const {
    const QList<CustomTemplateItem*>& items = m_items->items();
    // First is judged by id, not by position in the argument. With no blocks it is false.
    const bool isFirst = !items.isEmpty() && items.first()->id() == item.id();
    return TemplateText::previewText(item.content(), item.type(), isFirst);
}

QString NewTemplateVM::promptPreview() const {
    QList<TemplateText::EditorBlock> blocks;
    blocks.reserve(m_items->count());
    for (const CustomTemplateItem* item : m_items->items())
        blocks.append({item->content(), item->type()});
    return TemplateText::promptPreview(blocks);
}

QString NewTemplateVM::previewHtml() const {
    return TemplateText::inlineMarkdownHtml(promptPreview());
}

QString NewTemplateVM::templateText() const {
    return TemplateText::templateText(promptPreview());
}

void NewTemplateVM::reset() {
    setTitle(QStringLiteral("New Template"));
    // Each pass removes the block in row 0 by its id. Every removal emits blocksChanged and so
    // previewChanged.
    while (m_items->count() > 0)
        m_items->remove(m_items->at(0)->id());
    // One empty text block again, the same state the constructor leaves.
    m_items->append(QString(), CustomTemplateItemType::text);
}

int NewTemplateVM::addTextBlock() {
    m_items->append(QString(), CustomTemplateItemType::text);
    // The new block's row, which is the last row after the append.
    return m_items->count() - 1;
}

void NewTemplateVM::addCustomInputBlock() {
    // A placeholder's content starts as the editor token, the same string placeholderToken
    // returns.
    m_items->append(TemplateText::editorToken, CustomTemplateItemType::placeholder);
}

void NewTemplateVM::removeItem(CustomTemplateItem* item) {
    // A null block is ignored.
    if (item)
        m_items->remove(item->id());
}

void NewTemplateVM::saveTemplate() {
    // Nothing is written while canSave is false.
    if (!canSave())
        return;
    ObjectContext& context = viewContext();
    const PNTemplatePtr record = context.insert<PNTemplate>();
    // Each save makes a new record with a fresh id, the prompt from templateText() and the current
    // time.
    record->setId(QUuid::createUuid());
    record->setTitle(m_title);
    record->setPrompt(templateText());
    record->setCreatedAt(QDateTime::currentDateTime());
    // saved is emitted from the callback handed to saveAndReport, not directly here.
    TemplateStoreWrite::saveAndReport(context, this, QStringLiteral("\u2705 Saved Template"), [this] { Q_EMIT saved(); });
}
