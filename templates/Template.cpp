/*
 * Builds the two built-in catalogues of prompt templates from constant tables of name, prompt text
 * and symbol name. The generic make turns a table into a list of Template values. Each public
 * accessor keeps its list in a function-local static, so a table is converted only on the first
 * call, and later calls return that same list with the same ids. Blanks in the prompts are written
 * as six underscores.
 */
#include "Template.h"

namespace {

// Plain character pointers let the tables be constexpr; make decodes them as UTF-8.
struct Entry {
    const char* name;
    const char* prompt;
    const char* symbol;
};

// N is deduced from the array, so the list reserves exactly one slot per entry: 5 for tools and 32
// for general.
template <size_t N> QList<Template> make(const Entry (&entries)[N]) {
    QList<Template> list;
    list.reserve(N);
    for (const Entry& entry : entries) {
        Template made; // draws its id first
        made.prompt = QString::fromUtf8(entry.prompt);
        made.name = QString::fromUtf8(entry.name);
        made.symbol = QString::fromUtf8(entry.symbol);
        list.append(made);
    }
    return list;
}

// These become the picker's "Tools" section. An entry may hold more than one blank, as Translate
// does with two.
constexpr Entry tools[] = {
    {"Writer", "Write a ______ about ______", "pencil.and.outline"},
    {"Paraphrase", "Paraphrase this text: ______", "text.quote"},
    {"Proofread", "Proof-read and correct the following text: ______", "checkmark.seal"},
    {"Translate", "Translate this text: ______ to ______", "globe"},
    {"Plagiarism", "Check this text for plagiarism and list any sources: ______", "doc.plaintext"},
};

// The order here is not the display order, because the picker sorts these by name. Symbols need
// not be unique: Essay and Define share one.
constexpr Entry general[] = {
    {"Email", "Draft an email to ______ about ______", "envelope"},
    {"IG Caption", "Write an Instagram caption about ______", "camera"},
    {"TikTok", "Write a TikTok video caption for ______", "video.bubble"},
    {"LinkedIn", "Write a LinkedIn post about ______", "link"},
    {"Essay", "Write an essay on ______", "text.book.closed"},
    {"Poem", "Compose a poem about ______", "scribble"},
    {"Story", "Write a short story about ______", "book"},
    {"Song", "Write song lyrics about ______", "music.note"},
    {"Article", "Write a detailed article on ______", "doc.text"},
    {"Script", "Write a video script about ______", "film"},
    {"Pros & Cons", "Create a pros-and-cons list for ______", "list.bullet.rectangle"},
    {"Checklist", "Generate a checklist for ______", "checklist"},
    {"List", "Write a bullet-point list of ______", "list.bullet"},
    {"Summary", "Summarize the following: ______", "text.alignleft"},
    {"Cover Letter", "Write a cover letter for ______", "doc.text.below.ecg"},
    {"Application", "Draft a job application letter for ______", "briefcase"},
    {"Day Off", "Write a day-off request explaining ______", "calendar.badge.clock"},
    {"Bio", "Write a professional bio for ______", "person.crop.square"},
    {"Product Idea", "Brainstorm a new product idea for ______", "lightbulb"},
    {"Name Generator", "Generate a catchy name for ______", "tag"},
    {"Difference", "Explain the difference between ______ and ______", "arrow.left.and.right"},
    {"Meaning", "Explain the meaning of ______", "questionmark.circle"},
    {"Learn", "Teach me how to learn ______", "graduationcap"},
    {"Benefits", "List the key benefits of ______", "star.circle"},
    {"Define", "Define ______ in simple terms", "text.book.closed"},
    {"Recipe", "Write a detailed recipe for ______", "fork.knife"},
    {"Workout", "Create a workout routine for ______", "figure.strengthtraining.traditional"},
    {"Birthday", "Write a birthday card message for ______", "gift"},
    {"Thank You", "Write a thank-you letter to ______", "hand.thumbsup"},
    {"Joke", "Tell me a joke about ______", "face.smiling"},
    {"How Old", "How old is ______", "clock"},
    {"Tell Me", "What is ______ ? Tell me about it", "ear"},
};

} // namespace

const QList<Template>& Template::mainTemplates() {
    // The language guarantees that this is initialised only once, even when the first calls are
    // concurrent, and every caller gets a reference to this one list.
    static const QList<Template> list = make(tools);
    return list;
}

const QList<Template>& Template::allTemplates() {
    static const QList<Template> list = make(general);
    return list;
}
