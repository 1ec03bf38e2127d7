/*
 * Builds objects from rows of runs while storing only what the next row needs. For each row, the
 * links to the row above are found, conflicts among them are resolved by combining, branching or
 * joining, and the linked objects then grow. Objects that were not continued end and become
 * measured records, and runs without a link start new objects. Finally the owner of each run is
 * noted, which is what the next row's links are made from. Slots of ended or joined objects are
 * reused, so a slot index identifies an object only while it is open.
 */
#include "object_tracker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace cellmetrics {

namespace {

const char* const kConcavityExceeded = "Concavity exceeded -> increase concavity";

int32_t length(const Run& run) {
    return run.end - run.start + 1;
}

// The storage of the ended objects of the last plane, handed to the next
// tracker: the planes of a stack have similar numbers of objects, and fresh
// memory for tens of thousands of them costs more than the scan itself.
std::mutex g_spareEndedMutex;
std::vector<EndedObject> g_spareEnded;

} // namespace

// Takes over the spare storage by a swap under the lock and leaves an empty vector behind, so a
// second tracker living at the same time simply starts without reserved memory.
ObjectTracker::ObjectTracker(double xres, double yres) : xres_(xres), yres_(yres) {
    std::lock_guard<std::mutex> lock(g_spareEndedMutex);
    ended_.swap(g_spareEnded);
    ended_.clear();
}

ObjectTracker::~ObjectTracker() {
    std::lock_guard<std::mutex> lock(g_spareEndedMutex);
    // Only the larger buffer is kept as the spare; the smaller one goes with this tracker.
    if (ended_.capacity() > g_spareEnded.capacity()) {
        ended_.clear();
        g_spareEnded.swap(ended_);
    }
}

// A row without runs yields no links and so ends every open object.
void ObjectTracker::row(int32_t y, const std::vector<Run>& runs, const GreyRow& grey) {
    continuing_.assign(runs.size(), 0);
    links_.clear();
    // Both run lists are sorted and disjoint: the runs of the row above that
    // a run touches follow those the run before it touched.
    std::size_t first = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const Run& run = runs[r];
        // Skips runs that end more than one column to the left. With a run starting at 7, one
        // ending at 5 is skipped, while one ending at 6 touches it at the corner. Touched runs are
        // not skipped, since the next run may touch them as well.
        while (first < previousRuns_.size() && previousRuns_[first].end + 1 < run.start)
            ++first;
        candidates_.clear();
        for (std::size_t p = first;
             p < previousRuns_.size() && previousRuns_[p].start <= run.end + 1; ++p)
            candidates_.push_back(previousOwners_[p]);
        if (candidates_.empty())
            continue;
        continuing_[r] = 1;
        // Slot indices are reused and say nothing about age, so the sequence number gives the
        // creation order. The order matters because resolve() treats the earlier and the later
        // link of a pair differently.
        std::sort(candidates_.begin(), candidates_.end(), [&](const Link& a, const Link& b) {
            uint64_t sa = objects_[a.object].sequence;
            uint64_t sb = objects_[b.object].sequence;
            return sa != sb ? sa < sb : a.frontier < b.frontier;
        });
        for (const Link& c : candidates_)
            links_.push_back({c.object, int32_t(r), c.frontier});
    }
    processRow(y, runs, continuing_, links_, grey);
}

void ObjectTracker::processRow(int32_t y, const std::vector<Run>& runs,
                               const std::vector<uint8_t>& continuing,
                               const std::vector<Link>& links, const GreyRow& grey) {
    // The steps depend on their order. The perimeter is accounted on the links as found, before
    // resolve() renames objects and moves frontier indices. grow() stamps the continued frontier
    // runs with y, by which endObjects() recognises the others. Ending comes before creating, so
    // that freed slots can be reused at once, and the owners are noted last, when the frontier
    // indices are final.
    std::vector<Link> resolved = links;
    accountPerimeter(resolved, runs);
    resolve(resolved, runs, y);
    grow(resolved, runs, y, grey);
    endObjects(y);
    createObjects(runs, continuing, y, grey);
    previousRuns_ = runs;
    noteOwners(runs.size());
}

void ObjectTracker::resolve(std::vector<Link>& links, const std::vector<Run>& runs, int32_t y) {
    // Only links that share their object or their run with another link
    // change anything; a join renames objects within that set only.
    objectLinks_.resize(objects_.size());
    runLinks_.assign(runs.size(), 0);
    for (const Link& link : links) {
        objectLinks_[link.object] = 0;
    }
    for (const Link& link : links) {
        ++objectLinks_[link.object];
        ++runLinks_[link.run];
    }
    involved_.clear();
    for (std::size_t i = 0; i < links.size(); ++i) {
        if (objectLinks_[links[i].object] > 1 || runLinks_[links[i].run] > 1)
            involved_.push_back(i);
    }
    for (std::size_t n = 0; n < involved_.size(); ++n) {
        const std::size_t i = involved_[n];
        for (std::size_t m = n + 1; m < involved_.size(); ++m) {
            const std::size_t j = involved_[m];
            // Copied afresh for every pair, because the calls below rewrite links, including these
            // two.
            const Link a = links[i];
            const Link b = links[j];
            // One run touching two frontier runs of an object closes a gap and combines them; one
            // frontier run touching two runs splits; one run touching two objects joins them. Any
            // other pair needs nothing, for example one whose frontier runs an earlier join has
            // already made the same.
            if (a.object == b.object) {
                if (a.run == b.run) {
                    if (a.frontier != b.frontier)
                        combine(links, a.object, a.frontier, b.frontier);
                } else if (a.frontier == b.frontier) {
                    branch(links, j, runs[a.run], runs[b.run], y);
                }
            } else if (a.run == b.run) {
                join(links, i, j);
            }
        }
    }
}

void ObjectTracker::combine(std::vector<Link>& links, int32_t object, int32_t keep,
                            int32_t remove) {
    std::vector<FrontierRun>& frontier = objects_[object].frontier;
    FrontierRun& kept = frontier[keep];
    kept.start = std::min(kept.start, frontier[remove].start);
    kept.end = std::max(kept.end, frontier[remove].end);
    frontier.erase(frontier.begin() + remove);
    // Erasing moves the later entries down by one, and the links must follow. With keep 2 and
    // remove 0, the kept run ends at index 1, links to 0 and to 2 both become 1, and a link to 1
    // becomes 0.
    const int32_t keptAfter = keep > remove ? keep - 1 : keep;
    for (Link& link : links) {
        if (link.object != object)
            continue;
        if (link.frontier == remove)
            link.frontier = keptAfter;
        else if (link.frontier > remove)
            --link.frontier;
    }
}

void ObjectTracker::branch(std::vector<Link>& links, std::size_t later, const Run& earlierRun,
                           const Run& laterRun, int32_t y) {
    Link& link = links[later];
    std::vector<FrontierRun>& frontier = objects_[link.object].frontier;
    // Checked before adding, so an object holds at most 100 frontier runs.
    if (frontier.size() >= kConcavityLimit)
        throw PsaError(kConcavityExceeded);
    FrontierRun& shared = frontier[link.frontier];
    shared.start = earlierRun.start;
    shared.end = earlierRun.end;
    // The new entry still belongs to the row above and has no place in its run list, hence the -1.
    // grow() overwrites it through the link that is pointed at it below.
    frontier.push_back({laterRun.start, laterRun.end, y - 1, -1});
    link.frontier = int32_t(frontier.size()) - 1;
}

// The object of the earlier link is dissolved into that of the later one. Its accumulators are
// added, its extremes compared and its slot freed.
void ObjectTracker::join(std::vector<Link>& links, std::size_t earlier, std::size_t later) {
    const int32_t mergedIndex = links[earlier].object;
    const int32_t survivorIndex = links[later].object;
    const int32_t mergedFrontier = links[earlier].frontier;
    const int32_t survivorFrontier = links[later].frontier;
    OpenObject& merged = objects_[mergedIndex];
    OpenObject& survivor = objects_[survivorIndex];
    // The two touching frontier runs become one, hence the minus 1: 60 and 41 runs make 100 and
    // pass, 60 and 42 make 101 and throw.
    if (survivor.frontier.size() + merged.frontier.size() - 1 > kConcavityLimit)
        throw PsaError(kConcavityExceeded);

    // Where each frontier run of the merged object lands in the survivor's.
    std::vector<int32_t> moved(merged.frontier.size());
    for (std::size_t k = 0; k < merged.frontier.size(); ++k) {
        const FrontierRun& run = merged.frontier[k];
        if (int32_t(k) == mergedFrontier) {
            FrontierRun& target = survivor.frontier[survivorFrontier];
            target.start = std::min(target.start, run.start);
            target.end = std::max(target.end, run.end);
            moved[k] = survivorFrontier;
        } else {
            survivor.frontier.push_back(run);
            moved[k] = int32_t(survivor.frontier.size()) - 1;
        }
    }

    survivor.pixels += merged.pixels;
    survivor.perimeter += merged.perimeter;
    survivor.grey.sum += merged.grey.sum;
    if (merged.grey.min < survivor.grey.min)
        survivor.grey.min = merged.grey.min;
    if (merged.grey.max > survivor.grey.max)
        survivor.grey.max = merged.grey.max;
    if (merged.leftmost.x < survivor.leftmost.x)
        survivor.leftmost = merged.leftmost;
    if (merged.rightmost.x > survivor.rightmost.x)
        survivor.rightmost = merged.rightmost;
    // On the same row the point further left wins; for the other two extremes a tie keeps the
    // survivor's point.
    if (merged.topmost.y < survivor.topmost.y ||
        (merged.topmost.y == survivor.topmost.y && merged.topmost.x < survivor.topmost.x))
        survivor.topmost = merged.topmost;

    merged.open = false;
    merged.frontier.clear();
    free_.push_back(mergedIndex);
    open_.erase(std::find(open_.begin(), open_.end(), mergedIndex));

    // Links to the dissolved object must change both slot and frontier index, since later pairs in
    // resolve() and then grow() use them to reach the survivor.
    for (Link& link : links) {
        if (link.object == mergedIndex) {
            link.object = survivorIndex;
            link.frontier = moved[link.frontier];
        }
    }
}

void ObjectTracker::grow(const std::vector<Link>& links, const std::vector<Run>& runs, int32_t y,
                         const GreyRow& grey) {
    grown_.assign(runs.size(), 0);
    for (const Link& link : links) {
        OpenObject& object = objects_[link.object];
        const Run& run = runs[link.run];
        FrontierRun& front = object.frontier[link.frontier];
        front = {run.start, run.end, y, link.run};
        // After a join or a combination several links can name the same run. The flag makes its
        // pixels and grey values count only once.
        if (grown_[link.run])
            continue;
        grown_[link.run] = 1;
        object.pixels += length(run);
        if (run.start < object.leftmost.x)
            object.leftmost = {run.start, y};
        if (run.end > object.rightmost.x)
            object.rightmost = {run.end, y};
        grey.accumulate(object.grey, run.start, run.end);
    }
}

void ObjectTracker::endObjects(int32_t y) {
    std::size_t kept = 0;
    for (int32_t index : open_) {
        OpenObject& object = objects_[index];
        std::vector<FrontierRun>& frontier = object.frontier;
        // A run left on an older row has nothing below it, so its length is added as bottom sides.
        // The last entry is kept even if stale: an object with no continued run then still has the
        // one from which endObject() takes its lowest point and final sides.
        for (std::size_t k = 0; k < frontier.size() && frontier.size() > 1;) {
            if (frontier[k].row != y) {
                object.perimeter += frontier[k].end - frontier[k].start + 1;
                frontier.erase(frontier.begin() + std::ptrdiff_t(k));
            } else {
                ++k;
            }
        }
        if (frontier.front().row != y) {
            endObject(object);
            free_.push_back(index);
        } else {
            // Compacts the list in place and keeps the creation order that createObjects() relies
            // on.
            open_[kept++] = index;
        }
    }
    open_.resize(kept);
}

void ObjectTracker::endObject(OpenObject& object) {
    const FrontierRun& last = object.frontier.back();
    EndedObject done;
    done.bottommost = {last.start, last.row};
    object.perimeter += last.end - last.start + 1;
    done.number = ++endedCount_;
    done.leftmost = object.leftmost;
    done.rightmost = object.rightmost;
    done.topmost = object.topmost;

    const uint16_t w = uint16_t(object.rightmost.x - object.leftmost.x + 1);
    const uint16_t h = uint16_t(done.bottommost.y - object.topmost.y + 1);
    const double area = double(object.pixels) * xres_ * yres_;
    // Scales the counted sides by the mean side length in pixel widths, weighted by the box. With
    // xres 1, yres 2 and a box of 4 by 4, 16 sides become (8 + 4) / 8 * 16 = 24; square pixels
    // leave the count unchanged. The floor of 1 keeps the shape factor from dividing by zero.
    double p = std::trunc((yres_ * h / xres_ + w) / double(w + h) * double(object.perimeter));
    if (p <= 0)
        p = 1;
    const double perimeter = p * xres_;

    const Point extremes[4] = {object.leftmost, object.rightmost, object.topmost, done.bottommost};
    const double ratio = yres_ / xres_;
    double chord = 0;
    for (int a = 0; a < 4; ++a) {
        for (int b = a + 1; b < 4; ++b) {
            // The added 1 counts both end pixels. Two points 3 columns apart on one row give 4 and
            // 1, and with square pixels the root of 17 is cut to 4 pixel widths.
            const double dx = std::abs(extremes[a].x - extremes[b].x) + 1.0;
            const double dy = std::abs(extremes[a].y - extremes[b].y) + 1.0;
            chord = std::max(chord, std::trunc(std::sqrt(dx * dx + ratio * ratio * dy * dy)));
        }
    }

    const double feret1 = w * xres_;
    const double feret2 = h * yres_;
    // The order must follow the measure types, because the summaries below and the readers of the
    // values go by position. The factor before the area is 4 pi.
    done.values = {area,
                   perimeter,
                   feret1,
                   feret2,
                   chord * xres_,
                   12.566370614359172 * area / (perimeter * perimeter),
                   feret1 / feret2,
                   object.grey.min,
                   object.grey.max,
                   object.grey.sum / double(object.pixels),
                   object.grey.sum};
    for (int m = 0; m < kMeasures; ++m) {
        RunningSummary& s = summaries_[m];
        const double v = done.values[m];
        s.sum += v;
        if (v > s.max)
            s.max = v;
        if (v < s.min)
            s.min = v;
    }
    object.open = false;
    object.frontier.clear();
    ended_.push_back(done);
}

void ObjectTracker::createObjects(const std::vector<Run>& runs,
                                  const std::vector<uint8_t>& continuing, int32_t y,
                                  const GreyRow& grey) {
    for (std::size_t r = 0; r < runs.size(); ++r) {
        if (continuing[r])
            continue;
        const Run& run = runs[r];
        // An id follows that of the newest open object and can recur: if 3 of 1, 2, 3 ends, the
        // next object is 3 again. The sequence number is not reused and is the one to sort by.
        const uint32_t id = open_.empty() ? 1 : objects_[open_.back()].id + 1;
        const int32_t index = newSlot();
        // Taken only after newSlot(), which may move the slot storage. A reused slot still holds
        // old values, so every field is set again here.
        OpenObject& object = objects_[index];
        object.id = id;
        object.sequence = nextSequence_++;
        object.open = true;
        object.pixels = length(run);
        // The top sides plus one side at each end: a run of 5 starts with 7. The bottom sides are
        // added when a frontier run is not continued.
        object.perimeter = length(run) + 2;
        object.leftmost = object.topmost = {run.start, y};
        object.rightmost = {run.end, y};
        object.grey = GreyAccumulator{};
        object.frontier.clear();
        object.frontier.push_back({run.start, run.end, y, int32_t(r)});
        grey.accumulate(object.grey, run.start, run.end);
        open_.push_back(index);
    }
}

int32_t ObjectTracker::newSlot() {
    if (!free_.empty()) {
        int32_t index = free_.back();
        free_.pop_back();
        return index;
    }
    objects_.emplace_back();
    // Reserves up to the limit once, and reused slots keep that storage.
    objects_.back().frontier.reserve(kConcavityLimit);
    return int32_t(objects_.size()) - 1;
}

void ObjectTracker::noteOwners(std::size_t runCount) {
    previousOwners_.assign(runCount, Link{-1, -1, -1});
    for (int32_t index : open_) {
        const std::vector<FrontierRun>& frontier = objects_[index].frontier;
        // By now every frontier entry lies on the current row, so runIndex is a valid place in its
        // run list.
        for (std::size_t k = 0; k < frontier.size(); ++k)
            previousOwners_[frontier[k].runIndex] = {index, frontier[k].runIndex, int32_t(k)};
    }
}

} // namespace cellmetrics
