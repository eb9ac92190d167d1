#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One of the application's image assets, scaled to fit with its aspect kept and centred. With a
// tint colour set, the picture is drawn in that one colour (the provider badges are drawn in the
// label or accent colour); without one, in its own colours.
class AssetImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor tint READ tint WRITE setTint RESET resetTint NOTIFY tintChanged)
    Q_PROPERTY(bool valid READ isValid NOTIFY nameChanged)
public:
    explicit AssetImage(QQuickItem* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& name);
    QColor tint() const { return m_tint; }
    void setTint(const QColor& tint);
    void resetTint() { setTint(QColor()); }
    bool isValid() const { return m_valid; }

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void nameChanged();
    void tintChanged();

private:
    QString m_name;
    QColor m_tint;
    bool m_valid = false;
};
