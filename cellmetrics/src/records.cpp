/*
 * Makes and frees the records of the host. Single records come from new, while the cells of a
 * plane are carved out of one block whose head counts the cells not yet freed. CellBatch fills
 * such a block and owns it until release, after which FreeCell counts down and gives the block
 * back with the last cell. A block given back may be kept as the one spare, under a mutex, and
 * AcquireBlock hands it to a later batch that fits.
 */
#include "records.h"

#include "measure_names.h"

#include <cstring>
#include <mutex>
#include <new>
#include <utility>

namespace cellmetrics {

// The head of a batch's block: its size and how many of its cells are not
// yet freed.
struct BatchHead {
    // The size the block was allocated with, not the size in use: a reused block keeps its larger
    // figure.
    std::size_t bytes;
    // A plain counter outside the mutex, so the cells of one batch must not be freed from two
    // threads at once.
    std::size_t live;
};

namespace {

// The largest block released so far, kept for the next batch: the planes of
// a stack hold similar numbers of objects, and fresh memory for tens of
// thousands of cells costs more than measuring them.
constexpr std::size_t kSpareLimit = std::size_t(256) << 20;
std::mutex g_spareBatchMutex;
BatchHead* g_spare = nullptr;

BatchHead* AcquireBlock(std::size_t bytes) {
    {
        std::lock_guard<std::mutex> lock(g_spareBatchMutex);
        // The exchange empties the spare, so that one block cannot serve two batches. Its old
        // contents remain, and the batch constructor writes every record anew.
        if (g_spare != nullptr && g_spare->bytes >= bytes)
            return std::exchange(g_spare, nullptr);
    }
    auto* head = static_cast<BatchHead*>(::operator new(bytes));
    head->bytes = bytes;
    return head;
}

void ReleaseBlock(BatchHead* head) {
    if (head == nullptr)
        return;
    if (head->bytes <= kSpareLimit) {
        std::lock_guard<std::mutex> lock(g_spareBatchMutex);
        // After the swap `head` is the smaller block or null, and that is what gets deleted below,
        // outside the lock. With a spare of 10 MB, a released block of 40 MB is kept and the 10 MB
        // are freed.
        if (g_spare == nullptr || g_spare->bytes < head->bytes)
            std::swap(head, g_spare);
    }
    ::operator delete(head);
}

// A cell and the block it belongs to (null for a cell made alone).
struct CellSlot {
    BatchHead* batch;
    PSA_CELL cell;
};

// Steps back from the cell to the slot around it, which is valid only for cells made by NewCell or
// CellBatch.
CellSlot* SlotOf(PSA_CELL* cell) {
    return reinterpret_cast<CellSlot*>(reinterpret_cast<char*>(cell) - offsetof(CellSlot, cell));
}

// The block of a batch: the head, the cell slots, the measures, the texts.
struct BatchLayout {
    std::size_t slots;
    std::size_t measures;
    std::size_t texts;
    std::size_t bytes;
};

// Three cells with two measures take three slots, six measures and three sets of texts. The
// assertion makes padding between the parts unnecessary, and the texts come last because
// characters need no alignment.
BatchLayout LayoutOf(std::size_t count, int32_t measures, std::size_t textBytes) {
    BatchLayout layout{};
    static_assert(sizeof(BatchHead) % alignof(CellSlot) == 0 &&
                  sizeof(CellSlot) % alignof(PSA_MEASURE) == 0);
    layout.slots = sizeof(BatchHead);
    layout.measures = layout.slots + sizeof(CellSlot) * count;
    layout.texts = layout.measures + sizeof(PSA_MEASURE) * count * std::size_t(measures);
    layout.bytes = layout.texts + textBytes * count;
    return layout;
}

// Moves the caller's cursor past the terminating zero, to where the next text starts.
char* PlaceText(char*& at, const std::string& text) {
    char* placed = at;
    std::memcpy(placed, text.c_str(), text.size() + 1);
    at += text.size() + 1;
    return placed;
}

} // namespace

char* CopyText(const std::string& text) {
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

void FreeText(char* text) {
    delete[] text;
}

// The name is the pointer MeasureName returns, not a copy, and FreeCell accordingly leaves it
// alone.
PSA_MEASURE* NewMeasure(int32_t type, double value) {
    return new PSA_MEASURE{MeasureName(type), type, value, nullptr};
}

PSA_CELL* NewCell() {
    return &(new CellSlot{nullptr, {}})->cell;
}

void FreeCell(PSA_CELL* cell) {
    CellSlot* slot = SlotOf(cell);
    // Measures and texts of a batch cell lie inside the block, so they are not deleted one by one.
    if (slot->batch != nullptr) {
        if (--slot->batch->live == 0)
            ReleaseBlock(slot->batch);
        return;
    }
    PSA_MEASURE* measure = cell->CellMeasures;
    while (measure != nullptr) {
        PSA_MEASURE* next = measure->MeasureNext;
        delete measure;
        measure = next;
    }
    FreeText(cell->CellImageName);
    FreeText(cell->CellXUnits);
    FreeText(cell->CellGreyUnits);
    delete slot;
}

CellBatch::CellBatch(std::size_t count, int32_t measures, const std::string& imageName,
                     const std::string& xUnits, const std::string& greyUnits)
    : count_(count) {
    if (count == 0)
        return;
    // The 3 stands for the terminating zeros of the three texts.
    const std::size_t textBytes = imageName.size() + xUnits.size() + greyUnits.size() + 3;
    const BatchLayout layout = LayoutOf(count, measures, textBytes);
    BatchHead* head = AcquireBlock(layout.bytes);
    head->live = count;
    block_ = head;
    char* bytes = reinterpret_cast<char*>(head);
    auto* slots = reinterpret_cast<CellSlot*>(bytes + layout.slots);
    auto* measure = reinterpret_cast<PSA_MEASURE*>(bytes + layout.measures);
    char* text = bytes + layout.texts;
    for (std::size_t i = 0; i < count; ++i) {
        CellSlot* slot = new (slots + i) CellSlot{head, {}};
        PSA_CELL& cell = slot->cell;
        cell.CellImageName = PlaceText(text, imageName);
        cell.CellXUnits = PlaceText(text, xUnits);
        cell.CellGreyUnits = PlaceText(text, greyUnits);
        // `link` is the pointer to fill next: first the cell's own, then the MeasureNext of the
        // measure just made. `measure` runs on across the cells, so each cell's measures lie side
        // by side.
        PSA_MEASURE** link = &cell.CellMeasures;
        for (int32_t m = 1; m <= measures; ++m) {
            *link = new (measure++) PSA_MEASURE{MeasureName(m), m, 0.0, nullptr};
            link = &(*link)->MeasureNext;
        }
    }
}

// The block is null for an empty batch and after release, and ReleaseBlock then does nothing.
CellBatch::~CellBatch() {
    ReleaseBlock(block_);
}

PSA_CELL* CellBatch::cell(std::size_t index) const {
    // The slots start right after the head whatever the counts are, so zeros will do here. The
    // block must still be held, so this is not for use after release.
    const BatchLayout layout = LayoutOf(0, 0, 0);
    return &reinterpret_cast<CellSlot*>(reinterpret_cast<char*>(block_) + layout.slots)[index].cell;
}

void CellBatch::release() {
    block_ = nullptr;
}

PSA_AGGREGATE* NewAggregate() {
    return new PSA_AGGREGATE{};
}

void FreeAggregate(PSA_AGGREGATE* aggregate) {
    delete[] aggregate->AggBinCounts;
    delete[] aggregate->AggBinEdges;
    FreeText(aggregate->AggUnits);
    delete aggregate;
}

} // namespace cellmetrics
