#include "MarkdownItem.h"

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// An item in a shown window, its first text built longer than a refresh ago.
struct Shown {
    Shown() : item(window.contentItem()) {
        window.resize(400, 300);
        static_cast<QQmlParserStatus&>(item).componentComplete();
        window.show();
    }
    bool exposed() {
        const bool result = QTest::qWaitForWindowExposed(&window);
        QTest::qWait(50);
        frames.clear();
        return result;
    }
    QQuickWindow window;
    MarkdownItem item;
    QSignalSpy frames{&window, &QQuickWindow::frameSwapped};
};

TEST(MarkdownItem, RebuildsAtMostOncePerFrame) {
    Shown shown;
    ASSERT_TRUE(shown.exposed());
    QQuickWindow& window = shown.window;
    MarkdownItem& item = shown.item;
    QSignalSpy& frames = shown.frames;
    const int before = item.rebuildCount();
    QString text;
    for (int i = 0; i < 500; ++i) {
        text += QStringLiteral("word ");
        item.setText(text);
    }
    // Nothing is rebuilt while the pieces arrive: only when the next frame is prepared.
    EXPECT_EQ(item.rebuildCount(), before);
    ASSERT_TRUE(frames.wait(5000));
    EXPECT_EQ(item.rebuildCount(), before + 1);
    ASSERT_EQ(item.blocks()->rowCount(), 1);
    EXPECT_EQ(item.blocks()->blocks().first().text, text.trimmed());

    // No change, no rebuild.
    window.update();
    ASSERT_TRUE(frames.wait(5000));
    EXPECT_EQ(item.rebuildCount(), before + 1);
}

TEST(MarkdownItem, RebuildsNoMoreOftenThanTheScreenRefreshesWhileFramesComeFaster) {
    Shown shown;
    ASSERT_TRUE(shown.exposed());
    QQuickWindow& window = shown.window;
    MarkdownItem& item = shown.item;
    QSignalSpy& frames = shown.frames;
    const int before = item.rebuildCount();
    QElapsedTimer elapsed;
    elapsed.start();
    QString text;
    while (elapsed.elapsed() < 300) {
        text += QStringLiteral("word ");
        item.setText(text);
        window.update();
        QTest::qWait(1);
    }
    const qint64 ms = elapsed.elapsed();
    const int rebuilds = item.rebuildCount() - before;
    // Two thirds of a refresh apart at the least.
    const qreal rate = window.screen()->refreshRate() >= 1 ? window.screen()->refreshRate() : 60;
    EXPECT_LE(rebuilds, int(ms / int(2 * 1000 / (3 * rate))) + 2) << frames.size() << " frames";
    EXPECT_GT(rebuilds, 0);
    // The last text is shown once the pieces stop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return item.blocks()->blocks().value(0).text == text.trimmed(); }, 5000));
}

// One row whose text grows as an answer's does.
class GrowingRow : public QAbstractListModel {
public:
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex& index, int role) const override {
        return index.row() == 0 && role == Qt::UserRole ? QVariant(text) : QVariant();
    }
    QHash<int, QByteArray> roleNames() const override { return {{Qt::UserRole, "text"}}; }
    void append(const QString& piece) {
        text += piece;
        Q_EMIT dataChanged(index(0), index(0));
    }
    QString text;
};

TEST(MarkdownItem, ARowsTextIsNotHeldSoItsOwnerAppendsInPlace) {
    Shown shown;
    ASSERT_TRUE(shown.exposed());
    GrowingRow row;
    row.text.reserve(4096);
    shown.item.setSourceModel(&row);
    shown.item.setSourceRole(QStringLiteral("text"));
    shown.item.setSourceRow(0);
    shown.item.setStreaming(true);
    const QChar* buffer = row.text.constData();
    for (int i = 0; i < 40; ++i) {
        row.append(QStringLiteral("word%1 ").arg(i));
        if (i % 10 == 0) {
            ASSERT_TRUE(shown.frames.wait(5000));
        }
        ASSERT_TRUE(row.text.isDetached()) << "after piece " << i;
    }
    // Never copied: every append went into the buffer reserved at the start.
    EXPECT_EQ(row.text.constData(), buffer);
    EXPECT_EQ(shown.item.text(), row.text);
    EXPECT_FALSE(shown.item.isEmpty());
    shown.item.setStreaming(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.item.blocks()->blocks().value(0).text == row.text.trimmed(); }, 5000));
}

// A text is rebuilt ahead of its frame, which is then asked for: when that frame never comes (the
// window hidden, or the item moved to another window first), the text changed meanwhile is still
// shown once a window draws the item again.
TEST(MarkdownItem, TextChangedWhileItsFrameIsLostIsShownWhenTheItemIsDrawnAgain) {
    enum class Loss { WindowHidden, MovedToAnotherWindow };
    for (const Loss loss : {Loss::WindowHidden, Loss::MovedToAnotherWindow}) {
        SCOPED_TRACE(loss == Loss::WindowHidden ? "window hidden" : "moved to another window");
        Shown shown;
        ASSERT_TRUE(shown.exposed());
        QQuickWindow other;
        other.resize(400, 300);
        // As soon as the text is rebuilt ahead, before the frame asked for is drawn.
        bool lost = false;
        QObject::connect(&shown.item, &MarkdownItem::rebuilt, &shown.item, [&] {
            if (std::exchange(lost, true))
                return;
            EXPECT_TRUE(shown.frames.isEmpty());
            shown.window.hide();
            if (loss == Loss::MovedToAnotherWindow)
                shown.item.setParentItem(other.contentItem());
        });
        shown.item.setText(QStringLiteral("first"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return lost; }, 5000));
        shown.item.setText(QStringLiteral("second"));
        QTest::qWait(100);
        if (loss == Loss::WindowHidden)
            shown.window.show();
        else
            other.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown.item.blocks()->blocks().value(0).text == QStringLiteral("second"); },
                                    5000));
        // Back in its own window before that goes.
        shown.item.setParentItem(shown.window.contentItem());
    }
}

} // namespace
