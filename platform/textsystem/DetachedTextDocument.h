#pragma once

#include <QTextDocument>
#include <QUrl>
#include <QVariant>

// A text document that loads nothing it refers to. Text from outside (a file, a message) must not
// make us read other files: <img src> and <link href> would otherwise be loaded from disk, and
// for an export, carried into the written file.
class DetachedTextDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};
