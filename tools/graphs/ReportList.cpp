/*
 * A read-only table that takes plain strings and gives them back by cell. The constructor fixes
 * the look and the selection mode, setRows replaces the body while the headers stay, and the mouse
 * handlers look up the row from the pointer's height in the viewport. A press goes to the table
 * first and is reported afterwards, so a listener of rowClicked finds the selection already
 * updated.
 */
#include "ReportList.h"

#include <QHeaderView>
#include <QMouseEvent>

namespace tv::graphs
{

ReportList::ReportList(const QStringList& headers, const QList<int>& widths, Tracking tracking,
                       QWidget* parent)
    : QTableWidget(0, static_cast<int>(headers.size()), parent), tracking_(tracking)
{
    setHorizontalHeaderLabels(headers);
    // Surplus widths are ignored, and columns without a width keep the default one.
    for (int c = 0; c < widths.size() && c < columnCount(); ++c)
        setColumnWidth(c, widths.at(c));
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    // Without this, Qt sends move events only while a button is held, and the cursor could not
    // change on hovering.
    setMouseTracking(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Text, QColor(0, 0, 127));
    setPalette(pal);
}

void ReportList::setRows(const QList<QStringList>& rows)
{
    clearContents();
    setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        // A short row leaves its last cells without an item, which cell() reads as empty text;
        // surplus strings are dropped.
        for (int c = 0; c < columnCount() && c < rows.at(r).size(); ++c)
            setItem(r, c, new QTableWidgetItem(rows.at(r).at(c)));
    }
}

QString ReportList::cell(int row, int column) const
{
    const QTableWidgetItem* i = item(row, column);
    return i ? i->text() : QString();
}

void ReportList::setHeader(int column, const QString& text)
{
    QTableWidgetItem* h = horizontalHeaderItem(column);
    if (h)
        h->setText(text);
    else
        setHorizontalHeaderItem(column, new QTableWidgetItem(text));
}

QString ReportList::header(int column) const
{
    const QTableWidgetItem* h = horizontalHeaderItem(column);
    return h ? h->text() : QString();
}

void ReportList::mousePressEvent(QMouseEvent* event)
{
    QTableWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // Only the height counts, so a press right of the last column still hits the row at that
    // height.
    const int row = rowAt(event->position().toPoint().y());
    if (row < 0)
        clearSelection();
    emit rowClicked(row, event->globalPosition().toPoint());
}

void ReportList::mouseMoveEvent(QMouseEvent* event)
{
    // Tracking only: no button held, nothing selected.
    if (tracking_ == Tracking::HandOverRows) {
        const bool overRow = rowAt(event->position().toPoint().y()) >= 0;
        viewport()->setCursor(overRow ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    if (event->buttons() != Qt::NoButton)
        QTableWidget::mouseMoveEvent(event);
}

} // namespace tv::graphs
