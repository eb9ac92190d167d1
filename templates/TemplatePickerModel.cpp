#include "TemplatePickerModel.h"

#include "FetchedResultsModel.h"
#include "PersistenceController.h"
#include "TemplateDetailVM.h"

#include <QQmlEngine>

#include <algorithm>

namespace {

const QString untitled = QStringLiteral("Untitled");

bool matches(const QString& text, const QString& search) {
    return search.isEmpty() || text.toLower().contains(search.toLower());
}

} // namespace

TemplatePickerModel::TemplatePickerModel(QObject* parent)
    : TemplatePickerModel(PersistenceController::shared().viewContext(), parent) {}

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
    rebuild();
}

TemplatePickerModel::~TemplatePickerModel() = default;

int TemplatePickerModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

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
    columns = std::max(columns, 1);
    if (columns == m_columns)
        return;
    m_columns = columns;
    Q_EMIT columnsChanged();
    rebuild();
}

int TemplatePickerModel::storedCustomCount() const {
    return m_custom->count();
}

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
    std::stable_sort(shown.begin(), shown.end(), [](const Template& a, const Template& b) { return a.name < b.name; });
    return shown;
}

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

void TemplatePickerModel::addSection(const QString& header, int topInset, QList<Tile> tiles) {
    if (tiles.isEmpty())
        return;
    m_rows.append({header, topInset, 0, 0});
    const int first = int(m_tiles.size());
    m_tiles.append(std::move(tiles));
    for (int start = first; start < m_tiles.size(); start += m_columns)
        m_rows.append({QString(), 0, start, std::min(m_columns, int(m_tiles.size()) - start)});
}

void TemplatePickerModel::rebuild() {
    beginResetModel();
    m_rows.clear();
    m_tiles.clear();

    QList<Tile> custom;
    for (const PNTemplatePtr& record : filteredCustomTemplates())
        custom.append({customTile(*record), record});
    addSection(QStringLiteral("Custom"), 0, std::move(custom));

    QList<Tile> tools;
    for (const Template& entry : filteredMainTemplates())
        tools.append({entry, nullptr});
    addSection(QStringLiteral("Tools"), storedCustomCount() > 0 ? 16 : 0, std::move(tools));

    QList<Tile> general;
    for (const Template& entry : filteredAllTemplates())
        general.append({entry, nullptr});
    addSection(QStringLiteral("All Templates"), 16, std::move(general));

    endResetModel();
    Q_EMIT rowsRebuilt();
}
