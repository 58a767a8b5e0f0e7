#pragma once
// How much the demo crowd answers one fellow: each kind of answer has a budget of so many
// answers per fellow within a time window. The table of fellows is bounded, so nothing a
// stranger sends grows it without end.

#include <QHash>
#include <QList>
#include <QString>
#include <chrono>

namespace tvs::demo
{

class AnswerBudget
{
public:
    static constexpr int kDefaultMaxFellows = 2048;

    AnswerBudget(int perWindow, std::chrono::milliseconds window,
                 int maxFellows = kDefaultMaxFellows);

    // Counts one answer to `fellow` at `nowMs` (a steady clock in milliseconds) when the
    // budget allows it: the number of answers to that fellow within the window, this one
    // included (1 for the first); 0 when none may go.
    int take(const QString& fellow, qint64 nowMs);
    // The answers `fellow` had within the window (none counted here).
    int used(const QString& fellow, qint64 nowMs) const;
    int fellows() const { return int(times_.size()); }

private:
    void prune(qint64 nowMs);

    int perWindow_;
    qint64 windowMs_;
    int maxFellows_;
    QHash<QString, QList<qint64>> times_;
};

// A steady clock in milliseconds for the budgets.
qint64 steadyNowMs();

} // namespace tvs::demo
