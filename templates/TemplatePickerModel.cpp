/*
 * Lays the picker out as a flat list of rows over one flat list of tiles. rebuild filters the
 * stored custom templates and both catalogues, and turns each non-empty section into a header row
 * and rows of at most m_columns tiles. It numbers the tiles across all sections, so one index
 * names a tile for data, makeDetail and the keyboard moves. Search, column and fetch changes all
 * lead to rebuild, which compares rows by position and signals only the changed ones.
 */
#include "TemplatePickerModel.h"

#include "FetchedResultsModel.h"
#include "PersistenceController.h"
#include "TemplateDetailVM.h"

#include <QQmlEngine>

#include <algorithm>
#include <utility>

namespace {

// This serves both as the fallback name of a custom tile and as the name that tileTitle treats as
// no name. A record stored with the title Untitled therefore shows its prompt.
const QString untitled = QStringLiteral("Untitled");

// Matching is case-insensitive through lower-casing, with no trimming. An empty search keeps
// everything, "mail" matches Email, and a lone space matches only names that contain a space.
bool matches(const QString& text, const QString& search) {
    return search.isEmpty() || text.toLower().contains(search.toLower());
}

} // namespace

TemplatePickerModel::TemplatePickerModel(QObject* parent)
    : TemplatePickerModel(PersistenceController::shared().viewContext(), parent) {}

// The fetch sorts by createdAt with ascending set to false, so the newest record comes first.
// Every change it reports, even a data change in one row, leads to a full rebuild. The rebuild's
// comparison keeps view updates to the rows that differ, and until columns is set the rebuild does
// nothing.
TemplatePickerModel::TemplatePickerModel(ObjectContext& context, QObject* parent)
    : QAbstractListModel(parent), m_context(context),
      m_custom(std::make_unique<FetchedResultsModel>(
          context, PNTemplate::entity(), QList<SortDescriptor>{{QStringLiteral("createdAt"), false}})) {
    const auto follow = [this] { rebuild(); };
    connect(m_custom.get(), &QAbstractItemModel::rowsInserted, this, follow);
    connect(m_custom.get(), &QAbstractItemModel::rowsRemoved, this, follow);
    connect(m_custom.get(), &QAbstractItemModel::rowsMoved, this, follow);
    connect(m_custom.get(), &QAbstractItemModel::dataChanged, this, follow);
    connect(m_custom.get(), &QAbstractItemModel::modelReset, this, follow);
}

TemplatePickerModel::~TemplatePickerModel() = default;

int TemplatePickerModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

// Header rows have a tile count of 0, so their tiles role is an empty list. Each tile map carries
// its global index as tile.
QVariant TemplatePickerModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case isHeaderRole:
        return !row.header.isEmpty();
    case headerRole:
        return row.header;
    case headerTopInsetRole:
        return row.topInset;
    case tilesRole: {
        QVariantList tiles;
        tiles.reserve(row.tileCount);
        for (int i = row.firstTile; i < row.firstTile + row.tileCount; ++i) {
            const Template& shown = m_tiles.at(i).shown;
            tiles.append(QVariantMap{{QStringLiteral("tile"), i},
                                     {QStringLiteral("name"), shown.name},
                                     {QStringLiteral("prompt"), shown.prompt},
                                     {QStringLiteral("symbol"), shown.symbol},
                                     {QStringLiteral("title"), tileTitle(shown)}});
        }
        return tiles;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> TemplatePickerModel::roleNames() const {
    return {{isHeaderRole, "isHeader"}, {headerRole, "header"}, {headerTopInsetRole, "headerTopInset"},
            {tilesRole, "tiles"}};
}

void TemplatePickerModel::setSearchText(const QString& text) {
    if (text == m_searchText)
        return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
    rebuild();
}

void TemplatePickerModel::setColumns(int columns) {
    // A view that is not laid out (yet or any more) keeps the rows it has.
    if (columns < 1 || columns == m_columns)
        return;
    m_columns = columns;
    Q_EMIT columnsChanged();
    rebuild();
}

int TemplatePickerModel::storedCustomCount() const {
    return m_custom->count();
}

// The fetch is of the PNTemplate entity, and the static cast relies on that. A record without a
// title is tested as an empty string, so it shows only when the search is empty.
QList<PNTemplatePtr> TemplatePickerModel::filteredCustomTemplates() const {
    QList<PNTemplatePtr> records;
    for (int row = 0; row < m_custom->count(); ++row) {
        auto record = std::static_pointer_cast<PNTemplate>(m_custom->objectAt(row));
        if (matches(record->title().value_or(QString()), m_searchText))
            records.append(record);
    }
    return records;
}

QList<Template> TemplatePickerModel::filteredMainTemplates() const {
    QList<Template> shown;
    for (const Template& entry : m_mainTemplates)
        if (matches(entry.name, m_searchText))
            shown.append(entry);
    return shown;
}

QList<Template> TemplatePickerModel::filteredAllTemplates() const {
    QList<Template> shown;
    for (const Template& entry : m_allTemplates)
        if (matches(entry.name, m_searchText))
            shown.append(entry);
    // QString's less-than compares UTF-16 code units, so the order is case-sensitive and every
    // upper-case letter comes before every lower-case one. The stable sort keeps table order among
    // equal names.
    std::stable_sort(shown.begin(), shown.end(), [](const Template& a, const Template& b) { return a.name < b.name; });
    return shown;
}

// Every call draws a fresh id, so custom tiles can never be matched by id across rebuilds.
Template TemplatePickerModel::customTile(const PNTemplate& record) {
    Template tile;
    tile.prompt = record.prompt().value_or(QStringLiteral("NA"));
    tile.name = record.title().value_or(untitled);
    tile.symbol = QStringLiteral("square.and.pencil");
    return tile;
}

QString TemplatePickerModel::tileTitle(const Template& tile) {
    return tile.name == untitled || tile.name.isEmpty() ? tile.prompt : tile.name;
}

// No parent is set and ownership goes to the JavaScript engine, which frees the object once
// nothing in QML holds it. The model's own context is passed on, so renames and deletions land in
// the context the Custom section fetches from. A stale tile index returns null.
TemplateDetailVM* TemplatePickerModel::makeDetail(int tile) const {
    if (tile < 0 || tile >= m_tiles.size())
        return nullptr;
    const Tile& chosen = m_tiles.at(tile);
    auto* vm = new TemplateDetailVM;
    QQmlEngine::setObjectOwnership(vm, QQmlEngine::JavaScriptOwnership);
    vm->setViewContext(&m_context);
    if (chosen.record) {
        vm->setTemplatePrompt(chosen.record->prompt().value_or(QString()));
        vm->setTemplateName(chosen.record->title().value_or(untitled));
        vm->setCustomTemplate(chosen.record);
    } else {
        vm->setTemplatePrompt(chosen.shown.prompt);
        vm->setTemplateName(chosen.shown.name);
    }
    return vm;
}

int TemplatePickerModel::rowOfTile(int tile) const {
    if (tile < 0 || tile >= m_tiles.size())
        return -1;
    // Rows are in non-decreasing firstTile order. With 3 columns, no custom tiles and five tools,
    // the rows are header(0), tiles 0-2, tiles 3-4, header(5), tiles 5-7 and tiles 8-10. For tile
    // 5 the first row with a larger first tile is row 5, so the result is row 4, not the header at
    // row 3.
    const auto after = std::upper_bound(m_rows.cbegin(), m_rows.cend(), tile,
                                        [](int t, const Row& row) { return t < row.firstTile; });
    // Header rows carry the first tile of their section and come before its first row of tiles.
    return int(std::distance(m_rows.cbegin(), after)) - 1;
}

// Header rows have a non-empty header and are skipped; running off either end gives -1.
int TemplatePickerModel::tileRowFrom(int row, int step) const {
    for (row += step; row >= 0 && row < m_rows.size(); row += step)
        if (m_rows.at(row).header.isEmpty())
            return row;
    return -1;
}

// Left and Right walk the global tile order, so they cross row and section boundaries. Up and Down
// keep the column, clamped to the length of the target row. With 3 columns, tile 2 (column 2)
// moving Down to the row of tiles 3-4 lands on 3 + min(2, 1) = 4.
int TemplatePickerModel::movedTile(int tile, Move move) const {
    const int count = tileCount();
    if (count == 0)
        return -1;
    if (tile < 0 || tile >= count)
        return move == Up ? -1 : 0;
    const int rowIndex = rowOfTile(tile);
    const int column = tile - m_rows.at(rowIndex).firstTile;
    const auto sameColumnIn = [&](int other) {
        const Row& row = m_rows.at(other);
        return row.firstTile + std::min(column, row.tileCount - 1);
    };
    switch (move) {
    case Left:
        return std::max(tile - 1, 0);
    case Right:
        return std::min(tile + 1, count - 1);
    case Up: {
        const int above = tileRowFrom(rowIndex, -1);
        return above < 0 ? -1 : sameColumnIn(above);
    }
    case Down: {
        const int below = tileRowFrom(rowIndex, 1);
        return below < 0 ? tile : sameColumnIn(below);
    }
    case First:
        return 0;
    case Last:
        return count - 1;
    }
    return tile;
}

// The header row records the section's first tile with a count of 0, which rowOfTile relies on.
// With 3 columns and five tiles starting at 0, the rows added are tiles 0-2 and tiles 3-4.
void TemplatePickerModel::addSection(QList<Row>& rows, QList<Tile>& tiles, int columns, const QString& header,
                                     int topInset, QList<Tile> section) {
    if (section.isEmpty())
        return;
    const int first = int(tiles.size());
    rows.append({header, topInset, first, 0});
    tiles.append(std::move(section));
    for (int start = first; start < tiles.size(); start += columns)
        rows.append({QString(), 0, start, std::min(columns, int(tiles.size()) - start)});
}

bool TemplatePickerModel::sameTile(const Tile& a, const Tile& b) {
    if (a.record != b.record)
        return false;
    // A custom tile is made anew at each rebuild; it shows the same when its texts are the same.
    return a.record ? a.shown.name == b.shown.name && a.shown.prompt == b.shown.prompt : a.shown.id == b.shown.id;
}

// Because firstTile and tileCount are equal, both tile lists can be read at the same indexes.
bool TemplatePickerModel::sameRow(const Row& a, const QList<Tile>& tilesOfA, const Row& b, const QList<Tile>& tilesOfB) {
    if (a.header != b.header || a.topInset != b.topInset || a.firstTile != b.firstTile || a.tileCount != b.tileCount)
        return false;
    for (int i = a.firstTile; i < a.firstTile + a.tileCount; ++i)
        if (!sameTile(tilesOfA.at(i), tilesOfB.at(i)))
            return false;
    return true;
}

void TemplatePickerModel::rebuild() {
    if (m_columns == 0)
        return;
    QList<Row> rows;
    QList<Tile> tiles;

    QList<Tile> custom;
    for (const PNTemplatePtr& record : filteredCustomTemplates())
        custom.append({customTile(*record), record});
    addSection(rows, tiles, m_columns, QStringLiteral("Custom"), 0, std::move(custom));

    QList<Tile> tools;
    for (const Template& entry : filteredMainTemplates())
        tools.append({entry, nullptr});
    // The Tools inset depends on the stored count, not the filtered one, so it stays when a search
    // hides every custom template.
    addSection(rows, tiles, m_columns, QStringLiteral("Tools"), storedCustomCount() > 0 ? 16 : 0, std::move(tools));

    QList<Tile> general;
    for (const Template& entry : filteredAllTemplates())
        general.append({entry, nullptr});
    addSection(rows, tiles, m_columns, QStringLiteral("All Templates"), 16, std::move(general));

    // Rows are matched by position: the ones past the shorter list are inserted or removed, and of
    // the others only those that show something else are reported as changed.
    const int oldCount = int(m_rows.size());
    const int newCount = int(rows.size());
    // The row count changes inside the begin/end pair, so views see the insertion or removal at
    // the new size. The old lists are kept to compare the rows that both versions share.
    if (newCount > oldCount)
        beginInsertRows({}, oldCount, newCount - 1);
    else if (newCount < oldCount)
        beginRemoveRows({}, newCount, oldCount - 1);
    const QList<Row> oldRows = std::exchange(m_rows, std::move(rows));
    const QList<Tile> oldTiles = std::exchange(m_tiles, std::move(tiles));
    if (newCount > oldCount)
        endInsertRows();
    else if (newCount < oldCount)
        endRemoveRows();

    int changedFrom = -1;
    const int common = std::min(oldCount, newCount);
    // The extra pass at row == common counts as unchanged and closes a run that reaches the last
    // shared row. For example, with old rows 0-9 and new rows 0-7 where rows 2-3 and 7 differ,
    // rows 8-9 are removed and dataChanged covers 2-3 and then 7-7.
    for (int row = 0; row <= common; ++row) {
        const bool changed = row < common && !sameRow(oldRows.at(row), oldTiles, m_rows.at(row), m_tiles);
        if (changed && changedFrom < 0)
            changedFrom = row;
        if (!changed && changedFrom >= 0) {
            Q_EMIT dataChanged(index(changedFrom), index(row - 1));
            changedFrom = -1;
        }
    }
    // This is sent after every rebuild, even one that changed nothing, because it is the notify
    // signal of noResults, storedCustomCount and tileCount.
    Q_EMIT rowsRebuilt();
}
