// The perimeter count of the links of one row, taken before the links are
// resolved, so that the counts of objects that join add up in the merge.
// A link that is the only one of its frontier run and of its run adds the
// sides it uncovers; a frontier run that splits into several runs (branch
// links) and a run that reaches several frontier runs (join links) share
// the sides between them by the rules below, in list order.
#include "object_tracker.h"

#include <cstdlib>

namespace cellmetrics {

namespace {

struct Accounted {
    Link link;
    int32_t s; // the run
    int32_t e;
    int32_t fs; // the frontier run before resolving
    int32_t fe;
    bool marked = false;
};

bool sameFrontier(const Accounted& a, const Accounted& b) {
    return a.link.object == b.link.object && a.link.frontier == b.link.frontier;
}

} // namespace

void ObjectTracker::accountPerimeter(const std::vector<Link>& links, const std::vector<Run>& runs) {
    if (links.empty())
        return;
    std::vector<Accounted> all;
    all.reserve(links.size());
    for (const Link& link : links) {
        const FrontierRun& f = objects_[link.object].frontier[link.frontier];
        all.push_back({link, runs[link.run].start, runs[link.run].end, f.start, f.end});
    }
    auto count = [&](const Accounted& a) -> int64_t& { return objects_[a.link.object].perimeter; };
    auto frontierOf = [&](const Link& link) {
        return objects_[link.object].frontier[link.frontier].runIndex;
    };

    // Single links. Links of one run are neighbours in the list; links of
    // one frontier run are counted by the run of the row above it holds.
    std::vector<int32_t>& perFrontier = frontierLinks_;
    perFrontier.assign(previousRuns_.size(), 0);
    for (const Accounted& a : all)
        ++perFrontier[frontierOf(a.link)];
    std::vector<Accounted> remaining;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const bool sharedRun = (i > 0 && all[i - 1].link.run == all[i].link.run) ||
                               (i + 1 < all.size() && all[i + 1].link.run == all[i].link.run);
        if (!sharedRun && perFrontier[frontierOf(all[i].link)] == 1)
            count(all[i]) += std::abs(all[i].s - all[i].fs) + std::abs(all[i].e - all[i].fe) + 2;
        else
            remaining.push_back(all[i]);
    }
    if (remaining.empty())
        return;

    // Branch links: several runs on one frontier run.
    std::vector<Accounted> branches;
    std::vector<Accounted> joins;
    std::vector<uint8_t> gone(remaining.size(), 0);
    for (std::size_t i = 0; i < remaining.size(); ++i) {
        if (gone[i])
            continue;
        bool appended = false;
        for (std::size_t j = i + 1; j < remaining.size(); ++j) {
            if (gone[j] || !sameFrontier(remaining[i], remaining[j]) ||
                remaining[i].link.run == remaining[j].link.run)
                continue;
            if (!appended)
                branches.push_back(remaining[i]);
            appended = true;
            branches.push_back(remaining[j]);
            gone[j] = 1;
        }
        if (appended)
            gone[i] = 1;
    }
    for (std::size_t i = 0; i < remaining.size(); ++i) {
        if (!gone[i])
            joins.push_back(remaining[i]);
    }

    // One pass of neighbour exchanges by frontier start.
    for (std::size_t i = 0; i + 1 < joins.size(); ++i) {
        if (joins[i + 1].fs < joins[i].fs)
            std::swap(joins[i], joins[i + 1]);
    }

    // Marks: a run that continues a branching frontier run and also joins
    // it with another.
    for (std::size_t b = 0; b < branches.size(); ++b) {
        if (b > 0 && branches[b - 1].link.run == branches[b].link.run)
            continue;
        for (Accounted& j : joins) {
            if (j.link.run == branches[b].link.run) {
                j.marked = true;
                branches[b].marked = true;
                break;
            }
        }
    }

    for (std::size_t b = 0; b + 1 < branches.size(); ++b) {
        const Accounted& a = branches[b];
        if (a.marked && branches[b + 1].marked && sameFrontier(a, branches[b + 1]))
            count(a) += a.fe - a.fs + 1;
    }

    // Branch accounting.
    int32_t lastObject = -1;
    bool seenUnmarked = false;
    for (const Accounted& a : branches) {
        if (a.link.object != lastObject) {
            lastObject = a.link.object;
            seenUnmarked = false;
        }
        if (a.marked)
            continue;
        const int32_t ds = std::abs(a.s - a.fs);
        const int32_t de = std::abs(a.e - a.fe);
        if (!seenUnmarked)
            count(a) += ds + de + 2;
        else if (a.s < a.fs)
            count(a) += ds + 2 - (de + 1);
        else if (a.e > a.fe)
            count(a) += de + 2 - (ds + 1);
        else
            count(a) += 2 - (a.e - a.s + 1);
        seenUnmarked = true;
    }

    // Join accounting, group by group (consecutive links of one run).
    for (std::size_t i = 0; i < joins.size(); ++i) {
        const Accounted& a = joins[i];
        const bool groupFirst = i == 0 || joins[i - 1].link.run != a.link.run;
        const bool groupLast = i + 1 == joins.size() || joins[i + 1].link.run != a.link.run;
        if (groupFirst)
            count(a) += 2;
        if (a.marked) {
            const Accounted* first = nullptr;
            for (const Accounted& b : branches) {
                if (b.link.run == a.link.run) {
                    first = &b;
                    break;
                }
            }
            const int32_t bs = first->fs;
            const int32_t be = first->fe;
            if (a.fs < bs) {
                count(a) += bs - a.fe - 1;
                if (groupLast)
                    count(a) += std::abs(a.s - a.fs);
            } else {
                count(a) += a.fs - be - 1;
                if (groupLast)
                    count(a) += std::abs(a.e - a.fe);
            }
            if (bs < a.s)
                count(*first) -= be - a.s + 1;
            else
                count(*first) -= a.e - bs + 1;
        } else if (groupFirst) {
            count(a) += std::abs(a.fs - a.s);
        } else {
            count(a) += a.fs - joins[i - 1].fe - 1;
            if (groupLast)
                count(a) += std::abs(a.e - a.fe);
        }
    }
}

} // namespace cellmetrics
