#pragma once
// The product list view: one row per product with check box (advertised), status picture,
// name, category, price, location, page and web site; colours by change bits; sorting by any
// column with the rules of the editor (prices numerically within one currency).

#include <QPixmap>
#include <QTreeWidget>

namespace tv::editor
{

class ProductStore;
struct ProductRecord;

enum Column { StateCol, NameCol, CategoryCol, PriceCol, LocationCol, PageCol, WebCol, ColumnCount };

// The value a price text sorts by: digits before "." the integer part (commas skipped),
// digits after it the fraction; any other character makes it -1.
double priceValue(const QString& price);
// <0, 0, >0 as the column's rule orders the two records.
int compareProducts(const ProductRecord& a, const ProductRecord& b, int column,
                    const ProductStore& store);

class ProductListView : public QTreeWidget
{
    Q_OBJECT
public:
    ProductListView(ProductStore& store, const QPixmap (&statusPictures)[4],
                    QWidget* parent = nullptr);

    // Rebuilds the rows from the store, keeping the sort; selects the row of `select`
    // (a store index) when it is >= 0. Never from a slot the view is delivering (a click,
    // a check box): the rows it is handling would be freed under it.
    void fill(int select = -1);
    // Repaints one record's row in place (check box, picture, texts, colours).
    void updateRecord(int record);
    // The store index of a row, of the current row (-1 for none), of the selected rows.
    int recordOf(QTreeWidgetItem* item) const;
    int currentRecord() const;
    QList<int> selectedRecords() const;
    QTreeWidgetItem* itemOf(int record) const;
    void sortBy(int column, Qt::SortOrder order);

signals:
    // The user clicked a check box: the window runs the toggle and repaints the row. Sent
    // from the event loop once the click has been handled by the view.
    void toggleRequested(int record);
    void contextMenuAt(const QPoint& globalPos, bool onRow);
    void activatedRecord(int record);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void spreadColumns();
    void paintRow(QTreeWidgetItem* item, const ProductRecord& r);

    ProductStore& store_;
    QPixmap pictures_[4];
    bool filling_ = false;
    quint64 generation_ = 0; // counts refills, which renumber the rows
};

} // namespace tv::editor
