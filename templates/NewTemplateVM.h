#pragma once

#include "CustomTemplateItemModel.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class ObjectContext;

// The template editor's state: a title and an ordered list of text and custom-input blocks, their
// preview with each blank in bold, and the stored text that "Done" saves as one new record.
// Blocks are only appended at the end and removed; nothing is stored before saveTemplate().
class NewTemplateVM : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(CustomTemplateItemModel* items READ items CONSTANT)
    Q_PROPERTY(QString placeholderToken READ placeholderToken CONSTANT)
    Q_PROPERTY(QString promptPreview READ promptPreview NOTIFY previewChanged)
    Q_PROPERTY(QString previewHtml READ previewHtml NOTIFY previewChanged)
    Q_PROPERTY(QString templateText READ templateText NOTIFY previewChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY previewChanged)
    Q_PROPERTY(bool previewShown READ previewShown NOTIFY previewChanged)
public:
    explicit NewTemplateVM(QObject* parent = nullptr);

    QString title() const { return m_title; }
    // Kept as typed: no trimming, and an empty title stays empty.
    void setTitle(const QString& title);
    CustomTemplateItemModel* items() const { return m_items; }
    QString placeholderToken() const;

    // The editor's text of one block (see TemplateText::previewText).
    QString previewText(const CustomTemplateItem& item) const;
    // The key text of the preview: "..." when there is nothing to show.
    QString promptPreview() const;
    // The preview as styled text with its inline Markdown drawn, everything else escaped.
    QString previewHtml() const;
    // What "Done" stores: the preview with plain blanks and no "...". Not trimmed.
    QString templateText() const;
    bool canSave() const { return !templateText().isEmpty(); }
    bool previewShown() const { return !templateText().trimmed().isEmpty(); }

    ObjectContext& viewContext();
    void setViewContext(ObjectContext* context) { m_viewContext = context; }

    // Back to a fresh template: "New Template" and one empty text block.
    Q_INVOKABLE void reset();

    // Appends a text block; returns its position, for the focus.
    Q_INVOKABLE int addTextBlock();
    Q_INVOKABLE void addCustomInputBlock();
    // Removes every block with this block's id.
    Q_INVOKABLE void removeItem(CustomTemplateItem* item);

    // Inserts one new record and saves it; saved() follows a successful save on the next turn.
    // A failed save is printed and the record stays in the context, unsaved.
    Q_INVOKABLE void saveTemplate();

Q_SIGNALS:
    void titleChanged();
    void previewChanged();
    void saved();

private:
    QString m_title = QStringLiteral("New Template");
    CustomTemplateItemModel* m_items;
    ObjectContext* m_viewContext = nullptr;
};
