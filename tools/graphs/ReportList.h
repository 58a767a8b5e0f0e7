#pragma once
// A report list of the statistics windows: columns with headers, grid lines, full-row
// selection, dark blue text. Over a row the pointer is a hand, elsewhere the arrow; hovering
// selects nothing. A click reports the row it hit (-1 beside the rows).

#include <QStringList>
#include <QTableWidget>

namespace tv::graphs
{

class ReportList : public QTableWidget
{
    Q_OBJECT
public:
    // `widths` in pixels, one per column.
    ReportList(const QStringList& headers, const QList<int>& widths, QWidget* parent = nullptr);

    void setRows(const QList<QStringList>& rows);
    QString cell(int row, int column) const;
    void setHeader(int column, const QString& text);
    QString header(int column) const;

signals:
    void rowClicked(int row, const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

} // namespace tv::graphs
