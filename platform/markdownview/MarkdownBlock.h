#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One drawn block of a message. Lists and block quotes are flattened into the blocks they hold:
// each row carries its list and quote nesting, and the first row of a list item carries the item's
// marker. A streaming list then only changes its last row.
namespace MarkdownBlockTypes {
Q_NAMESPACE
QML_ELEMENT

enum class BlockType { paragraph, heading, codeBlock, table, rule };
Q_ENUM_NS(BlockType)

enum class TaskState { none, open, done };
Q_ENUM_NS(TaskState)

} // namespace MarkdownBlockTypes

using MarkdownBlockTypes::BlockType;
using MarkdownBlockTypes::TaskState;

struct MarkdownBlock {
    BlockType type = BlockType::paragraph;
    // Qt rich text (every character of the source escaped); for code blocks the code, styled.
    QString text;
    int headingLevel = 0;
    int listDepth = 0;
    int quoteDepth = 0;
    // "•", "3.", "2)" on the first row of a list item; empty otherwise.
    QString listMarker;
    TaskState taskState = TaskState::none;
    // Inside a tight list: no paragraph spacing after the row.
    bool tight = false;
    // The info string of a fenced code block.
    QString language;

    friend bool operator==(const MarkdownBlock&, const MarkdownBlock&) = default;
};
