/*
 * Parses Markdown with cmark-gfm into a document that owns both the parser and its node tree, and
 * renders that tree as plain text, CommonMark or HTML. A parse first makes sure the core
 * extensions are registered once per process. It then builds a parser with the listed extensions
 * attached, feeds it the whole UTF-8 text and keeps the finished tree. Each rendering copies the
 * renderer's allocated string into a QString and frees it. The free functions parse and render in
 * one step and discard the document.
 */
#include "MarkdownDocument.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <mutex>

namespace {

constexpr int kOptions = CMARK_OPT_DEFAULT;
constexpr const char* kExtensions[] = {"autolink", "strikethrough", "tagfilter", "tasklist", "table"};

// cmark-gfm's own registration guard is a plain static flag; parses run on worker threads too.
void ensureExtensionsRegistered() {
    // call_once makes concurrent first parses wait until registration has finished, so no worker
    // looks up an extension too early.
    static std::once_flag once;
    std::call_once(once, [] { cmark_gfm_core_extensions_ensure_registered(); });
}

// Takes a string the renderer allocated, drops one final line break if asked, and frees it.
QString takeRendering(char* rendered, bool dropFinalLineBreak) {
    if (!rendered)
        return {};
    QString text = QString::fromUtf8(rendered);
    // fromUtf8 has already copied the bytes, so the buffer can go; it came from the default
    // allocator, so it is freed there.
    cmark_get_default_mem_allocator()->free(rendered);
    if (dropFinalLineBreak && text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

} // namespace

void MarkdownDocument::ParserDeleter::operator()(cmark_parser* parser) const {
    cmark_parser_free(parser);
}

void MarkdownDocument::NodeDeleter::operator()(cmark_node* node) const {
    cmark_node_free(node);
}

MarkdownDocument::MarkdownDocument(std::unique_ptr<cmark_parser, ParserDeleter> parser,
                                   std::unique_ptr<cmark_node, NodeDeleter> root)
    : m_parser(std::move(parser)), m_root(std::move(root)) {}

MarkdownDocument::MarkdownDocument(MarkdownDocument&&) noexcept = default;

MarkdownDocument& MarkdownDocument::operator=(MarkdownDocument&& other) noexcept {
    // The tree goes before the parser whose extensions it refers to.
    m_root = std::move(other.m_root);
    m_parser = std::move(other.m_parser);
    return *this;
}

MarkdownDocument::~MarkdownDocument() = default;

MarkdownDocument MarkdownDocument::parse(QStringView markdown) {
    return parseUtf8(markdown.toUtf8());
}

MarkdownDocument MarkdownDocument::parseUtf8(const QByteArray& markdown) {
    ensureExtensionsRegistered();
    std::unique_ptr<cmark_parser, ParserDeleter> parser(cmark_parser_new(kOptions));
    for (const char* name : kExtensions) {
        // A name missing from the registry is skipped, and the parse goes on without that
        // extension instead of failing.
        if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser.get(), extension);
    }
    cmark_parser_feed(parser.get(), markdown.constData(), size_t(markdown.size()));
    std::unique_ptr<cmark_node, NodeDeleter> root(cmark_parser_finish(parser.get()));
    return MarkdownDocument(std::move(parser), std::move(root));
}

QString MarkdownDocument::plainText() const {
    // A moved-from document has a null root, so each rendering of it is an empty string.
    if (!m_root)
        return {};
    // A width of 0 means the renderer wraps no lines.
    return takeRendering(cmark_render_plaintext(m_root.get(), kOptions, 0), true);
}

QString MarkdownDocument::commonMark() const {
    if (!m_root)
        return {};
    return takeRendering(cmark_render_commonmark(m_root.get(), kOptions, 0), true);
}

QString MarkdownDocument::html() const {
    if (!m_root)
        return {};
    // Unlike the other two renderings, the HTML keeps its final line break.
    return takeRendering(
        cmark_render_html(m_root.get(), kOptions, cmark_parser_get_syntax_extensions(m_parser.get())),
        false);
}

namespace Markdown {

// Each call parses the text again; to get several renderings, parse once and call the members.
QString plainText(QStringView markdown) {
    return MarkdownDocument::parse(markdown).plainText();
}

QString commonMark(QStringView markdown) {
    return MarkdownDocument::parse(markdown).commonMark();
}

QString html(QStringView markdown) {
    return MarkdownDocument::parse(markdown).html();
}

} // namespace Markdown
