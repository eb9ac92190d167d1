#pragma once

#include "CustomTemplateItemModel.h"
#include "PNTemplate.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class ObjectContext;

// The fill-in screen's state: the blocks of one template, its title, and the joined prompt.
// For a user's own template (a stored record) the title is renamed and the record deleted through
// the store's main-thread context; a built-in template is never written.
//
//   TemplateDetailVM vm;
//   vm.load(QStringLiteral("Translate this text: ______ to ______"), QStringLiteral("Translate"));
//   vm.items()->at(1)->setContent(QStringLiteral("Hello"));
//   vm.items()->at(3)->setContent(QStringLiteral("French"));
//   vm.generate(); // "Translate this text: Hello to French"
class TemplateDetailVM : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CustomTemplateItemModel* items READ items CONSTANT)
    Q_PROPERTY(QString formattedPrompt READ formattedPrompt NOTIFY formattedPromptChanged)
    Q_PROPERTY(QString placeholderToken READ placeholderToken CONSTANT)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(bool hasEmptyInput READ hasEmptyInput NOTIFY hasEmptyInputChanged)
    Q_PROPERTY(bool isCustom READ isCustom NOTIFY customTemplateChanged)
    Q_PROPERTY(QString templatePrompt READ templatePrompt WRITE setTemplatePrompt NOTIFY templateChanged)
    Q_PROPERTY(QString templateName READ templateName WRITE setTemplateName NOTIFY templateChanged)
public:
    explicit TemplateDetailVM(QObject* parent = nullptr);

    CustomTemplateItemModel* items() const { return m_items; }
    QString formattedPrompt() const { return m_formattedPrompt; }
    QString placeholderToken() const;
    QString title() const { return m_title; }
    // Each change of the title saves it into a custom record whose stored title differs.
    void setTitle(const QString& title);
    bool hasEmptyInput() const;

    // What the picker gives: the template text, the first title and the record, if any.
    QString templatePrompt() const { return m_templatePrompt; }
    void setTemplatePrompt(const QString& prompt);
    QString templateName() const { return m_templateName; }
    void setTemplateName(const QString& name);
    PNTemplatePtr customTemplate() const { return m_customTemplate; }
    void setCustomTemplate(const PNTemplatePtr& record);
    bool isCustom() const { return m_customTemplate != nullptr; }

    // Where renames and deletions are written; the shared store's context unless a test gives another.
    ObjectContext& viewContext();
    void setViewContext(ObjectContext* context) { m_viewContext = context; }

    // Appends the blocks of a template text to the items (never clears them).
    void loadItems(const QString& text);
    // The screen appears: the first time, the title becomes the template's name and the blocks are
    // made. Returns the position of the first blank to focus, -1 for none (also when shown again).
    Q_INVOKABLE int loadTemplate();

    // Keyboard-bar moves from the focused position (-1 for none); 0 when no suitable blank exists.
    Q_INVOKABLE int previousInputIndex(int focused) const;
    Q_INVOKABLE int nextInputIndex(int focused) const;

    // Joins the blocks into formattedPrompt and returns it; gives the selection haptic when on.
    Q_INVOKABLE QString generate();

    // Writes the title into the record and saves ("Untitled" for an empty title).
    void updateTemplate();
    // Deletes the record and saves; deleted() follows a successful save on the next turn.
    Q_INVOKABLE void deleteTemplate();

Q_SIGNALS:
    void formattedPromptChanged();
    void titleChanged();
    void hasEmptyInputChanged();
    void customTemplateChanged();
    void templateChanged();
    void deleted();

private:
    void saveTitleChange();

    CustomTemplateItemModel* m_items;
    QString m_formattedPrompt;
    QString m_title;
    QString m_templatePrompt;
    QString m_templateName;
    PNTemplatePtr m_customTemplate;
    ObjectContext* m_viewContext = nullptr;
    bool m_hasEmptyInput = false;
};
