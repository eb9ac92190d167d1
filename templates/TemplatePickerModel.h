#pragma once

#include "PNTemplate.h"
#include "Template.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class FetchedResultsModel;
class ObjectContext;
class TemplateDetailVM;

// The template picker's grid as rows for a list view: a header row per section shown ("Custom",
// "Tools", "All Templates") followed by rows of `columns` tiles. Only rows near the viewport are
// built by the view, and a row's tiles are read when the row is. Nothing is filtered or laid out
// until the view gives its column count, so a new grid builds its rows once, at their width. The "Custom" section is a live
// fetch of the stored templates, newest first, and follows every save, rename and deletion.
//
// Each section is filtered by a plain lower-cased substring test of the untrimmed search text:
// custom templates by title (absent counts as empty), catalogue templates by name.
class TemplatePickerModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(int columns READ columns WRITE setColumns NOTIFY columnsChanged)
    Q_PROPERTY(bool noResults READ noResults NOTIFY rowsRebuilt)
    Q_PROPERTY(int storedCustomCount READ storedCustomCount NOTIFY rowsRebuilt)
    Q_PROPERTY(int tileCount READ tileCount NOTIFY rowsRebuilt)
public:
    enum Role { isHeaderRole = Qt::UserRole + 1, headerRole, headerTopInsetRole, tilesRole };
    // A move of the keyboard's current tile through the grid.
    enum Move { Left, Right, Up, Down, First, Last };
    Q_ENUM(Move)

    explicit TemplatePickerModel(QObject* parent = nullptr);
    explicit TemplatePickerModel(ObjectContext& context, QObject* parent = nullptr);
    ~TemplatePickerModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    // 0 until the view is laid out: no rows yet.
    int columns() const { return m_columns; }
    void setColumns(int columns);
    bool noResults() const { return m_columns > 0 && m_tiles.isEmpty(); }
    // Stored custom templates whatever the search shows; the "Tools" header is inset when any.
    int storedCustomCount() const;

    QList<PNTemplatePtr> filteredCustomTemplates() const;
    QList<Template> filteredMainTemplates() const;
    // In display order: sorted by name, stable, by character values.
    QList<Template> filteredAllTemplates() const;

    // The template a custom tile shows: a new id, the record's prompt or "NA", its title or "Untitled".
    static Template customTile(const PNTemplate& record);
    // The tile's title: the prompt when the name is "Untitled" or empty, else the name.
    static QString tileTitle(const Template& tile);

    // A fill-in screen's view model for a tile: the record's prompt (or empty) and title (or
    // "Untitled") for a custom one, the catalogue template's prompt and name otherwise.
    Q_INVOKABLE TemplateDetailVM* makeDetail(int tile) const;

    int tileCount() const { return int(m_tiles.size()); }
    Q_INVOKABLE bool isHeaderRow(int row) const { return row >= 0 && row < m_rows.size() && !m_rows.at(row).header.isEmpty(); }
    // The row that shows the tile, -1 for none.
    Q_INVOKABLE int rowOfTile(int tile) const;
    // The tile a move lands on: sideways through the tiles in order, up and down to the same column
    // of the neighbouring row of tiles (or its last tile when it is shorter), across section
    // headers. At an edge the tile stays; -1 when the move leaves the grid at its top.
    Q_INVOKABLE int movedTile(int tile, TemplatePickerModel::Move move) const;

Q_SIGNALS:
    void searchTextChanged();
    void columnsChanged();
    void rowsRebuilt();

private:
    struct Tile {
        Template shown;
        PNTemplatePtr record;
    };
    struct Row {
        QString header; // empty for a row of tiles
        int topInset = 0;
        int firstTile = 0;
        int tileCount = 0;
    };

    // Filters the sections again and tells views only about the rows that changed, so a keystroke
    // that changes a few rows redraws only those.
    void rebuild();
    static void addSection(QList<Row>& rows, QList<Tile>& tiles, int columns, const QString& header, int topInset,
                           QList<Tile> section);
    static bool sameTile(const Tile& a, const Tile& b);
    static bool sameRow(const Row& a, const QList<Tile>& tilesOfA, const Row& b, const QList<Tile>& tilesOfB);
    // The nearest row of tiles before (step -1) or after (step 1) `row`; -1 when none.
    int tileRowFrom(int row, int step) const;

    ObjectContext& m_context;
    std::unique_ptr<FetchedResultsModel> m_custom;
    const QList<Template> m_mainTemplates = Template::mainTemplates();
    const QList<Template> m_allTemplates = Template::allTemplates();
    QString m_searchText;
    int m_columns = 0;
    QList<Tile> m_tiles;
    QList<Row> m_rows;
};
