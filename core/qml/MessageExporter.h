#pragma once

#include "ExporterTextDocument.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The file exporter of one screen (or one bubble): the document handed over by an export entry,
// its type, the flag that presents the save dialog, and the write of the chosen file. The write
// runs away from the GUI thread and reports on the console: "Saved to " and the address, or the
// error's description, which is also published for the screen to show.
class MessageExporter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString fileType READ fileTypeIdentifier NOTIFY fileTypeChanged)
    Q_PROPERTY(QString fileExtension READ fileExtension NOTIFY fileTypeChanged)
    // The name the save dialog suggests: "Export" with the type's extension.
    Q_PROPERTY(QString suggestedFileName READ suggestedFileName NOTIFY fileTypeChanged)
    // That name in the user's documents folder (the home folder where there is none).
    Q_PROPERTY(QUrl suggestedFile READ suggestedFile NOTIFY fileTypeChanged)
    Q_PROPERTY(QUrl suggestedFolder READ suggestedFolder NOTIFY fileTypeChanged)
    Q_PROPERTY(bool presented READ presented WRITE setPresented NOTIFY presentedChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // The last failed write's description until the screen has shown it (it writes "" back).
    Q_PROPERTY(QString failureMessage READ failureMessage WRITE setFailureMessage NOTIFY failureMessageChanged)
    // The chosen file already exists: its name while the user is asked whether to replace it.
    Q_PROPERTY(QString pendingReplacementName READ pendingReplacementName NOTIFY pendingReplacementChanged)
public:
    explicit MessageExporter(QObject* parent = nullptr);

    const std::optional<ExporterTextDocument>& document() const { return m_document; }
    void setDocument(std::optional<ExporterTextDocument> document);
    const UniformType& fileType() const { return m_fileType; }
    void setFileType(const UniformType& type);
    QString fileTypeIdentifier() const { return m_fileType.identifier; }
    void setFileTypeIdentifier(const QString& identifier);
    QString fileExtension() const { return m_fileType.preferredFilenameExtension; }
    QString suggestedFileName() const;
    QUrl suggestedFile() const;
    QUrl suggestedFolder() const;
    bool presented() const { return m_presented; }
    void setPresented(bool presented);
    bool busy() const { return m_busy; }
    QString failureMessage() const { return m_failureMessage; }
    void setFailureMessage(const QString& message);
    QString pendingReplacementName() const { return m_pendingReplacement.fileName(); }

    // An export entry: the selection haptic, then the type, the document (the raw Markdown) and the
    // presented flag, in that order. An unknown identifier exports plain text.
    Q_INVOKABLE void exportMessage(const QString& markdown, const QString& typeIdentifier);
    // The save dialog's choice: written at once, or first asked about when it replaces a file.
    Q_INVOKABLE void chooseFile(const QUrl& url);
    // The answer to that question.
    Q_INVOKABLE void confirmReplacement(bool replace);
    // Writes the document to `url`.
    Q_INVOKABLE void exportToFile(const QUrl& url);
    // The dialog closed without a file: its description goes to the console.
    Q_INVOKABLE void exportCancelled();
    // Whether saving to `url` replaces an existing file (the dialog asks first).
    Q_INVOKABLE bool replacesFile(const QUrl& url) const;

Q_SIGNALS:
    void fileTypeChanged();
    void documentChanged();
    void presentedChanged();
    void busyChanged();
    void failureMessageChanged();
    void pendingReplacementChanged();
    // A write has ended, saved or not.
    void finished(bool saved);

private:
    void fail(const QString& description);
    void setBusy(bool busy);
    void setPendingReplacement(const QUrl& url);

    std::optional<ExporterTextDocument> m_document;
    UniformType m_fileType = UniformType::plainText();
    bool m_presented = false;
    bool m_busy = false;
    QString m_failureMessage;
    QUrl m_pendingReplacement;
};
