#pragma once

#include "BubbleActions.h"
#include "ExporterTextDocument.h"
#include "HistoryChat.h"

#include <QPointer>

#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The actions of one saved-chat bubble: those of every bubble, and an exporter of its own. Each
// bubble keeps its own pending export (type, document, exporter flag), so the prompt and the
// answer of one screen never share one.
class HistoryBubbleActions : public BubbleActions {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString exportingFileType READ exportingFileType NOTIFY exportingFileTypeChanged)
    Q_PROPERTY(QString exportingFileExtension READ exportingFileExtension NOTIFY exportingFileTypeChanged)
    Q_PROPERTY(bool hasExportingDocument READ hasExportingDocument NOTIFY exportingDocumentChanged)
    Q_PROPERTY(bool fileExporterPresented READ fileExporterPresented WRITE setFileExporterPresented NOTIFY fileExporterPresentedChanged)
    // The saved chat whose screen shows the bubble: its speech service is the bubble's.
    Q_PROPERTY(HistoryChat* chat READ chat WRITE setChat NOTIFY chatChanged)
public:
    explicit HistoryBubbleActions(QObject* parent = nullptr);

    HistoryChat* chat() const { return m_chat; }
    void setChat(HistoryChat* chat);
    SpeechManager* speech() override;

    QString exportingFileType() const { return m_exportingFileType.identifier; }
    QString exportingFileExtension() const { return m_exportingFileType.preferredFilenameExtension; }
    bool hasExportingDocument() const { return m_exportingDocument.has_value(); }
    const std::optional<ExporterTextDocument>& exportingDocument() const { return m_exportingDocument; }
    bool fileExporterPresented() const { return m_fileExporterPresented; }
    void setFileExporterPresented(bool presented);

    // With the selection haptic: the type, the document (the raw Markdown), then the exporter.
    void exportMessage(const QString& markdown, const QString& typeIdentifier) override;
    // The exporter's completion. The document is rendered off the GUI thread and written whole
    // or not at all; "Saved to " and the address, or the error's description, is printed.
    Q_INVOKABLE void exportToFile(const QUrl& url);
    Q_INVOKABLE void exportFailed(const QString& description);

Q_SIGNALS:
    void chatChanged();
    void exportingFileTypeChanged();
    void exportingDocumentChanged();
    void fileExporterPresentedChanged();
    // After the completion's line has been printed (tests wait for it).
    void exportFinished(bool saved);

private:
    UniformType m_exportingFileType = UniformType::plainText();
    std::optional<ExporterTextDocument> m_exportingDocument;
    bool m_fileExporterPresented = false;
    QPointer<HistoryChat> m_chat;
};
