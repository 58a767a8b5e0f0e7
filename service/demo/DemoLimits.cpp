/*
 * Keeps the times of the answers given to each fellow and refuses another once those still inside
 * the window reach the budget. take records an answer, used just counts, and a new fellow meeting
 * a full table is what triggers pruning.
 */
#include "DemoLimits.h"

#include <QDeadlineTimer>

namespace tvs::demo
{

AnswerBudget::AnswerBudget(int perWindow, std::chrono::milliseconds window, int maxFellows)
    : perWindow_(perWindow), windowMs_(window.count()), maxFellows_(maxFellows)
{
}

int AnswerBudget::used(const QString& fellow, qint64 nowMs) const
{
    const auto it = times_.constFind(fellow);
    if (it == times_.constEnd())
        return 0;
    int n = 0;
    // With a window of 1000 ms, an answer at 500 still counts at 1499 (999 < 1000) and has expired
    // at 1500.
    for (qint64 t : *it)
        n += nowMs - t < windowMs_ ? 1 : 0;
    return n;
}

void AnswerBudget::prune(qint64 nowMs)
{
    for (auto it = times_.begin(); it != times_.end();) {
        it->removeIf([&](qint64 t) { return nowMs - t >= windowMs_; });
        it = it->isEmpty() ? times_.erase(it) : std::next(it);
    }
}

int AnswerBudget::take(const QString& fellow, qint64 nowMs)
{
    // Tested before the lookup, so a budget of zero or less adds no fellow to the table.
    if (perWindow_ <= 0)
        return 0;
    auto it = times_.find(fellow);
    if (it == times_.end()) {
        if (times_.size() >= maxFellows_)
            prune(nowMs);
        if (times_.size() >= maxFellows_)
            return 0; // every slot is taken by a fellow answered within the window
        it = times_.insert(fellow, {});
    }
    it->removeIf([&](qint64 t) { return nowMs - t >= windowMs_; });
    if (it->size() >= perWindow_)
        return 0;
    it->append(nowMs);
    return int(it->size());
}

qint64 steadyNowMs()
{
    return QDeadlineTimer::current().deadline();
}

} // namespace tvs::demo
