// The frames of a Micro Voxel file made on a few threads and handed on in
// order, so that the file write of the frames made runs while the next are
// made. The frames wait in a ring of a few megabytes, never the whole stack.
#pragma once

#include "microvoxel_frames.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace imgio {

// Takes `frames` frames, one after the other in `data` (frameBytes() each),
// the next ones of the file; false stops the pipeline.
using MvxFrameSink = std::function<bool(const uint8_t* data, size_t frames)>;

struct MvxPipelineShape {
    // Threads making frames besides the calling one.
    unsigned workers = 0;
    // Frames the ring holds.
    size_t slots = 1;
    // Rows of a frame one thread makes at a time.
    size_t bandRows = 1;
    // Frames handed to the sink at once at the least, but where the ring or
    // the run ends: a file takes a few large writes far faster than many
    // small ones.
    size_t batch = 1;
};

// The shape for `count` frames of the maker's size on this processor:
// workers only for stacks large enough to pay for starting them.
MvxPipelineShape mvxPipelineShape(const MvxFrameMaker& maker, uint32_t count);

enum class MvxPipeEnd {
    Done,
    // The sink refused frames; those after them were not handed on.
    SinkRefused,
    // No memory for the ring: nothing was made.
    NoMemory,
    // The start refused: nothing was handed on.
    StartRefused,
};

// Runs once on the calling thread while the workers make the first frames,
// before any is handed on (so that a file is got ready beside them); false
// stops the pipeline.
using MvxPipeStart = std::function<bool()>;

// Makes the frames of `run` and hands them to the sink in order, from the
// calling thread, which also locks and unlocks the leaves and makes frames
// itself while nothing is ready to hand on. The start runs first, even
// when there is no memory for the ring.
MvxPipeEnd mvxPipeFrames(const MvxFrameMaker& maker, const MvxFrameRun& run,
                         const MvxPipelineShape& shape, const MvxFrameSink& sink,
                         const MvxPipeStart& start = {});

} // namespace imgio
