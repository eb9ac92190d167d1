/*
 * Holds the fill-in screen for one template. The picker sets the prompt, the name and an optional
 * stored record. loadTemplate splits the prompt into text blocks and blanks in the item model, the
 * user fills the blanks, and generate joins the contents of all blocks into the finished prompt.
 * Title edits and deletion are written only when a record is set, through viewContext and the
 * shared save-and-report helper.
 */
#include "TemplateDetailVM.h"

#include "Console.h"
#include "Haptics.h"
#include "PersistenceController.h"
#include "TemplateStoreWrite.h"
#include "TemplateText.h"

namespace {

// A list of texts as the console shows one: ["a", "b"], each text quoted with its escapes.
QString quotedList(const QStringList& texts) {
    QStringList quoted;
    quoted.reserve(texts.size());
    for (const QString& text : texts) {
        QString escaped;
        escaped.reserve(text.size() + 2);
        // Each character is copied or replaced by its two-character escape. For the texts a"b and
        // c the result is ["a\"b", "c"], and a newline becomes backslash-n, so every entry stays
        // on one line.
        for (const QChar c : text) {
            switch (c.unicode()) {
            case u'"': escaped += u"\\\""; break;
            case u'\\': escaped += u"\\\\"; break;
            case u'\n': escaped += u"\\n"; break;
            case u'\r': escaped += u"\\r"; break;
            case u'\t': escaped += u"\\t"; break;
            case u'\0': escaped += u"\\0"; break;
            default: escaped += c;
            }
        }
        quoted.append(u'"' + escaped + u'"');
    }
    return u'[' + quoted.join(QStringLiteral(", ")) + u']';
}

} // namespace

TemplateDetailVM::TemplateDetailVM(QObject* parent) : QObject(parent), m_items(new CustomTemplateItemModel(this)) {
    // Every block change recomputes the blanks, but the signal fires only when the answer flips,
    // starting from false. Typing into an already filled blank sends nothing; the getter itself
    // always recomputes.
    connect(m_items, &CustomTemplateItemModel::blocksChanged, this, [this] {
        const bool empty = hasEmptyInput();
        if (empty != m_hasEmptyInput) {
            m_hasEmptyInput = empty;
            Q_EMIT hasEmptyInputChanged();
        }
    });
}

QString TemplateDetailVM::placeholderToken() const {
    return TemplateText::storedToken;
}

ObjectContext& TemplateDetailVM::viewContext() {
    return m_viewContext ? *m_viewContext : PersistenceController::shared().viewContext();
}

void TemplateDetailVM::setTemplatePrompt(const QString& prompt) {
    if (prompt == m_templatePrompt)
        return;
    m_templatePrompt = prompt;
    Q_EMIT templateChanged();
}

void TemplateDetailVM::setTemplateName(const QString& name) {
    if (name == m_templateName)
        return;
    m_templateName = name;
    Q_EMIT templateChanged();
}

void TemplateDetailVM::setCustomTemplate(const PNTemplatePtr& record) {
    if (record == m_customTemplate)
        return;
    m_customTemplate = record;
    Q_EMIT customTemplateChanged();
}

// The signal goes out before the save. saveTitleChange writes only when a record exists and its
// stored title differs.
void TemplateDetailVM::setTitle(const QString& title) {
    if (title == m_title)
        return;
    m_title = title;
    Q_EMIT titleChanged();
    saveTitleChange();
}

bool TemplateDetailVM::hasEmptyInput() const {
    // Not trimmed: a blank holding a space is filled.
    for (const CustomTemplateItem* item : m_items->items())
        if (item->isPlaceholder() && item->content().isEmpty())
            return true;
    return false;
}

void TemplateDetailVM::loadItems(const QString& text) {
    for (const TemplateText::Block& block : TemplateText::split(text))
        m_items->append(block.content, block.type);
}

// A non-empty model means the screen was shown before, so the blocks and any edited title are
// kept. The title is set before the blocks are appended. When the Translate prompt splits into
// text, blank, text, blank, the scan returns 1.
int TemplateDetailVM::loadTemplate() {
    if (m_items->count() > 0)
        return -1;
    setTitle(m_templateName);
    loadItems(m_templatePrompt);
    for (int row = 0; row < m_items->count(); ++row)
        if (m_items->at(row)->isPlaceholder())
            return row;
    return -1;
}

// Without a focus (focused 0 or less) the search takes the last blank. Otherwise it scans
// backwards from the row before focused, clamped to the list size. With blanks at rows 1 and 3,
// focused 3 gives 1, and focused 1 gives the fallback 0 because row 0 is not a blank.
int TemplateDetailVM::previousInputIndex(int focused) const {
    const QList<CustomTemplateItem*>& items = m_items->items();
    if (focused <= 0) {
        for (qsizetype row = items.size() - 1; row >= 0; --row)
            if (items.at(row)->isPlaceholder())
                return int(row);
        return 0;
    }
    const qsizetype start = std::min<qsizetype>(focused, items.size());
    QStringList before;
    for (qsizetype row = start - 1; row >= 0; --row)
        before.append(items.at(row)->content());
    Console::print(quotedList(before));
    for (qsizetype row = start - 1; row >= 0; --row)
        if (items.at(row)->isPlaceholder())
            return int(row);
    return 0;
}

// A negative focus counts as row 0. From the last row the scan restarts at row 0; from any other
// row it starts after the focus and does not wrap. With blanks at rows 1 and 3 of five rows,
// focused 3 gives 0 and focused 4 gives 1.
int TemplateDetailVM::nextInputIndex(int focused) const {
    const QList<CustomTemplateItem*>& items = m_items->items();
    const qsizetype current = std::max(focused, 0);
    const qsizetype from = current == items.size() - 1 ? 0 : current + 1;
    for (qsizetype row = from; row < items.size(); ++row)
        if (items.at(row)->isPlaceholder())
            return int(row);
    return 0;
}

// Contents are taken in model order. formattedPromptChanged is sent only when the text is new, but
// the haptic runs on every call.
QString TemplateDetailVM::generate() {
    QStringList contents;
    contents.reserve(m_items->count());
    for (const CustomTemplateItem* item : m_items->items())
        contents.append(item->content());
    const QString joined = TemplateText::join(contents);
    if (joined != m_formattedPrompt) {
        m_formattedPrompt = joined;
        Q_EMIT formattedPromptChanged();
    }
    selectionHapticIfEnabled();
    return m_formattedPrompt;
}

// Skips when there is no record, when the record has no stored title, or when the record already
// holds this title.
void TemplateDetailVM::saveTitleChange() {
    if (!m_customTemplate)
        return;
    const std::optional<QString> stored = m_customTemplate->title();
    if (!stored || *stored == m_title)
        return;
    updateTemplate();
}

void TemplateDetailVM::updateTemplate() {
    if (!m_customTemplate)
        return;
    // The record takes the final title before the screen hears of it, so the title's own change
    // finds nothing more to save.
    const bool retitled = m_title.isEmpty();
    if (retitled)
        m_title = QStringLiteral("Untitled");
    m_customTemplate->setTitle(m_title);
    if (retitled)
        Q_EMIT titleChanged();
    TemplateStoreWrite::saveAndReport(viewContext(), this, QStringLiteral("\u2705 Updated Template"));
}

// The record is removed from the context first. The callback passed to the save helper is what
// emits deleted.
void TemplateDetailVM::deleteTemplate() {
    if (!m_customTemplate)
        return;
    viewContext().deleteObject(m_customTemplate);
    TemplateStoreWrite::saveAndReport(viewContext(), this, QStringLiteral("\u2705 Deleted Template"),
                                      [this] { Q_EMIT deleted(); });
}
