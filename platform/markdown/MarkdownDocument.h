#pragma once

#include <QString>
#include <QStringView>

#include <memory>

struct cmark_node;
struct cmark_parser;

// One parse of GitHub-flavoured Markdown (cmark-gfm with the "autolink", "strikethrough", "tagfilter",
// "tasklist" and "table" extensions, safe default options: raw HTML is never passed through).
//
// Owns the cmark parser and the node tree; move-only. A document may be made on any thread and handed
// to another, but is used by one thread at a time. Parsing is not time-bounded: text that may be large
// or hostile goes through Markdown::parseBounded (MarkdownBounded.h) instead.
class MarkdownDocument {
public:
    static MarkdownDocument parse(QStringView markdown);
    static MarkdownDocument parseUtf8(const QByteArray& markdown);

    MarkdownDocument(MarkdownDocument&&) noexcept;
    MarkdownDocument& operator=(MarkdownDocument&&) noexcept;
    MarkdownDocument(const MarkdownDocument&) = delete;
    MarkdownDocument& operator=(const MarkdownDocument&) = delete;
    ~MarkdownDocument();

    // The document node; valid as long as this object (null once moved from). Read it, do not free
    // or re-parent it.
    cmark_node* root() const { return m_root.get(); }

    // Without Markdown marks; one final line break dropped.
    QString plainText() const;
    // Normalised CommonMark re-rendering; one final line break dropped.
    QString commonMark() const;
    // The body fragment exactly as cmark-gfm's HTML renderer gives it (tables, strikethrough,
    // task lists rendered; disallowed raw tags filtered).
    QString html() const;

private:
    struct ParserDeleter {
        void operator()(cmark_parser* parser) const;
    };
    struct NodeDeleter {
        void operator()(cmark_node* node) const;
    };

    MarkdownDocument(std::unique_ptr<cmark_parser, ParserDeleter> parser,
                     std::unique_ptr<cmark_node, NodeDeleter> root);

    // Kept alive with the tree: the HTML renderer needs the parser's extension list.
    std::unique_ptr<cmark_parser, ParserDeleter> m_parser;
    std::unique_ptr<cmark_node, NodeDeleter> m_root;
};

// One-shot renderings of a Markdown text.
namespace Markdown {

QString plainText(QStringView markdown);
QString commonMark(QStringView markdown);
QString html(QStringView markdown);

} // namespace Markdown
