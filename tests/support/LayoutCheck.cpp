#include "LayoutCheck.h"

#include <QAbstractButton>
#include <QLabel>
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
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text)
        .arg(w->x())
        .arg(w->y())
        .arg(w->width())
        .arg(w->height());
}

// The text a control shows in one line, when it shows one.
QString caption(const QWidget* w)
{
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (const auto* l = qobject_cast<const QLabel*>(w))
        if (!l->wordWrap() && l->pixmap().isNull() && l->textFormat() != Qt::RichText &&
            !Qt::mightBeRichText(l->text()))
            return l->text();
    return {};
}

void check(const QWidget* parent, const QStringList& mayOverlap, QStringList& problems)
{
    QList<const QWidget*> shown;
    for (const QObject* o : parent->children()) {
        const auto* w = qobject_cast<const QWidget*>(o);
        if (!w || w->isWindow() || !w->isVisible())
            continue;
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
            // buttons draw a two-pixel bevel on either side of it
            const int mark = qobject_cast<const QAbstractButton*>(w) &&
                                     !w->inherits("QPushButton") && !w->inherits("tv::FlatButton")
                                 ? 20
                             : w->inherits("tv::FlatButton") ? 4
                                                             : 0;
            // the ink of the text, not its advance: the last letter's spacing may be cut
            const int needed = w->fontMetrics().tightBoundingRect(text.trimmed()).width() + mark;
            // one pixel of slack: the last letter's antialiased edge
            if (needed > w->width() + 1)
                problems << QStringLiteral("caption cut (%1 > %2): ").arg(needed).arg(w->width()) +
                                nameOf(w);
        }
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
    check(window, mayOverlap, problems);
    return problems;
}

} // namespace tvtest
