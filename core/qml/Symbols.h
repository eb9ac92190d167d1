#pragma once

#include "QmlSingleton.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>

// System symbols by name, drawn as glyphs of the Material Icons font. An unknown name gives a
// visible fallback glyph rather than nothing. In QML:
//     Text { font.family: Symbols.fontFamily; text: Symbols.glyph("xmark") }
class Symbols : public QObject, public QmlSingleton<Symbols> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
public:
    // Loads the font once (from $PENMORIA_SYMBOL_FONT when set); its family, or "" when missing.
    static QString loadFont();
    static QString fontFilePath();

    QString fontFamily() const { return m_fontFamily; }

    // The glyph of a symbol name as one character of text; the fallback glyph for unknown names.
    Q_INVOKABLE QString glyph(const QString& name) const;
    Q_INVOKABLE bool contains(const QString& name) const;

    static std::optional<char32_t> codepoint(const QString& name);
    static QString fallbackGlyph();
    static QStringList names();
    // The Material Icons name drawn for a symbol ("" for an unknown symbol).
    static QString materialName(const QString& name);

private:
    friend class QmlSingleton<Symbols>;
    explicit Symbols(QObject* parent = nullptr);
    QString m_fontFamily;
};
