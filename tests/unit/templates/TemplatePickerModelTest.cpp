/*
 * Tests the template picker model, which lays out matching custom templates, built-in tools and
 * the general catalogue as grid rows: a header row per non-empty section, then rows of up to
 * `columns` tiles. Each test fills a TemplateStore, builds the model inside Picker so
 * QAbstractItemModelTester checks every signal the model emits, sets a column count, and reads
 * rows back through the model's roles. The checks cover search filtering, tile contents and the
 * detail screens they open, live store updates, change signals that avoid resets, and keyboard
 * moves by global tile number. Store edits reach the model only after a save and
 * TemplateStore::settle(), which runs the queued updates.
 */
#include "TemplateDetailVM.h"
#include "TemplatePickerModel.h"
#include "TemplateStoreSupport.h"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QStringList titles(const QList<PNTemplatePtr>& records) {
    QStringList out;
    for (const PNTemplatePtr& record : records)
        out << record->title().value_or(QStringLiteral("<none>"));
    return out;
}

// The rows as the grid shows them: "# Header@inset" and one line of tile titles per row.
QStringList rows(const TemplatePickerModel& model) {
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        // A header row carries its title and top inset. For example, "# Tools@16" is the Tools
        // header drawn 16 below the section above it.
        if (index.data(TemplatePickerModel::isHeaderRole).toBool()) {
            out << QStringLiteral("# %1@%2")
                       .arg(index.data(TemplatePickerModel::headerRole).toString())
                       .arg(index.data(TemplatePickerModel::headerTopInsetRole).toInt());
            continue;
        }
        QStringList tiles;
        // Each tile is a map, and its "title" key is the text the grid prints. Joining with " | "
        // turns one row of tiles into one line.
        for (const QVariant& tile : index.data(TemplatePickerModel::tilesRole).toList())
            tiles << tile.toMap().value(QStringLiteral("title")).toString();
        out << tiles.join(QStringLiteral(" | "));
    }
    return out;
}

// The tester is declared after the model, so it is built after it and destroyed before it. In
// Fatal mode, any row or signal inconsistency stops the test.
struct Picker {
    explicit Picker(TemplateStore& store) : model(store.context()) {}
    TemplatePickerModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

// All 32 general templates, in the order filteredAllTemplates() gives for an empty search. At 4
// columns they fill exactly 8 rows.
const QStringList sortedGeneral = {
    u"Application"_s, u"Article"_s, u"Benefits"_s, u"Bio"_s, u"Birthday"_s, u"Checklist"_s, u"Cover Letter"_s, u"Day Off"_s,
    u"Define"_s, u"Difference"_s, u"Email"_s, u"Essay"_s, u"How Old"_s, u"IG Caption"_s, u"Joke"_s, u"Learn"_s, u"LinkedIn"_s, u"List"_s,
    u"Meaning"_s, u"Name Generator"_s, u"Poem"_s, u"Product Idea"_s, u"Pros & Cons"_s, u"Recipe"_s, u"Script"_s, u"Song"_s, u"Story"_s,
    u"Summary"_s, u"Tell Me"_s, u"Thank You"_s, u"TikTok"_s, u"Workout"_s};

} // namespace

TEST(TemplatePicker, EmptySearchWithoutCustomTemplates) {
    TemplateStore store;
    Picker picker(store);
    // Before the grid is laid out there is nothing to show, and no "No Results Found" either.
    EXPECT_EQ(picker.model.rowCount(), 0);
    EXPECT_FALSE(picker.model.noResults());
    picker.model.setColumns(4);
    EXPECT_TRUE(picker.model.filteredCustomTemplates().isEmpty());
    EXPECT_EQ(names(picker.model.filteredMainTemplates()),
              (QStringList{u"Writer"_s, u"Paraphrase"_s, u"Proofread"_s, u"Translate"_s, u"Plagiarism"_s}));
    EXPECT_EQ(names(picker.model.filteredAllTemplates()), sortedGeneral);
    const QStringList shown = rows(picker.model);
    // Tools header, then 5 tools at 4 per row (2 rows), then the All Templates header, then 32
    // general tiles at 4 per row (8 rows): 12 rows in all.
    ASSERT_EQ(shown.size(), 1 + 2 + 1 + 8);
    // The first visible section's header has inset 0, and later headers get 16.
    EXPECT_EQ(shown.at(0), QStringLiteral("# Tools@0"));
    EXPECT_EQ(shown.at(1), QStringLiteral("Writer | Paraphrase | Proofread | Translate"));
    EXPECT_EQ(shown.at(2), QStringLiteral("Plagiarism"));
    EXPECT_EQ(shown.at(3), QStringLiteral("# All Templates@16"));
    EXPECT_EQ(shown.at(4), QStringLiteral("Application | Article | Benefits | Bio"));
    EXPECT_FALSE(picker.model.noResults());
}

// Records are added 3, 2, 1 and 0 seconds ago. The empty-search case expects them newest first, so
// the untitled record (0 s) leads.
TEST(TemplatePicker, SearchCases) {
    TemplateStore store;
    store.add(QStringLiteral("My LIST of things"), QStringLiteral("a"), 3);
    store.add(QStringLiteral("Groceries"), QStringLiteral("list ______"), 2);
    store.add(QStringLiteral("to-do list"), QStringLiteral("b"), 1);
    store.add(std::nullopt, QStringLiteral("untitled prompt"), 0);
    // The records are saved before the model is built, so it sees them on its first load.
    ASSERT_FALSE(store.context().save());
    Picker picker(store);
    picker.model.setColumns(3);

    struct Case {
        QString search;
        QStringList custom;
        QStringList tools;
        QStringList general;
    };
    // Matching ignores case and looks only at titles. "Groceries" has "list" in its prompt but is
    // not found for "LIST". A single space matches only the titles that contain one, which no tool
    // name does.
    const Case cases[] = {
        {QStringLiteral("LIST"), {u"to-do list"_s, u"My LIST of things"_s}, {}, {u"Checklist"_s, u"List"_s}},
        {QStringLiteral(" "), {u"to-do list"_s, u"My LIST of things"_s}, {},
         {u"Cover Letter"_s, u"Day Off"_s, u"How Old"_s, u"IG Caption"_s, u"Name Generator"_s, u"Product Idea"_s, u"Pros & Cons"_s,
          u"Tell Me"_s, u"Thank You"_s}},
        {QStringLiteral("writ"), {}, {u"Writer"_s}, {}},
        {QStringLiteral("globe"), {}, {}, {}}, // symbols are not searched
        {QStringLiteral("untitled"), {}, {}, {}}, // a record without a title is never found
        {QStringLiteral("Translate "), {}, {}, {}}, // untrimmed
        {QString(), {u"<none>"_s, u"to-do list"_s, u"Groceries"_s, u"My LIST of things"_s}, names(Template::mainTemplates()),
         sortedGeneral},
    };
    for (const Case& c : cases) {
        picker.model.setSearchText(c.search);
        EXPECT_EQ(titles(picker.model.filteredCustomTemplates()), c.custom) << c.search.toStdString();
        EXPECT_EQ(names(picker.model.filteredMainTemplates()), c.tools) << c.search.toStdString();
        EXPECT_EQ(names(picker.model.filteredAllTemplates()), c.general) << c.search.toStdString();
        // noResults() is true only when all three filtered lists are empty.
        EXPECT_EQ(picker.model.noResults(), c.custom.isEmpty() && c.tools.isEmpty() && c.general.isEmpty());
        if (picker.model.noResults()) {
            EXPECT_EQ(picker.model.rowCount(), 0) << "no section header without results";
        }
    }

    // The "Tools" header keeps its inset while custom templates exist, even when none is shown.
    picker.model.setSearchText(QStringLiteral("writ"));
    EXPECT_EQ(rows(picker.model), (QStringList{u"# Tools@16"_s, u"Writer"_s}));
}

// Five custom records are added 4 down to 0 seconds ago. With 10 columns they all fit in row 1,
// newest first.
TEST(TemplatePicker, CustomTilesAndTheirFillInScreens) {
    TemplateStore store;
    store.add(QStringLiteral("Named"), QStringLiteral("Say ______"), 4);
    store.add(std::nullopt, QStringLiteral("Prompt of untitled"), 3);
    store.add(QStringLiteral("Untitled"), QStringLiteral("Prompt shown"), 2);
    store.add(std::nullopt, std::nullopt, 1);
    store.add(QString(), QStringLiteral("Empty title"), 0);
    ASSERT_FALSE(store.context().save());
    Picker picker(store);
    picker.model.setColumns(10);

    const QStringList shown = rows(picker.model);
    EXPECT_EQ(shown.at(0), QStringLiteral("# Custom@0"));
    // The tile text falls back to the prompt when the title is empty, null or "Untitled". When the
    // prompt is null as well, it shows "NA".
    EXPECT_EQ(shown.at(1), QStringLiteral("Empty title | NA | Prompt shown | Prompt of untitled | Named"));

    struct Expected {
        QString name;
        QString prompt;
        QString symbol;
        QString detailName;
        QString detailPrompt;
    };
    // Columns are: tile name, tile prompt, tile symbol, detail name, detail prompt. The row with
    // both fields null shows "NA" on the tile, but its detail screen gets an empty prompt.
    const Expected expected[] = {
        {QString(), QStringLiteral("Empty title"), QStringLiteral("square.and.pencil"), QString(),
         QStringLiteral("Empty title")},
        {QStringLiteral("Untitled"), QStringLiteral("NA"), QStringLiteral("square.and.pencil"),
         QStringLiteral("Untitled"), QString()},
        {QStringLiteral("Untitled"), QStringLiteral("Prompt shown"), QStringLiteral("square.and.pencil"),
         QStringLiteral("Untitled"), QStringLiteral("Prompt shown")},
        {QStringLiteral("Untitled"), QStringLiteral("Prompt of untitled"), QStringLiteral("square.and.pencil"),
         QStringLiteral("Untitled"), QStringLiteral("Prompt of untitled")},
        {QStringLiteral("Named"), QStringLiteral("Say ______"), QStringLiteral("square.and.pencil"),
         QStringLiteral("Named"), QStringLiteral("Say ______")},
    };
    // Row 0 is the Custom header, so row 1 holds the five custom tiles.
    const QVariantList tiles = picker.model.index(1).data(TemplatePickerModel::tilesRole).toList();
    ASSERT_EQ(tiles.size(), 5);
    for (int i = 0; i < 5; ++i) {
        const QVariantMap tile = tiles.at(i).toMap();
        EXPECT_EQ(tile.value(QStringLiteral("name")).toString(), expected[i].name) << i;
        EXPECT_EQ(tile.value(QStringLiteral("prompt")).toString(), expected[i].prompt) << i;
        EXPECT_EQ(tile.value(QStringLiteral("symbol")).toString(), expected[i].symbol) << i;
        // A tile's "tile" value is its global number, which is what makeDetail() takes. The caller
        // owns the returned object, hence the unique_ptr.
        std::unique_ptr<TemplateDetailVM> detail(picker.model.makeDetail(tile.value(QStringLiteral("tile")).toInt()));
        ASSERT_TRUE(detail);
        EXPECT_TRUE(detail->isCustom());
        EXPECT_EQ(detail->templateName(), expected[i].detailName) << i;
        EXPECT_EQ(detail->templatePrompt(), expected[i].detailPrompt) << i;
    }

    // A catalogue tile opens a built-in template.
    picker.model.setSearchText(QStringLiteral("translate"));
    // No custom title matches "translate", so row 0 is the Tools header and row 1 starts with the
    // Translate tile.
    const QVariantMap translate = picker.model.index(1).data(TemplatePickerModel::tilesRole).toList().first().toMap();
    std::unique_ptr<TemplateDetailVM> detail(picker.model.makeDetail(translate.value(QStringLiteral("tile")).toInt()));
    EXPECT_FALSE(detail->isCustom());
    EXPECT_EQ(detail->templateName(), QStringLiteral("Translate"));
    EXPECT_EQ(detail->templatePrompt(), QStringLiteral("Translate this text: ______ to ______"));
    // A number past the last tile gives no detail object.
    EXPECT_EQ(picker.model.makeDetail(999), nullptr);
}

// The model is built on an empty store and must pick up later saves without being rebuilt.
TEST(TemplatePicker, CustomSectionFollowsTheStoreLive) {
    TemplateStore store;
    Picker picker(store);
    picker.model.setColumns(2);
    EXPECT_EQ(rows(picker.model).first(), QStringLiteral("# Tools@0"));

    // "First" is dated 10 s back and "Second" now, so "Second" comes first in the row.
    const PNTemplatePtr first = store.add(QStringLiteral("First"), QStringLiteral("a"), 10);
    ASSERT_FALSE(store.context().save());
    const PNTemplatePtr second = store.add(QStringLiteral("Second"), QStringLiteral("b"), 0);
    ASSERT_FALSE(store.context().save());
    TemplateStore::settle();
    // Once a Custom section exists, the Tools header's inset moves from 0 to 16.
    EXPECT_EQ(rows(picker.model).mid(0, 3), (QStringList{u"# Custom@0"_s, u"Second | First"_s, u"# Tools@16"_s}));

    first->setTitle(QStringLiteral("Renamed"));
    ASSERT_FALSE(store.context().save());
    TemplateStore::settle();
    EXPECT_EQ(rows(picker.model).at(1), QStringLiteral("Second | Renamed"));

    store.context().deleteObject(second);
    store.context().deleteObject(first);
    ASSERT_FALSE(store.context().save());
    TemplateStore::settle();
    // With both records deleted, the Custom section and its header disappear, and Tools is first
    // again with inset 0.
    EXPECT_EQ(rows(picker.model).first(), QStringLiteral("# Tools@0"));
}

namespace {

// What a list view holds of the model: rows read when inserted and read again only when the model
// says they changed.
struct ViewMirror {
    // The constructor fills shown with rows() text, which lacks tile numbers. Tests that compare
    // against rowText() refill it first.
    explicit ViewMirror(TemplatePickerModel& model) : model(model), shown(rows(model)) {
        // rowsInserted fires once the model already holds the new rows, so rowText() can read them
        // right away.
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model, [this](const QModelIndex&, int first, int last) {
            for (int row = first; row <= last; ++row)
                shown.insert(row, rowText(row));
        });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &model, [this](const QModelIndex&, int first, int last) {
            // Removes last - first + 1 entries. For example, first 2 and last 4 drops three rows.
            shown.remove(first, last - first + 1);
        });
        // Each changed row is re-read and counted, so a test can check that a change redraws
        // nothing.
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &model,
                         [this](const QModelIndex& from, const QModelIndex& to) {
                             for (int row = from.row(); row <= to.row(); ++row) {
                                 shown[row] = rowText(row);
                                 ++rowsRedrawn;
                             }
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, &model, [this] {
            shown = rows(this->model);
            ++resets;
        });
    }
    // Joins the row's text and its tile numbers with '#'. For example, "Writer | Paraphrase"
    // holding tiles 5 and 6 gives "Writer | Paraphrase#5#6", so a row whose tiles are renumbered
    // counts as changed.
    QString rowText(int row) const {
        // The tile numbers are part of what a row shows: they are what a click opens.
        QStringList out = rows(model).mid(row, 1);
        for (const QVariant& tile : model.index(row).data(TemplatePickerModel::tilesRole).toList())
            out << tile.toMap().value(QStringLiteral("tile")).toString();
        return out.join(u'#');
    }
    // Reads every row from the model now, for comparison with what the signals alone built up in
    // shown.
    QStringList expected() const {
        QStringList out;
        for (int row = 0; row < model.rowCount(); ++row)
            out << rowText(row);
        return out;
    }
    QStringList mirrored() const {
        QStringList out;
        for (int row = 0; row < shown.size(); ++row)
            out << shown.at(row);
        return out;
    }

    TemplatePickerModel& model;
    QStringList shown;
    int rowsRedrawn = 0;
    int resets = 0;
};

} // namespace

// Twelve custom notes dated i seconds ago put Note 0 first. At 4 columns they span three full
// rows.
TEST(TemplatePicker, ViewsLearnOfEveryChangeWithoutAReset) {
    TemplateStore store;
    for (int i = 0; i < 12; ++i)
        store.add(QStringLiteral("Note %1").arg(i), QStringLiteral("p"), i);
    ASSERT_FALSE(store.context().save());
    Picker picker(store);
    picker.model.setColumns(4);
    ViewMirror view(picker.model);
    // Rebuilds shown in rowText() form so mirrored() and expected() use the same text.
    view.shown.clear();
    for (int row = 0; row < picker.model.rowCount(); ++row)
        view.shown << view.rowText(row);

    // Typing and erasing, one keystroke at a time, then searches that empty and refill sections.
    const QString steps[] = {u"n"_s, u"no"_s, u"not"_s, u"note"_s, u"note "_s, u"note 1"_s, u"note 1x"_s, u"note 1"_s,
                             u"note"_s, u"o"_s, u"t"_s, u"translate"_s, u"zz"_s, QString(), u"note 11"_s, QString()};
    for (const QString& step : steps) {
        picker.model.setSearchText(step);
        EXPECT_EQ(view.mirrored(), view.expected()) << step.toStdString();
    }
    // Every step above had to reach the view through insert, remove and dataChanged signals, never
    // a reset.
    EXPECT_EQ(view.resets, 0);

    // A keystroke that shows the same rows redraws none.
    picker.model.setSearchText(u"note"_s);
    view.rowsRedrawn = 0;
    // Every "Note i" title contains "note ", and no catalogue name contains "note". Both searches
    // show the same rows, so no dataChanged should fire.
    picker.model.setSearchText(u"note "_s);
    EXPECT_EQ(view.rowsRedrawn, 0);

    // Store changes reach the view too.
    picker.model.setSearchText(QString());
    // Dated 10 s in the future, so it sorts before every note.
    const PNTemplatePtr added = store.add(u"Added"_s, u"q"_s, -10);
    ASSERT_FALSE(store.context().save());
    TemplateStore::settle();
    EXPECT_EQ(view.mirrored(), view.expected());
    added->setTitle(u"Renamed"_s);
    ASSERT_FALSE(store.context().save());
    TemplateStore::settle();
    EXPECT_EQ(view.mirrored(), view.expected());
    // Row 1 is the first Custom row, and the renamed record keeps its first place.
    EXPECT_TRUE(view.mirrored().at(1).startsWith(u"Renamed | Note 0"_s));
    store.context().deleteObject(added);
    ASSERT_FALSE(store.context().save());
    TemplateStore::settle();
    EXPECT_EQ(view.mirrored(), view.expected());
    picker.model.setColumns(3);
    EXPECT_EQ(view.mirrored(), view.expected());
    // A grid that loses its width (hidden) keeps its rows as they are.
    const QStringList before = view.mirrored();
    view.rowsRedrawn = 0;
    // A width of 0 is ignored: the column count stays 3 and no row changes.
    picker.model.setColumns(0);
    EXPECT_EQ(view.rowsRedrawn, 0);
    EXPECT_EQ(view.mirrored(), before);
    EXPECT_EQ(picker.model.columns(), 3);
}

// 5 custom, 5 tools and 32 general tiles at 4 columns give global tile numbers 0 to 41, counted
// through the sections in order.
TEST(TemplatePicker, KeyboardMovesThroughTheWholeGrid) {
    TemplateStore store;
    for (int i = 0; i < 5; ++i)
        store.add(QStringLiteral("Mine %1").arg(i), QStringLiteral("p"), i);
    ASSERT_FALSE(store.context().save());
    Picker picker(store);
    picker.model.setColumns(4);
    // Custom: 0-3 | 4.  Tools: 5-8 | 9.  All Templates: 10-13 | ... | 38-41.
    using M = TemplatePickerModel;
    struct Case {
        int from;
        M::Move move;
        int to;
    };
    // Up from the top row gives -1, leaving the grid. Left and Right step through the global
    // numbers, so 3 Right is 4, but they stop at the ends. Up and Down keep the column but clamp
    // to a shorter row: 7 (column 3) Up lands on 4, the only tile in the row above, and 13 Up
    // lands on 9. -1 Down enters at tile 0, and 99 Right gives 0.
    const Case cases[] = {
        {0, M::Up, -1},    {2, M::Up, -1},   {0, M::Left, 0},   {3, M::Right, 4},  {4, M::Left, 3},
        {3, M::Down, 4},   {1, M::Down, 4},  {4, M::Down, 5},   {4, M::Up, 0},     {8, M::Down, 9},
        {9, M::Down, 10},  {9, M::Up, 5},    {7, M::Up, 4},     {10, M::Up, 9},    {13, M::Up, 9},
        {41, M::Down, 41}, {41, M::Right, 41}, {38, M::Up, 34}, {20, M::First, 0}, {0, M::Last, 41},
        {-1, M::Down, 0},  {-1, M::Up, -1},  {99, M::Right, 0},
    };
    ASSERT_EQ(picker.model.tileCount(), 42);
    for (const Case& c : cases)
        EXPECT_EQ(picker.model.movedTile(c.from, c.move), c.to) << c.from << " move " << int(c.move);

    // Every tile's row holds it.
    for (int tile = 0; tile < picker.model.tileCount(); ++tile) {
        // rowOfTile() must point at a tile row, never a header, and that row's tiles must include
        // the number.
        const QModelIndex row = picker.model.index(picker.model.rowOfTile(tile));
        ASSERT_FALSE(row.data(M::isHeaderRole).toBool()) << tile;
        bool found = false;
        for (const QVariant& shown : row.data(M::tilesRole).toList())
            found = found || shown.toMap().value(QStringLiteral("tile")).toInt() == tile;
        EXPECT_TRUE(found) << tile;
    }
    // One past the last tile has no row.
    EXPECT_EQ(picker.model.rowOfTile(42), -1);

    picker.model.setSearchText(u"zz"_s);
    // With nothing shown, no move can land on a tile.
    EXPECT_EQ(picker.model.movedTile(0, M::Down), -1);
}
