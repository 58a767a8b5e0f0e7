/*
 * Holds the log, date range, scale and graph kind of a statistics window and rebuilds the whole
 * picture from them in redrawGraph. Buttons go through command and dates through onPickerChanged;
 * both change the state first and redraw last. The subclass supplies the selection, the caption
 * and the rest of the controls column through virtual methods. The constructor draws no graph, as
 * virtual calls made there would not reach the subclass; the first redrawGraph has to come after
 * it.
 */
#include "GraphWindow.h"

#include "tv/FlatButton.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace tv::graphs
{

namespace
{

const QColor kDarkBlue(0, 0, 127);

// The program icon: three bars on a baseline.
QIcon graphIcon()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(kDarkBlue);
    p.setBrush(QColor(191, 191, 191));
    p.drawRect(4, 16, 6, 13);
    p.drawRect(13, 6, 6, 23);
    p.drawRect(22, 11, 6, 18);
    p.drawLine(1, 30, 30, 30);
    return QIcon(pm);
}

} // namespace

QDate GraphWindow::toDate(int dayNumber)
{
    const CalendarDate d = calendarDate(dayNumber);
    return QDate(d.year, d.month, d.day);
}

int GraphWindow::toDayNumber(const QDate& date)
{
    return dayNumber(date.day(), date.month(), date.year());
}

GraphWindow::GraphWindow(const GraphStart& start, VisitLog log, const Skin& skin, QSize size,
                         const PickerTexts& texts, QWidget* parent)
    : QWidget(parent), log_(std::move(log)), skin_(skin)
{
    setWindowTitle(start.title);
    setWindowIcon(graphIcon());
    setObjectName(start.windowClass);
    setMinimumSize(500, 300);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, background());
    pal.setColor(QPalette::WindowText, kDarkBlue);
    setPalette(pal);

    const QString logName = QFileInfo(start.logPath).fileName();
    if (const auto r = log_.initialRange()) {
        initial_ = *r;
    } else {
        // Nothing to draw: today's empty graph with a word on why.
        const int today = toDayNumber(QDate::currentDate());
        // One day for both ends; axisRange widens it, so the empty graph still has an axis.
        initial_ = {today, today};
        note_ = log_.opened()
                    ? QStringLiteral("No visits recorded in %1 yet.").arg(logName)
                    : QStringLiteral("No visit log yet: %1 has not been written.").arg(logName);
    }
    // initial_ is kept apart from the working range so that Reset can return to it.
    range_ = initial_;

    view_ = new GraphView(this);
    view_->setBackground(background());
    view_->setMarker(skin_.picture(QStringLiteral("bmp_AE")));

    auto makePicker = [this](const QString& tip) {
        auto* e = new QDateEdit(this);
        // Has to be on before calendarWidget() is asked below, which returns null without the
        // popup.
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("d/M/yyyy"));
        // Wider than the default of QDateEdit, which starts in 1752 and would move earlier dates
        // up to that bound.
        e->setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
        e->setToolTip(tip);
        // The range rule waits until a date is finished: typed and confirmed (Return, or
        // the focus leaving), or a day picked in the calendar. A date half typed ("1" on the
        // way to "10") never swaps the pickers.
        connect(e, &QDateEdit::editingFinished, this, &GraphWindow::onPickerChanged);
        if (QCalendarWidget* calendar = e->calendarWidget()) {
            // Queued, the slot runs after the calendar's signal has been handled, when the picker
            // holds the new day. A pick that sends both signals does its work once: the second
            // call finds the range unchanged.
            connect(calendar, &QCalendarWidget::clicked, this, &GraphWindow::onPickerChanged,
                    Qt::QueuedConnection);
            connect(calendar, &QCalendarWidget::activated, this, &GraphWindow::onPickerChanged,
                    Qt::QueuedConnection);
        }
        return e;
    };
    startPicker_ = makePicker(texts.startTip);
    endPicker_ = makePicker(texts.endTip);
    startLabel_ = makeLabel(texts.startLabel, Qt::AlignRight | Qt::AlignVCenter);
    endLabel_ = makeLabel(texts.endLabel, Qt::AlignRight | Qt::AlignVCenter);

    // In the order of Command, whose values index buttons_ and are cast from i below.
    const char* captions[3] = {"Reset", "Graph", "Time"};
    const char* tips[3] = {"Displays all visits summary", "Switches between XY graph to bar graph",
                           "Switches between time and date scales"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new FlatButton(QLatin1String(captions[i]), this);
        b->setBackground(background());
        b->setToolTip(QLatin1String(tips[i]));
        // 44 pixels, or the width of the widest caption it takes inside the bevel
        int width = 44;
        // command() changes captions later while the size stays fixed, so all five are measured: a
        // widest one of 40 pixels gives a button of 52.
        for (const char* c : {"Reset", "Graph", "Time", "Bar", "Date"})
            width = std::max(width, b->fontMetrics().horizontalAdvance(QLatin1String(c)) + 12);
        b->setFixedSize(width, 20);
        connect(b, &QAbstractButton::clicked, this,
                [this, i] { command(static_cast<Command>(i)); });
        buttons_[i] = b;
    }
    showRange();
    resize(size);
    // Centred on the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

GraphWindow::~GraphWindow()
{
    // A picker with the focus finishes its editing as it goes, after this part of the window
    // is gone: it must not reach the range rule then.
    for (QDateEdit* e : {startPicker_, endPicker_}) {
        e->disconnect(this);
        if (QCalendarWidget* calendar = e->calendarWidget())
            calendar->disconnect(this);
    }
}

FlatButton* GraphWindow::button(Command c) const
{
    return buttons_[c];
}

QLabel* GraphWindow::makeLabel(const QString& text, Qt::Alignment align)
{
    auto* l = new QLabel(text, this);
    l->setAlignment(align);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, kDarkBlue);
    l->setPalette(pal);
    l->setAttribute(Qt::WA_TranslucentBackground);
    return l;
}

// Reset restores range and selection but leaves graph kind and scale as they are. The captions of
// the other two buttons name what the next click brings: while XY is shown, the button reads
// "Bar".
void GraphWindow::command(Command c)
{
    switch (c) {
    case Reset:
        // The range is in place and the selection dropped before rangeChanged is called, so the
        // subclass works on the final state there.
        range_ = initial_;
        showRange();
        resetSelection();
        rangeChanged();
        break;
    case Graph:
        kind_ = kind_ == GraphKind::Bar ? GraphKind::XY : GraphKind::Bar;
        buttons_[Graph]->setText(kind_ == GraphKind::XY ? QStringLiteral("Bar")
                                                        : QStringLiteral("Graph"));
        break;
    case Time:
        scale_ = scale_ == Scale::Date ? Scale::Time : Scale::Date;
        buttons_[Time]->setText(scale_ == Scale::Time ? QStringLiteral("Date")
                                                      : QStringLiteral("Time"));
        break;
    }
    redrawGraph();
}

void GraphWindow::pickDates(const QDate& start, const QDate& end)
{
    {
        // Both pickers change silently; the blockers end with this scope, and the range rule then
        // runs once for the pair.
        const QSignalBlocker a(startPicker_), b(endPicker_);
        startPicker_->setDate(start);
        endPicker_->setDate(end);
    }
    onPickerChanged();
}

void GraphWindow::onPickerChanged()
{
    // An end before the start swaps the two, in the pickers as well.
    const int start = toDayNumber(startPicker_->date()), end = toDayNumber(endPicker_->date());
    const DateRange picked = DateRange::ordered(start, end);
    // The second test catches pickers in reversed order over the same range, such as 10 and 5 for
    // 5 to 10: they still have to be rewritten.
    if (picked == range_ && !range_.swapped(start, end))
        return; // finished without a change: the selection stays
    range_ = picked;
    showRange();
    rangeChanged();
    redrawGraph();
}

void GraphWindow::showRange()
{
    const QSignalBlocker a(startPicker_), b(endPicker_);
    startPicker_->setDate(toDate(range_.start));
    endPicker_->setDate(toDate(range_.end));
}

QString GraphWindow::caption(const std::vector<GraphPoint>&) const
{
    return {};
}

void GraphWindow::redrawGraph()
{
    GraphPicture picture;
    // The caption below is given these finished points, so they are built first and moved away
    // only at the end.
    picture.points = graphPoints(log_, range_, scale_, selection());
    picture.scale = scale_;
    picture.kind = kind_;
    picture.range = range_;
    picture.caption = caption(picture.points);
    picture.note = note_;
    view_->setPicture(std::move(picture));
}

void GraphWindow::placePickers(int x, int startY, int endY)
{
    // Pickers of 90 pixels unless the interface font needs more for a whole date; the
    // labels take the rest of the column.
    const int picker =
        std::max({90, startPicker_->sizeHint().width(), endPicker_->sizeHint().width()});
    // Label, gap of 2 and picker add up to kColumnWidth, so both pickers end at x + kColumnWidth
    // whatever their width.
    const int label = kColumnWidth - picker - 2;
    startLabel_->setGeometry(x - 3, startY, label + 3, 20);
    startPicker_->setGeometry(x + label + 2, startY, picker, 20);
    endLabel_->setGeometry(x - 3, endY, label + 3, 20);
    endPicker_->setGeometry(x + label + 2, endY, picker, 20);
}

int GraphWindow::pickerLeft() const
{
    return startPicker_->x();
}

void GraphWindow::resizeEvent(QResizeEvent*)
{
    const int w = width(), h = height();
    // GraphView adds kControlsWidth back for its layout, so both must use the same constant. A
    // window of 800 gives a view of 624 and a column from 627 to 796, with 3 pixels free on either
    // side.
    view_->setGeometry(0, 0, w - kControlsWidth, h);
    const QRect column(w - kControlsWidth + 3, 0, kControlsWidth - 6, h);
    for (int i = 0; i < 3; ++i)
        buttons_[i]->move(column.left() + 8 + i * 54, h - 27);
    // The column covers the full height; the subclass has to keep the lowest 27 pixels clear for
    // the buttons.
    placeColumn(column);
}

} // namespace tv::graphs
