// The gallery's two hot paths, each against a reference in the same run:
// - measuring 10 000 JPEG blobs (step 2 reads only each header) against
//   reading the same blobs through the engine without decoding them
//   (target: within 1.5 times);
// - scrolling the image grid by one row (the new row's images decoded and
//   shown, the old row's destroyed) against libjpeg decoding that row's
//   images alone (target: within 1.3 times).
#include <QApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <jpeglib.h>
#include <vector>

#include "assay_bench_support.h"
#include "assay_sample.h"
#include "core/db/connection.h"
#include "core/gallery/gallery_records.h"
#include "forms/Tfrm_ImageDisplay.h"
#include "qt_bench_main.h"

#include <QScrollBar>

namespace fs = std::filesystem;
using namespace slidebank;

namespace {

// The number of rows and of grid cells; they share 16 distinct images, so preparing them stays
// short.
constexpr int kCells = 10000;
constexpr int kSide = 128;

// The index sets both the fourth argument and the third, which runs from 5.0 to 44.0 and then
// repeats: 0 gives 5.0, 15 gives 20.0 and 41 gives 6.0. The same index asks for the same picture.
std::vector<std::uint8_t> CellJpeg(int i) {
    return sample::CometJpeg(kSide, kSide, 5.0 + i % 40, static_cast<std::uint32_t>(i));
}

// A copy table as the gallery makes it, every record with an image.
const fs::path& BlobDatabase() {
    static const fs::path path = [] {
        const fs::path p = benchsupport::Folder().Path() / "gallery.db";
        db::Connection c(p, db::Connection::Mode::Create);
        c.Exec("CREATE TABLE \"DATA\" (\"IDENTIFIER\" INTEGER PRIMARY KEY, \"IMAGE\" BLOB, "
               "\"IGNORE_RECORD\" TEXT(1))");
        // One transaction around all the inserts; otherwise each of the 10 000 rows would be
        // committed on its own.
        c.Exec("BEGIN");
        auto insert = c.Prepare("INSERT INTO \"DATA\" VALUES (?1, ?2, ?3)");
        // The images are encoded once and dealt out by i % 16, so the rows with identifiers 1 and
        // 17 hold the same bytes.
        std::vector<Blob> distinct;
        for (int i = 0; i < 16; ++i) {
            const auto bytes = CellJpeg(i);
            distinct.emplace_back(bytes.begin(), bytes.end());
        }
        for (int i = 0; i < kCells; ++i) {
            // The prepared statement is reused, so it is reset before the next row's values are
            // bound.
            insert.Reset();
            insert.Bind(1, Variant(i + 1));
            insert.Bind(2, Variant(distinct[static_cast<std::size_t>(i % 16)]));
            // Each seventh row from the first carries the mark "X", 1429 of the 10 000; the others
            // get an empty text.
            insert.Bind(3, Variant(std::string(i % 7 == 0 ? "X" : "")));
            insert.Execute();
        }
        c.Exec("COMMIT");
        return p;
    }();
    return path;
}

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times the gallery's measuring step against a plain read of the same table. The field choice is
// made once beforehand and is not part of the timing.
void BM_MeasureGalleryImages(benchmark::State& state) {
    const fs::path& file = BlobDatabase();
    db::Connection c(file, db::Connection::Mode::ReadOnly);
    const GalleryFields fields = ChooseGalleryFields("DATA", c.Fields("DATA"));
    std::size_t found = 0;
    const auto measure = [&] {
        found = MeasureGalleryImages(c, "DATA", fields, "", kCells).records.size();
    };
    // Reads the same table in identifier order and fetches every blob, but never looks inside one.
    const auto reference = [&] {
        auto rows = c.Prepare("SELECT rowid, \"IDENTIFIER\", \"IMAGE\", \"IGNORE_RECORD\" FROM "
                              "\"DATA\" ORDER BY \"IDENTIFIER\"");
        std::size_t bytes = 0;
        while (rows.Step()) {
            const Variant blob = rows.Column(2, db::FieldType::Blob);
            bytes += blob.get<Blob>().size();
        }
        // Using the sum keeps the compiler from dropping the reads as having no effect.
        benchmark::DoNotOptimize(bytes);
    };
    // These iterations give the time the framework reports; the ratio comes only from the separate
    // runs below.
    for (auto _ : state)
        measure();
    // Alternating runs, so that both sides see the same state of the machine.
    double ours = 1e30;
    double engine = 1e30;
    for (int run = 0; run < 7; ++run) {
        ours = std::min(ours, Seconds(measure));
        engine = std::min(engine, Seconds(reference));
    }
    state.counters["images"] = static_cast<double>(found);
    state.counters["ratio_to_engine_read"] = ours / engine;
    state.counters["target"] = 1.5;
}
BENCHMARK(BM_MeasureGalleryImages)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// libjpeg alone: one image decoded into RGB rows.
void DecodeWithLibjpeg(const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& pixels) {
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    // The error handler has to be in place before the decompressor is created, since creation may
    // already report through it. The standard handler ends the process on a fatal error.
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    // libjpeg reads straight from this memory, so bytes must stay alive and unchanged until
    // decoding is finished.
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // Reading the header fills in the default output format, so RGB is chosen after it and before
    // decompression starts.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // The output size is settled once decompression has started. A 128 pixel wide image has rows
    // of 384 bytes and needs 49 152 bytes in all.
    const std::size_t stride = std::size_t{info.output_width} * 3;
    pixels.resize(stride * info.output_height);
    // libjpeg advances output_scanline with each row read, so it serves as both the loop counter
    // and the row's position in pixels.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
}

// The grid is scrolled through its real scroll bar, and the reference decodes as many images as
// the rows that come into view hold.
void BM_ScrollOneRow(benchmark::State& state) {
    std::vector<std::vector<std::uint8_t>> jpegs;
    for (int i = 0; i < 16; ++i)
        jpegs.push_back(CellJpeg(i));
    Tfrm_ImageDisplay grid;
    grid.resize(1000, 700);
    grid.SetOptions(1, true);
    // Called by the grid for image k. It refers to jpegs, which is declared before the grid and so
    // outlives it.
    grid.OnGetImage = [&jpegs](int k, QString& caption, QImage& image) {
        const auto& bytes = jpegs[static_cast<std::size_t>(k % 16)];
        caption = QString::number(k + 1);
        image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "JPEG");
    };
    grid.show();
    // Lets the pending show and resize events be handled before the images are set and the column
    // count is read.
    QApplication::processEvents();
    grid.SetImages(kSide, kSide, kCells);
    const int columns = grid.ColumnCount;
    constexpr int kSteps = 60;
    // Goes from 1 to 60 and back to 0, 120 changes of one row each. It ends where it began, so
    // each repetition does the same work.
    const auto scroll = [&] {
        for (int step = 1; step <= kSteps; ++step)
            grid.VertScrollBar->setValue(step);
        for (int step = kSteps - 1; step >= 0; --step)
            grid.VertScrollBar->setValue(step);
    };
    std::vector<std::uint8_t> pixels;
    // Decodes 120 rows of images into one reused buffer. With 7 columns that is 840 images, and
    // step 2, column 3 takes image 17 % 16 = 1.
    const auto reference = [&] {
        // One row of images per step, down and back up.
        for (int step = 0; step < 2 * kSteps; ++step)
            for (int c = 0; c < columns; ++c)
                DecodeWithLibjpeg(jpegs[static_cast<std::size_t>((step * columns + c) % 16)],
                                  pixels);
    };
    for (auto _ : state)
        scroll();
    const double ours = benchsupport::Best(3, [&] { return Seconds(scroll); });
    const double decoding = benchsupport::Best(3, [&] { return Seconds(reference); });
    state.counters["columns"] = columns;
    state.counters["ratio_to_libjpeg"] = ours / decoding;
    state.counters["target"] = 1.3;
}
BENCHMARK(BM_ScrollOneRow)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

// The grid is a widget and needs a QApplication, so the benchmarks run through the Qt helper
// instead of BENCHMARK_MAIN.
int main(int argc, char** argv) {
    RunBenchmarksInApplication(argc, argv);
    return 0;
}
