#pragma once

#include "AIModel.h"
#include "ChatBubbleListModel.h"
#include "ExporterTextDocument.h"
#include "MessageExporter.h"
#include "StoreError.h"
#include "TextImport.h"
#include "ThemeColor.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class ChatProvider;
class ObjectContext;
class QClipboard;

// The workspace's state and logic: the prompt field, the conversation on screen, the loading state,
// the flags of its sheets, alerts and covers, the export hand-over, and the settings it reads. It
// runs the road of one request and saves every answer that holds text. The screen owns one
// PenmoriaVM and one ChatProvider and passes the provider to each operation that needs it.
//
// QML-facing API (the screen binds these; names are the product's field names):
//   properties  prompt (rw), isLoading, didFinishGeneratingBubble, chatBubbles (ChatBubbleListModel:
//               roles id, text, isResponse; property count), timerRunning,
//               templateViewPresented, modelsViewPresented, voicesViewPresented, fileImporterPresented,
//               historyViewPresented, settingsViewPresented, onboardingViewPresented,
//               clearChatAlertPresented, templateChanged, fileExporterPresented (all rw),
//               exportingDocument (opaque; null when none), exportingFileType (rw, a type identifier
//               such as "public.plain-text"), exportingFileExtension,
//               settings bound to the user defaults (rw): appOpenCount, firstAppOpen, onboardingShown,
//               selectedModel (ModelType value), themeColor (ThemeColor value), searchEnabled,
//               promptCharacterLimit, importFailed, importErrorMessage
//   signals     timerTick() once a second while the timer runs (scroll the chat to its end while loading);
//               timerReplaced() at each request start
//   operations  sendPrompt(provider), retryGeneration(provider) ("Try Again"), stopGenerating(),
//               copyText(text), regenerate(bubbleId, provider), clearChat(provider), handleAppOpen(),
//               importFile(url), pasteText(), exportMessage(text, typeIdentifier),
//               exportToFile(url), exportFailed(description) (a cancelled or failed exporter),
//               stopTimerIfIdle(), replaceUnselectableModel()
// `provider` is the screen's ChatProvider.
class PenmoriaVM : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString prompt READ prompt WRITE setPrompt NOTIFY promptChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool didFinishGeneratingBubble READ didFinishGeneratingBubble NOTIFY didFinishGeneratingBubbleChanged)
    Q_PROPERTY(ChatBubbleListModel* chatBubbles READ chatBubbles CONSTANT)
    Q_PROPERTY(bool timerRunning READ timerRunning NOTIFY timerRunningChanged)

    Q_PROPERTY(bool templateViewPresented READ templateViewPresented WRITE setTemplateViewPresented NOTIFY templateViewPresentedChanged)
    Q_PROPERTY(bool modelsViewPresented READ modelsViewPresented WRITE setModelsViewPresented NOTIFY modelsViewPresentedChanged)
    Q_PROPERTY(bool voicesViewPresented READ voicesViewPresented WRITE setVoicesViewPresented NOTIFY voicesViewPresentedChanged)
    Q_PROPERTY(bool fileImporterPresented READ fileImporterPresented WRITE setFileImporterPresented NOTIFY fileImporterPresentedChanged)
    Q_PROPERTY(bool historyViewPresented READ historyViewPresented WRITE setHistoryViewPresented NOTIFY historyViewPresentedChanged)
    Q_PROPERTY(bool settingsViewPresented READ settingsViewPresented WRITE setSettingsViewPresented NOTIFY settingsViewPresentedChanged)
    Q_PROPERTY(bool onboardingViewPresented READ onboardingViewPresented WRITE setOnboardingViewPresented NOTIFY onboardingViewPresentedChanged)
    Q_PROPERTY(bool clearChatAlertPresented READ clearChatAlertPresented WRITE setClearChatAlertPresented NOTIFY clearChatAlertPresentedChanged)
    Q_PROPERTY(bool templateChanged READ templateChanged WRITE setTemplateChanged NOTIFY templateChangedChanged)

    Q_PROPERTY(QVariant exportingDocument READ exportingDocumentValue NOTIFY exportingDocumentChanged)
    Q_PROPERTY(QString exportingFileType READ exportingFileTypeIdentifier WRITE setExportingFileTypeIdentifier NOTIFY exportingFileTypeChanged)
    Q_PROPERTY(QString exportingFileExtension READ exportingFileExtension NOTIFY exportingFileTypeChanged)
    Q_PROPERTY(bool fileExporterPresented READ fileExporterPresented WRITE setFileExporterPresented NOTIFY fileExporterPresentedChanged)
    // Holds the three fields above and writes the chosen file.
    Q_PROPERTY(MessageExporter* exporter READ exporter CONSTANT)

    Q_PROPERTY(int appOpenCount READ appOpenCount WRITE setAppOpenCount NOTIFY appOpenCountChanged)
    Q_PROPERTY(bool firstAppOpen READ firstAppOpen WRITE setFirstAppOpen NOTIFY firstAppOpenChanged)
    Q_PROPERTY(bool onboardingShown READ onboardingShown WRITE setOnboardingShown NOTIFY onboardingShownChanged)
    Q_PROPERTY(Catalogue::ModelType selectedModel READ selectedModel WRITE setSelectedModel NOTIFY selectedModelChanged)
    Q_PROPERTY(Theme::ThemeColor themeColor READ themeColor WRITE setThemeColor NOTIFY themeColorChanged)
    Q_PROPERTY(bool searchEnabled READ searchEnabled WRITE setSearchEnabled NOTIFY searchEnabledChanged)
    Q_PROPERTY(int promptCharacterLimit READ promptCharacterLimit NOTIFY promptCharacterLimitChanged)

    Q_PROPERTY(bool importFailed READ importFailed NOTIFY importFailedChanged)
    Q_PROPERTY(QString importErrorMessage READ importErrorMessage NOTIFY importFailedChanged)

public:
    // Settings keys in the standard user defaults.
    static const QString appOpenCountKey;        // "appOpenCount"
    static const QString firstAppOpenKey;        // "firstAppOpen"
    static const QString onboardingPresentedKey; // "onboardingPresented"
    static const QString selectedModelKey;       // "selectedModel2"
    static const QString searchEnabledKey;       // "searchEnabled"

    explicit PenmoriaVM(QObject* parent = nullptr);
    ~PenmoriaVM() override;

    // Where answers are saved; the shared store's context unless a test gives another.
    ObjectContext& viewContext();
    void setViewContext(ObjectContext* context) { m_viewContext = context; }

    const QList<AIModel>& aiModels() const { return AIModel::all(); }
    QClipboard* pasteboard() const;

    // Operations of the workspace.
    Q_INVOKABLE void sendPrompt(QObject* provider);
    void sendPrompt(ChatProvider* provider);
    QCoro::Task<> generateResponse(ChatProvider* provider);
    Q_INVOKABLE void retryGeneration(QObject* provider);
    Q_INVOKABLE void stopGenerating();
    void saveResponse(const QString& answer);
    // The screen goes away or the application quits while an answer streams: the request stops
    // and what had arrived is saved now, before the view model is gone. Nothing when idle.
    void endRunningAnswer();
    void appendBubble(const QString& text, bool isResponse);
    Q_INVOKABLE void copyText(const QString& text);
    Q_INVOKABLE void regenerate(const QString& bubbleId, QObject* provider);
    void regenerate(const ChatBubble& bubble, ChatProvider* provider);
    Q_INVOKABLE void clearChat(QObject* provider);
    void clearChat(ChatProvider* provider);
    Q_INVOKABLE void handleAppOpen();
    // The file's text, or none when its type is not supported or it cannot be read.
    QCoro::Task<std::optional<QString>> importText(QUrl url);
    int promptCharacterLimit() const;

    // The file importer's completion: the file's text, rendered to plain text, replaces the prompt.
    // A file that gives no text leaves the prompt as it is and publishes importErrorMessage.
    Q_INVOKABLE void importFile(const QUrl& url);
    // The screen has shown importErrorMessage.
    Q_INVOKABLE void clearImportError() { setImportErrorMessage(QString()); }
    // "Paste Text": the selection haptic, then the clipboard's text replaces the prompt on the next
    // turn of the event loop; an empty clipboard changes nothing.
    Q_INVOKABLE void pasteText();
    // An export entry of a bubble: the selection haptic, then the type, the document (raw Markdown
    // `text`) and the exporter flag, in that order. Unknown identifiers export plain text.
    Q_INVOKABLE void exportMessage(const QString& text, const QString& typeIdentifier);
    // The file exporter's completion: writes the document's rendering to `url` away from the GUI
    // thread and prints "Saved to " + the address, or the error's description (also published on
    // the exporter for the screen to show).
    Q_INVOKABLE void exportToFile(const QUrl& url);
    Q_INVOKABLE void exportFailed(const QString& description);
    // The screen's task on each appearance: the timer stops unless an answer is being generated.
    Q_INVOKABLE void stopTimerIfIdle();
    // A stored model type that the selectable list does not hold becomes gpt4o.
    Q_INVOKABLE void replaceUnselectableModel();

    // User-perceived characters (grapheme clusters), as the prompt-length limit counts them.
    static int characterCount(const QString& text);
    static QString promptTooLongMessage(int count, int limit);

    // Published state.
    QString prompt() const { return m_prompt; }
    void setPrompt(const QString& prompt);
    bool isLoading() const { return m_isLoading; }
    bool didFinishGeneratingBubble() const { return m_didFinishGeneratingBubble; }
    ChatBubbleListModel* chatBubbles() { return &m_chatBubbles; }
    const ChatBubbleListModel& chatBubbleList() const { return m_chatBubbles; }
    bool timerRunning() const { return m_timer.isActive(); }
    const QTimer& timer() const { return m_timer; }

    bool templateViewPresented() const { return m_templateViewPresented; }
    void setTemplateViewPresented(bool value);
    bool modelsViewPresented() const { return m_modelsViewPresented; }
    void setModelsViewPresented(bool value);
    bool voicesViewPresented() const { return m_voicesViewPresented; }
    void setVoicesViewPresented(bool value);
    bool fileImporterPresented() const { return m_fileImporterPresented; }
    void setFileImporterPresented(bool value);
    bool historyViewPresented() const { return m_historyViewPresented; }
    void setHistoryViewPresented(bool value);
    bool settingsViewPresented() const { return m_settingsViewPresented; }
    void setSettingsViewPresented(bool value);
    bool onboardingViewPresented() const { return m_onboardingViewPresented; }
    void setOnboardingViewPresented(bool value);
    bool clearChatAlertPresented() const { return m_clearChatAlertPresented; }
    void setClearChatAlertPresented(bool value);
    bool templateChanged() const { return m_templateChanged; }
    void setTemplateChanged(bool value);

    const std::optional<ExporterTextDocument>& exportingDocument() const { return m_exporter.document(); }
    void setExportingDocument(std::optional<ExporterTextDocument> document);
    const UniformType& exportingFileType() const { return m_exporter.fileType(); }
    void setExportingFileType(const UniformType& type);
    bool fileExporterPresented() const { return m_exporter.presented(); }
    void setFileExporterPresented(bool value);
    MessageExporter* exporter() { return &m_exporter; }

    int appOpenCount() const;
    void setAppOpenCount(int count);
    bool firstAppOpen() const;
    void setFirstAppOpen(bool value);
    bool onboardingShown() const;
    void setOnboardingShown(bool value);
    ModelType selectedModel() const;
    void setSelectedModel(ModelType type);
    ThemeColor themeColor() const;
    void setThemeColor(ThemeColor color);
    bool searchEnabled() const;
    void setSearchEnabled(bool value);

    bool importFailed() const { return !m_importErrorMessage.isEmpty(); }
    QString importErrorMessage() const { return m_importErrorMessage; }

Q_SIGNALS:
    void promptChanged();
    void isLoadingChanged();
    void didFinishGeneratingBubbleChanged();
    void timerRunningChanged();
    // A new one-second timer replaced the previous one (each request start).
    void timerReplaced();
    void timerTick();
    void templateViewPresentedChanged();
    void modelsViewPresentedChanged();
    void voicesViewPresentedChanged();
    void fileImporterPresentedChanged();
    void historyViewPresentedChanged();
    void settingsViewPresentedChanged();
    void onboardingViewPresentedChanged();
    void clearChatAlertPresentedChanged();
    void templateChangedChanged();
    void exportingDocumentChanged();
    void exportingFileTypeChanged();
    void fileExporterPresentedChanged();
    void appOpenCountChanged();
    void firstAppOpenChanged();
    void onboardingShownChanged();
    void selectedModelChanged();
    void themeColorChanged();
    void searchEnabledChanged();
    void promptCharacterLimitChanged();
    void importFailedChanged();

private:
    // With `onDisk`, the wait for the disk is left to the store's worker (see ObjectContext::save).
    std::optional<StoreError> insertAndSave(const QString& answer,
                                            std::function<void(std::optional<StoreError>)> onDisk = {});
    static ChatProvider* providerFrom(QObject* object);
    void setIsLoading(bool value);
    void setDidFinishGeneratingBubble(bool value);
    void replaceTimer();
    void stopTimer();
    void onSettingChanged(const QString& key);
    void setImportErrorMessage(const QString& message);
    QCoro::Task<> importFileTask(QUrl url);
    static QCoro::Task<TextImport::Result> readInBackground(const QString& path);
    QVariant exportingDocumentValue() const;
    QString exportingFileTypeIdentifier() const { return m_exporter.fileTypeIdentifier(); }
    void setExportingFileTypeIdentifier(const QString& identifier);
    QString exportingFileExtension() const { return m_exporter.fileExtension(); }

    QTimer m_timer;
    QString m_prompt;
    bool m_isLoading = false;
    bool m_templateViewPresented = false;
    bool m_modelsViewPresented = false;
    bool m_voicesViewPresented = false;
    bool m_fileImporterPresented = false;
    bool m_didFinishGeneratingBubble = false;
    bool m_historyViewPresented = false;
    bool m_settingsViewPresented = false;
    bool m_onboardingViewPresented = false;
    bool m_clearChatAlertPresented = false;
    bool m_templateChanged = false;
    ChatBubbleListModel m_chatBubbles;
    MessageExporter m_exporter;
    ObjectContext* m_viewContext = nullptr;
    QString m_importErrorMessage;
    // Text of the running answer that "Clear Chat" took out of the provider's response; it is
    // still part of the answer that is saved.
    QString m_clearedAnswerText;
    // The running answer's bubble, which holds all of its text that is still shown, and its service;
    // none once the answer has been saved or dropped.
    ChatBubblePtr m_answerBubble;
    QPointer<ChatProvider> m_answerProvider;
};
