/*
 * Builds small QML snippets against the statically linked Penmoria.Core module and checks what its
 * types and singletons produce. It covers the toolbar button's layout, bindings that follow a
 * forced appearance, that every image asset decodes, and that a tinted asset draws only in its
 * tint. Each test gets a fresh engine from the fixture. The forced appearance is process-wide, so
 * TearDown clears it, and the software renderer is chosen once, before any window exists.
 */
#include "Colors.h"
#include "ImageAssets.h"
#include "Symbols.h"

#include <QImageReader>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>
#include <memory>

// Links the static Penmoria.Core plugin in, so "import Penmoria.Core" resolves without loading a
// plugin from disk.
Q_IMPORT_QML_PLUGIN(Penmoria_CorePlugin)

namespace {

class CoreQml : public ::testing::Test {
protected:
    // The graphics API must be chosen before the first window is made. The software renderer lets
    // grabWindow work without a hardware graphics backend.
    static void SetUpTestSuite() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }
    // The engine looks for imported modules under qrc:/.
    void SetUp() override { engine.addImportPath(QStringLiteral("qrc:/")); }
    void TearDown() override { AppearanceMonitor::shared().setForcedAppearance(std::nullopt); }

    // Prepends the QtQuick and Penmoria.Core imports, then creates the object. On failure the
    // component's errors are recorded and a null pointer is returned, so callers ASSERT before
    // use. The caller owns the result.
    std::unique_ptr<QObject> create(const QByteArray& qml) {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Penmoria.Core\n" + qml, QUrl(QStringLiteral("test.qml")));
        std::unique_ptr<QObject> object(component.create());
        EXPECT_TRUE(object) << component.errorString().toStdString();
        return object;
    }

    QQmlEngine engine;
};

// With width 100, the one child glyph must end exactly at x 100 and sit centred in the 96-high
// label, at y 48. It must be drawn in the symbol font, with the "xmark" glyph and the accent
// colour resolved for the current appearance.
TEST_F(CoreQml, ToolbarLabelIsNinetySixHighWithTheSymbolAtItsTrailingEdge) {
    auto root = create(R"(
        AppToolbarButton { color: Colors.accentBlue; symbol: "xmark"; title: "Close"; width: 100 }
    )");
    ASSERT_TRUE(root);
    auto* label = qobject_cast<QQuickItem*>(root.get());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->implicitHeight(), 96);
    ASSERT_EQ(label->childItems().size(), 1);
    QQuickItem* glyph = label->childItems().constFirst();
    EXPECT_EQ(glyph->property("text").toString(), Symbols::instance()->glyph(QStringLiteral("xmark")));
    EXPECT_EQ(glyph->property("color").value<QColor>(),
              Colors::accentBlue().resolved(AppearanceMonitor::shared().appearance()));
    const QFont font = glyph->property("font").value<QFont>();
    EXPECT_EQ(font.family(), Symbols::instance()->fontFamily());
    EXPECT_GT(font.pixelSize(), 17); // large image scale of the body size
    EXPECT_DOUBLE_EQ(glyph->x() + glyph->width(), 100.0);
    EXPECT_DOUBLE_EQ(glyph->y() + glyph->height() / 2, 48.0);
}

// The bindings must re-evaluate when the forced appearance changes. label flips from black to
// white and the teal background from its light to its dark value. indexOf is case-sensitive:
// "system" is position 1 and "Teal" gives -1.
TEST_F(CoreQml, SingletonsBindAndFollowTheAppearance) {
    auto root = create(R"(
        QtObject {
            property color label: Colors.label
            property color tealBubble: ThemeColor.backgroundColors[ThemeColor.indexOf("teal")]
            property string firstLabel: ThemeColor.labels[0]
            property int systemIndex: ThemeColor.indexOf("system")
            property int unknownIndex: ThemeColor.indexOf("Teal")
            property url grok: ImageResource.url("grok")
            property url openai: ImageResource.openai
            property string version: AppInformation.appVersion
            property real body: Fonts.appBody.pixelSize
        }
    )");
    ASSERT_TRUE(root);
    AppearanceMonitor::shared().setForcedAppearance(Appearance::light);
    EXPECT_EQ(root->property("label").value<QColor>(), QColor(Qt::black));
    EXPECT_EQ(root->property("tealBubble").value<QColor>(), Colors::teal().light);

    AppearanceMonitor::shared().setForcedAppearance(Appearance::dark);
    EXPECT_EQ(root->property("label").value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(root->property("tealBubble").value<QColor>(), Colors::teal().dark);

    EXPECT_EQ(root->property("firstLabel").toString(), QStringLiteral("Default"));
    EXPECT_EQ(root->property("systemIndex").toInt(), 1);
    EXPECT_EQ(root->property("unknownIndex").toInt(), -1);
    EXPECT_EQ(root->property("grok").toUrl(), QUrl(QStringLiteral("qrc:/Penmoria/Images/grok.svg")));
    EXPECT_EQ(root->property("openai").toUrl(), ImageAssets::url(QStringLiteral("openai")));
    EXPECT_EQ(root->property("version").toString(), QStringLiteral(PENMORIA_VERSION));
    EXPECT_EQ(root->property("body").toReal(), 17.0);
}

// Every named asset must read, have a non-empty size and decode. Unknown names give an empty URL,
// and lookups are case-sensitive, so "OpenAI" has no file path.
TEST_F(CoreQml, EveryImageAssetIsAValidPicture) {
    for (const QString& name : ImageAssets::names()) {
        SCOPED_TRACE(name.toStdString());
        // Read as AssetImage reads them: through Qt's SVG image plugin.
        QImageReader reader(ImageAssets::filePath(name));
        EXPECT_TRUE(reader.canRead()) << reader.errorString().toStdString();
        EXPECT_FALSE(reader.size().isEmpty());
        EXPECT_FALSE(reader.read().isNull());
    }
    EXPECT_TRUE(ImageAssets::url(QStringLiteral("missing")).isEmpty());
    EXPECT_TRUE(ImageAssets::filePath(QStringLiteral("OpenAI")).isEmpty());
}

// Draws the "xai" asset tinted pure red over a white window and counts opaque pixels. Strong reds
// count as tinted, and any opaque pixel with red below 200 can be neither tint nor white, so it
// counts as other. Near-white and semi-transparent edge pixels count as neither. More than 100
// tinted pixels shows the image was drawn at all.
TEST_F(CoreQml, TintedAssetIsDrawnInTheTintOnly) {
    auto root = create(R"(
        Window {
            width: 64; height: 64; color: "white"
            AssetImage { objectName: "badge"; name: "xai"; tint: "#ff0000"; anchors.fill: parent }
        }
    )");
    ASSERT_TRUE(root);
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    ASSERT_TRUE(window);
    window->show();
    // grabWindow is only meaningful once the window has been exposed and rendered.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QImage image = window->grabWindow();
    ASSERT_FALSE(image.isNull());
    int tinted = 0;
    int other = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() < 200)
                continue;
            if (pixel.red() > 200 && pixel.green() < 60 && pixel.blue() < 60)
                ++tinted;
            else if (pixel.red() < 200)
                ++other;
        }
    }
    EXPECT_GT(tinted, 100);
    EXPECT_EQ(other, 0);
}

} // namespace
