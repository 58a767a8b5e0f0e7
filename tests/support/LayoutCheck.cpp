#include "LayoutCheck.h"

#include "tv/TitleFit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>

namespace tvtest
{

namespace
{

QString nameOf(const QWidget* w)
{
    QString text;
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        text = b->text();
    else if (const auto* l = qobject_cast<const QLabel*>(w))
        text = l->text();
    return QStringLiteral("%1 '%2' \"%3\" at %4,%5 %6x%7")
        .arg(QString::fromUtf8(w->metaObject()->className()), w->objectName(), text)
        .arg(w->x())
        .arg(w->y())
        .arg(w->width())
        .arg(w->height());
}

// The text a control shows in one line, when it shows one.
QString caption(const QWidget* w)
{
    if (const auto* t = qobject_cast<const QToolButton*>(w);
        t && t->toolButtonStyle() == Qt::ToolButtonIconOnly)
        return {}; // the text is its tool tip
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (const auto* l = qobject_cast<const QLabel*>(w))
        if (!l->wordWrap() && l->pixmap().isNull() && l->textFormat() != Qt::RichText &&
            !Qt::mightBeRichText(l->text()))
            return l->text();
    return {};
}

// Rows looked at per view: the ones a user sees first.
constexpr int kRowsLooked = 200;

int depthOf(QModelIndex index)
{
    int depth = 0;
    for (index = index.parent(); index.isValid(); index = index.parent())
        ++depth;
    return depth;
}

// Column headings and cell texts of a tree or list view that do not fit their columns (the
// view then shows them with "..."): what the delegate asks for against the column's width.
void checkColumns(const QTreeView* view, QStringList& problems)
{
    const QAbstractItemModel* model = view->model();
    const QHeaderView* header = view->header();
    if (!model || !header)
        return;
    const QString name = QStringLiteral("%1 '%2'").arg(
        QString::fromUtf8(view->metaObject()->className()), view->objectName());
    for (int c = 0; c < model->columnCount(); ++c) {
        if (view->isColumnHidden(c))
            continue;
        const int width = view->columnWidth(c);
        if (width <= 2)
            continue; // a key column kept a pixel wide, out of sight
        if (!header->isHidden()) {
            const QString heading = model->headerData(c, Qt::Horizontal).toString().trimmed();
            const int margin =
                header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            const int needed = header->fontMetrics().horizontalAdvance(heading) + 2 * margin;
            if (!heading.isEmpty() && needed > width)
                problems << QStringLiteral("column heading cut (%1 > %2): %3 column %4 \"%5\"")
                                .arg(needed)
                                .arg(width)
                                .arg(name)
                                .arg(c)
                                .arg(heading);
        }
        int looked = 0;
        for (QModelIndex row = model->index(0, 0); row.isValid() && looked < kRowsLooked;
             row = view->indexBelow(row), ++looked) {
            const QModelIndex cell = row.sibling(row.row(), c);
            const QString text = cell.data(Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            QStyleOptionViewItem option;
            option.initFrom(view->viewport());
            option.font = view->font();
            option.fontMetrics = view->fontMetrics();
            option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(16, 16);
            option.showDecorationSelected = true;
            int needed = view->itemDelegateForIndex(cell)->sizeHint(option, cell).width();
            if (c == header->logicalIndex(0))
                needed += view->indentation() * (depthOf(cell) + (view->rootIsDecorated() ? 1 : 0));
            if (needed > width)
                problems << QStringLiteral("column text cut (%1 > %2): %3 column %4 \"%5\"")
                                .arg(needed)
                                .arg(width)
                                .arg(name)
                                .arg(c)
                                .arg(text);
        }
    }
}

void check(const QWidget* parent, const QStringList& mayOverlap, QStringList& problems)
{
    QList<const QWidget*> shown;
    for (const QObject* o : parent->children()) {
        const auto* w = qobject_cast<const QWidget*>(o);
        if (!w || w->isWindow() || !w->isVisible() || w->inherits("QSizeGrip"))
            continue; // a status bar's grip is drawn in its corner, whatever its geometry
        shown << w;
        if (!parent->rect().contains(w->geometry()))
            problems << QStringLiteral("outside its parent: ") + nameOf(w);
        if (const auto* l = qobject_cast<const QLabel*>(w); l && !l->pixmap().isNull()) {
            // a picture larger than its label is clipped (unless the label scales it)
            const QSize picture = l->pixmap().deviceIndependentSize().toSize();
            if (!l->hasScaledContents() &&
                (picture.width() > w->width() || picture.height() > w->height()))
                problems << QStringLiteral("picture clipped (%1x%2): ")
                                    .arg(picture.width())
                                    .arg(picture.height()) +
                                nameOf(w);
        }
        const QString text = caption(w);
        if (!text.isEmpty()) {
            // check boxes and radio buttons draw their mark before the text; the suite's flat
            // buttons draw a two-pixel bevel on either side of it, and a caption that runs
            // into the bevel reads as cut: three pixels of air on either side
            const int mark = qobject_cast<const QAbstractButton*>(w) &&
                                     !w->inherits("QPushButton") && !w->inherits("tv::FlatButton")
                                 ? 20
                             : w->inherits("tv::FlatButton") ? 4 + 6
                                                             : 0;
            // the ink of the text, not its advance: the last letter's spacing may be cut; a
            // flat button centres its caption with its blanks, so they take room too
            const int needed = (w->inherits("tv::FlatButton")
                                    ? w->fontMetrics().horizontalAdvance(text)
                                    : w->fontMetrics().tightBoundingRect(text.trimmed()).width()) +
                               mark;
            // one pixel of slack: the last letter's antialiased edge
            if (needed > w->width() + 1)
                problems << QStringLiteral("caption cut (%1 > %2): ").arg(needed).arg(w->width()) +
                                nameOf(w);
        }
        if (const auto* view = qobject_cast<const QTreeView*>(w))
            checkColumns(view, problems);
        check(w, mayOverlap, problems);
    }
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (mayOverlap.contains(shown[i]->objectName()))
            continue;
        for (qsizetype j = i + 1; j < shown.size(); ++j) {
            if (mayOverlap.contains(shown[j]->objectName()))
                continue;
            // a control wholly inside another one's area sits on a backdrop (a panel or a
            // picture drawn under it): only a partial overlap hides part of a control
            const QRect a = shown[i]->geometry(), b = shown[j]->geometry();
            if (a.intersects(b) && !a.contains(b) && !b.contains(a))
                problems << QStringLiteral("overlap: ") + nameOf(shown[i]) + QStringLiteral(" / ") +
                                nameOf(shown[j]);
        }
    }
}

} // namespace

QStringList layoutProblems(const QWidget* window, const QStringList& mayOverlap)
{
    QStringList problems;
    if (window->isWindow() && !window->windowTitle().trimmed().isEmpty() &&
        !(window->windowFlags() & Qt::FramelessWindowHint)) {
        const int needed = tv::titleTextWidth(window->windowTitle());
        const int room = window->width() - tv::kTitleBarReserve;
        if (needed > room)
            problems << QStringLiteral("title cut (%1 > %2): \"%3\"")
                            .arg(needed)
                            .arg(room)
                            .arg(window->windowTitle());
    }
    check(window, mayOverlap, problems);
    return problems;
}

} // namespace tvtest
