/*
 * Maps symbol names to glyphs of the Material Icons font, and loads that font for the QML
 * singleton. One constant array of mappings is the single source of data. A hash built from it on
 * first use answers glyph, contains and codepoint, while names and materialName walk the array
 * directly. loadFont registers the font once per process and the constructor stores the family it
 * returns, so fontFamily is empty whenever no font was found.
 */
#include "Symbols.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>

namespace {
// One table row; both name pointers refer to string literals with static lifetime and are read as
// Latin-1.
struct Mapping {
    const char* symbol;
    // Kept only for materialName; lookups by glyph never read it.
    const char* material; // the Material Icons name, to keep the table readable
    // The glyph's code point in the font, turned into text by textOf.
    char32_t codepoint;
};

// Symbol name -> Material Icons glyph, chosen by look. Sorted by symbol name.
constexpr Mapping mappings[] = {
    {"antenna.radiowaves.left.and.right", "sensors", 0xe51e},
    {"arrow.2.circlepath", "sync", 0xe627},
    {"arrow.clockwise", "refresh", 0xe5d5},
    {"arrow.clockwise.icloud", "cloud_sync", 0xeb5a},
    {"arrow.left.and.right", "swap_horiz", 0xe8d4},
    {"arrow.triangle.2.circlepath", "autorenew", 0xe863},
    {"arrow.trianglehead.2.clockwise.rotate.90", "cached", 0xe86a},
    {"arrow.up", "arrow_upward", 0xe5d8},
    {"arrow.up.circle.fill", "arrow_circle_up", 0xf182},
    {"arrow.up.doc", "upload_file", 0xe9fc},
    {"bolt.fill", "bolt", 0xea0b},
    {"bolt.horizontal.icloud", "cloud_queue", 0xe2c2},
    {"book", "menu_book", 0xea19},
    {"brain", "psychology", 0xea4a},
    {"briefcase", "work", 0xe8f9},
    {"bubble.circle.fill", "chat_bubble", 0xe0ca},
    {"bubble.left.and.bubble.right.fill", "forum", 0xe0bf},
    {"bubble.right.circle.fill", "mode_comment", 0xe253},
    {"calendar.badge.clock", "event", 0xe878},
    {"camera", "photo_camera", 0xe412},
    {"checklist", "checklist", 0xe6b1},
    {"checkmark", "check", 0xe5ca},
    {"checkmark.seal", "verified", 0xef76},
    {"checkmark.shield", "verified_user", 0xe8e8},
    {"chevron.down", "expand_more", 0xe5cf},
    {"chevron.left", "chevron_left", 0xe5cb},
    {"chevron.left.slash.chevron.right", "code", 0xe86f},
    {"chevron.right", "chevron_right", 0xe5cc},
    {"chevron.up", "expand_less", 0xe5ce},
    {"circle.fill", "circle", 0xef4a},
    {"clock", "schedule", 0xe8b5},
    {"clock.arrow.circlepath", "history", 0xe889},
    {"cpu", "memory", 0xe322},
    {"curlybraces", "data_object", 0xead3},
    {"doc.on.clipboard", "content_paste", 0xe14f},
    {"doc.on.doc", "content_copy", 0xe14d},
    {"doc.plaintext", "article", 0xef42},
    {"doc.text", "description", 0xe873},
    {"doc.text.below.ecg", "contact_page", 0xf22e},
    {"ear", "hearing", 0xe023},
    {"ellipsis.circle", "more_horiz", 0xe5d3},
    {"envelope", "mail", 0xe158},
    {"exclamationmark.icloud", "sync_problem", 0xe629},
    {"face.smiling", "sentiment_satisfied", 0xe813},
    {"figure.strengthtraining.traditional", "fitness_center", 0xeb43},
    {"film", "movie", 0xe02c},
    {"fork.knife", "restaurant", 0xe56c},
    {"gearshape", "settings", 0xe8b8},
    {"gift", "card_giftcard", 0xe8f6},
    {"globe", "language", 0xe894},
    {"graduationcap", "school", 0xe80c},
    {"hand.thumbsup", "thumb_up", 0xe8dc},
    {"heart", "favorite_border", 0xe87e},
    {"icloud", "cloud", 0xe2bd},
    {"icloud.and.arrow.down", "cloud_download", 0xe2c0},
    {"icloud.slash", "cloud_off", 0xe2c1},
    {"info.circle.fill", "info", 0xe88e},
    {"keyboard.chevron.compact.down", "keyboard_hide", 0xe31a},
    {"ladybug", "bug_report", 0xe868},
    {"lightbulb", "lightbulb", 0xe0f0},
    {"link", "link", 0xe157},
    {"list.bullet", "format_list_bulleted", 0xe241},
    {"list.bullet.below.rectangle", "view_list", 0xe8ef},
    {"list.bullet.rectangle", "list_alt", 0xe0ee},
    {"lock.icloud", "lock", 0xe897},
    {"lock.shield", "security", 0xe32a},
    {"magnifyingglass", "search", 0xe8b6},
    {"magnifyingglass.circle.fill", "search", 0xe8b6},
    {"message", "chat_bubble_outline", 0xe0cb},
    {"music.note", "music_note", 0xe405},
    {"paintbrush", "brush", 0xe3ae},
    {"paperclip", "attach_file", 0xe226},
    {"paperplane.fill", "send", 0xe163},
    {"pencil.and.outline", "edit", 0xe3c9},
    {"person", "person", 0xe7fd},
    {"person.crop.square", "account_box", 0xe851},
    {"play.fill", "play_arrow", 0xe037},
    {"plus", "add", 0xe145},
    {"questionmark.bubble", "contact_support", 0xe94c},
    {"questionmark.circle", "help_outline", 0xe8fd},
    {"rectangle.3.group.bubble.left", "record_voice_over", 0xe91f},
    {"rectangle.stack.fill", "layers", 0xe53b},
    {"scribble", "gesture", 0xe155},
    {"speaker.slash", "volume_off", 0xe04f},
    {"speaker.wave.2", "volume_down", 0xe04d},
    {"speaker.wave.3", "volume_up", 0xe050},
    {"speedometer", "speed", 0xe9e4},
    {"square.and.arrow.down", "download", 0xf090},
    {"square.and.arrow.up", "ios_share", 0xe6b8},
    {"square.and.pencil", "edit_note", 0xe745},
    {"square.stack.3d.down.forward.fill", "view_agenda", 0xe8e9},
    {"star.circle", "stars", 0xe8d0},
    {"stop.fill", "stop", 0xe047},
    {"tag", "sell", 0xf05b},
    {"text.alignleft", "format_align_left", 0xe236},
    {"text.badge.plus", "playlist_add", 0xe03b},
    {"text.book.closed", "book", 0xe865},
    {"text.bubble", "chat", 0xe0b7},
    {"text.document", "text_snippet", 0xf1c6},
    {"text.insert", "post_add", 0xea20},
    {"text.justify.left", "subject", 0xe8d2},
    {"text.quote", "format_quote", 0xe244},
    {"trash", "delete_outline", 0xe92e},
    {"trash.fill", "delete", 0xe872},
    {"tuningfork", "tune", 0xe429},
    {"video.bubble", "videocam", 0xe04b},
    {"wand.and.stars", "auto_fix_high", 0xe663},
    {"waveform", "graphic_eq", 0xe1b8},
    {"xmark", "close", 0xe5cd},
    {"xmark.circle.fill", "cancel", 0xe5c9},
    {"xmark.icloud", "cloud_off", 0xe2c1},
    {"xmark.square", "disabled_by_default", 0xf230},
};

// broken_image: an unknown name still shows something, and stands out.
constexpr char32_t fallbackCodepoint = 0xe3ad;

// The family looked for among the installed fonts when the font file is absent or registers no
// family.
const QString materialFamily = QStringLiteral("Material Icons");

// Built once, on the first lookup, from mappings; C++ guarantees a function-local static is
// initialised exactly once, even under concurrent first calls. If a symbol appeared twice,
// QHash::insert would keep the later row.
const QHash<QString, char32_t>& table() {
    static const QHash<QString, char32_t> hash = [] {
        QHash<QString, char32_t> h;
        for (const Mapping& m : mappings)
            h.insert(QString::fromLatin1(m.symbol), m.codepoint);
        return h;
    }();
    return hash;
}

// Makes a one-character string from a code point. Code points above U+FFFF would become a
// surrogate pair, but every value in the table lies below that.
QString textOf(char32_t codepoint) {
    return QString::fromUcs4(&codepoint, 1);
}
} // namespace

// Each construction gets the family cached by loadFont's first call, so the font is never loaded
// again.
Symbols::Symbols(QObject* parent) : QObject(parent) {
    m_fontFamily = loadFont();
}


// A fixed system path, used only when $PENMORIA_SYMBOL_FONT is unset.
QString Symbols::fontFilePath() {
    return QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
}

// The lambda runs once per process and its result is returned to every later caller, including an
// empty one. A font installed while the app runs is therefore not picked up until restart.
QString Symbols::loadFont() {
    static const QString family = [] {
        // The variable takes precedence whenever it is set. If it names no file, the default path
        // is never tried and the code falls through to the installed-family check.
        const QString path = qEnvironmentVariableIsSet("PENMORIA_SYMBOL_FONT")
                                 ? qEnvironmentVariable("PENMORIA_SYMBOL_FONT")
                                 : fontFilePath();
        if (QFile::exists(path)) {
            // The system's fonts are listed first, so that this file is registered after them and
            // is the face drawn for its family. Added before, it lost to the system's copy of the
            // same family, which may be a WOFF2 file: FreeType unpacks all of it (about 30 ms)
            // when the first symbol is drawn.
            QFontDatabase::families();
            // On failure addApplicationFont returns -1; applicationFontFamilies then gives an
            // empty list, which the next check handles.
            const int id = QFontDatabase::addApplicationFont(path);
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            // Only the file's first family is used; any further families in it are ignored.
            if (!families.isEmpty())
                return families.constFirst();
        }
        // Installed system-wide, fontconfig may know it already.
        if (QFontDatabase::families().contains(materialFamily))
            return materialFamily;
        // Reached when neither the file nor an installed family works. The empty result is cached,
        // so this warning appears at most once.
        qWarning("Symbol font not found (install fonts-material-design-icons-iconfont)");
        return QString();
    }();
    return family;
}

// Follows the array order, which is sorted by symbol name; the result is rebuilt on every call.
QStringList Symbols::names() {
    QStringList list;
    for (const Mapping& m : mappings)
        list << QString::fromLatin1(m.symbol);
    return list;
}

// A linear scan of the array, because the hash stores only code points; the first matching row
// wins.
QString Symbols::materialName(const QString& name) {
    for (const Mapping& m : mappings) {
        if (name == QLatin1String(m.symbol))
            return QString::fromLatin1(m.material);
    }
    return QString();
}

// Returns nullopt for an unknown name and leaves the fallback to the caller, unlike glyph.
std::optional<char32_t> Symbols::codepoint(const QString& name) {
    const auto found = table().constFind(name);
    if (found == table().cend())
        return std::nullopt;
    return *found;
}

// Unknown names get the fallback glyph, so the result is never empty; contains tells a real symbol
// from the fallback.
QString Symbols::glyph(const QString& name) const {
    return textOf(codepoint(name).value_or(fallbackCodepoint));
}

// The same broken-image character glyph returns for unknown names, for callers that compare
// against it.
QString Symbols::fallbackGlyph() {
    return textOf(fallbackCodepoint);
}

// Consults the same hash as codepoint and glyph, so all three agree on which names exist.
bool Symbols::contains(const QString& name) const {
    return table().contains(name);
}
