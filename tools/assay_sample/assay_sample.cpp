/*
 * Builds a synthetic assay database in a scratch folder, filling it inside one transaction, and
 * then writes the finished file to the requested path. GenerateAssayDatabase describes each table
 * as a list of Column entries and passes the same list to CreateTable and Inserter, so the values
 * in a row must follow that list's order. MakeCell supplies the measurements of one cell, and
 * CometJpeg supplies the pictures. One random generator runs through slides and cells in sequence,
 * so adding, dropping or moving a draw changes what comes after it. The layout option decides
 * column names, slide labels and which extra tables and checksums are written.
 */
#include "assay_sample.h"

#include "core/db/connection.h"
#include "core/db/password_setting.h"
#include "core/db/password_verifier.h"
#include "core/db/sql_text.h"
#include "core/db/table.h"
#include "core/db/working_copy.h"
#include "core/value/dose_order.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>

namespace slidebank::sample {

using db::FieldDef;
using db::FieldType;

namespace {

// Describes one column for both table creation and insertion. The size stays 0 for types given
// without a length, such as Integer, Double, Memo and Blob here.
struct Column {
    std::string name;
    FieldType type;
    int size = 0;
};

// The 35 measurement fields in their fixed order.
const std::vector<std::string>& MeasurementNames() {
    // The order is a contract with MakeCell, which fills Cell::m by position. A name inserted or
    // moved here needs the same change there, or values land under the wrong heading.
    static const std::vector<std::string> names = {
        "Cell_Area",       "Head_DNA",        "Tail_DNA",       "TLength_to_HDiam",
        "TExtMoment",      "Olive_TM",        "Tail_Length",    "Comet_Mode",
        "Comet_Mean",      "Comet_StdDev",    "Comet_Extent",   "Comet_Dist_Mom",
        "Comet_Inertia",   "Comet_Skew",      "Comet_Coeffvar", "Comet_Opt_Intens",
        "Head_Mode",       "Head_Mean",       "Head_StdDev",    "Head_Extent",
        "Head_Dist_Mom",   "Head_Inertia",    "Head_Skew",      "Head_Coeffvar",
        "Head_Opt_Intens", "Tail_Mode",       "Tail_Mean",      "Tail_StdDev",
        "Tail_Extent",     "Tail_Dist_Mom",   "Tail_Inertia",   "Tail_Skew",
        "Tail_Coeffvar",   "Tail_Opt_Intens", "X_Calibration"};
    return names;
}

// The cast to unsigned char matters because toupper has undefined behaviour for negative values
// other than EOF, which a plain char can hold for non-ASCII bytes.
std::string Upper(std::string s) {
    for (auto& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Turns the column list into field definitions, adds a PRIMARY index on the key column, and only
// then creates the table. An empty key skips the index and leaves every field optional.
void CreateTable(db::Connection& c, const std::string& name, const std::vector<Column>& cols,
                 const std::string& key) {
    db::Table t(c, name);
    for (const auto& col : cols) {
        FieldDef f;
        f.name = col.name;
        f.type = col.type;
        f.size = col.size;
        // The comparison is case-sensitive, so the key must be spelled exactly as in the column
        // list: "ID" matches the mixed-case column, while "Id" would mark nothing as required.
        f.required = col.name == key;
        t.FieldDefsToCreate().push_back(f);
    }
    if (!key.empty())
        t.AddIndex("PRIMARY", key, true, true);
    t.CreateTable();
}

// Holds one prepared INSERT for a table and reuses it for each row. Values are bound by position,
// so a row needs one Variant per column, with an empty Variant for a column that has no value.
class Inserter {
public:
    Inserter(db::Connection& c, const std::string& table, const std::vector<Column>& cols)
        : st_(Prepare(c, table, cols)) {}
    void Insert(const std::vector<Variant>& row) {
        // The statement has already run for the previous row, so it is reset before new values are
        // bound.
        st_.Reset();
        st_.BindAll(row);
        st_.Execute();
    }

private:
    // Static because it runs in the constructor's initialiser list, before st_ exists. Two columns
    // A and B produce a quoted name list of two entries and the markers "?, ?".
    static db::Statement Prepare(db::Connection& c, const std::string& table,
                                 const std::vector<Column>& cols) {
        std::string names, marks;
        for (std::size_t i = 0; i < cols.size(); ++i) {
            names += (i ? ", " : "") + db::QuoteIdentifier(cols[i].name);
            marks += i ? ", ?" : "?";
        }
        return c.Prepare("INSERT INTO " + db::QuoteIdentifier(table) + " (" + names + ") VALUES (" +
                         marks + ")");
    }
    db::Statement st_;
};

// Joins the texts of count values starting at first, without separators, and hashes the result.
// The caller must ensure that first + count does not exceed the row's size, since the index is not
// checked. Changing a field's text form or position changes the checksum.
std::string Checksum(const std::vector<Variant>& row, std::size_t first, std::size_t count) {
    std::string text;
    for (std::size_t i = first; i < first + count; ++i)
        text += VariantToText(row[i]);
    return RecordChecksum(text);
}

// One scored cell's measurements, consistent with each other.
struct Cell {
    std::vector<double> m; // in MeasurementNames order
    std::string intensities;
    double tailDna = 0;
};

// Draws a few base quantities and derives the rest from them, so that percentages, lengths, means
// and moments agree. The argument must be positive because its logarithm is taken. The draws
// happen in statement order, which is part of what makes a seed repeatable.
Cell MakeCell(std::mt19937& rng, double medianTailDna) {
    constexpr double cal = 0.645;
    // A lognormal distribution has its median at exp(mu), so passing the logarithm of the wanted
    // median centres the cells there, with a longer spread towards high values.
    std::lognormal_distribution<double> tail(std::log(medianTailDna), 0.55);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::normal_distribution<double> n(0.0, 1.0);
    Cell c;
    double tailDna = std::clamp(tail(rng), 0.3, 85.0);
    const double total = std::round(120000 + 100000 * u(rng));
    // Tail intensity is a whole number of at least 1, so later divisions and moments have a
    // non-zero tail. With a total of 150000 and a drawn value of 10, the tail gets 15000 and the
    // head 135000.
    const double tailI = std::max(1.0, std::round(total * tailDna / 100.0));
    const double headI = total - tailI;
    // The percentages are recomputed from the rounded intensities instead of reusing the drawn
    // value, so they match the stored intensities and add up to 100 apart from floating-point
    // rounding.
    const double tailPct = 100.0 * tailI / total;
    const double headPct = 100.0 * headI / total;
    c.tailDna = tailPct;
    // Head diameter in pixels, from 30 to 49, because the cast drops the fraction.
    const int headPx = 30 + static_cast<int>(u(rng) * 20);
    // Tail length grows with tail DNA: 20 percent gives 18 pixels before the noise term. The lower
    // bound of 1 catches small percentages whose noise would make the length zero or negative.
    const int tailPx = std::max(1, static_cast<int>(std::round(tailPct * 0.9 + 3 * n(rng))));
    const double headExtent = headPx * cal, tailLength = tailPx * cal;
    const double cometExtent = headExtent + tailLength;
    // A disc of the head's diameter plus half the tail-by-head rectangle, rounded to whole pixels
    // first and then scaled twice by the calibration to become an area.
    const double area =
        std::round(3.14159 * headPx * headPx / 4.0 + tailPx * headPx * 0.5) * cal * cal;
    const double headMode = std::round(120 + 40 * u(rng));
    const double tailMode = std::round(5 + 20 * u(rng));
    const double headMean = headMode * (0.7 + 0.1 * u(rng));
    const double tailMean = tailMode * (1.1 + 0.4 * u(rng));
    // Weighted by the pixel lengths of head and tail, so the comet mean lies between the two part
    // means.
    const double cometMean = (headMean * headPx + tailMean * tailPx) / (headPx + tailPx);
    const double headSd = headMean * (0.18 + 0.1 * u(rng));
    const double tailSd = tailMean * (0.25 + 0.15 * u(rng));
    const double cometSd = cometMean * (0.35 + 0.1 * u(rng));
    // Rounded to four decimals here because the head and tail skews further down are derived from
    // this value.
    const double skew = [](double v) { return std::round(v * 10000.0) / 10000.0; }(n(rng) * 0.4);
    const double headDist = headExtent / 4 * (0.9 + 0.2 * u(rng));
    const double tailDist = headExtent / 2 + tailLength / 2;
    // Weighted by intensity, unlike the mean above. A comet with little tail DNA therefore has its
    // distance close to the head's own distance.
    const double cometDist = (headDist * headI + tailDist * tailI) / total;
    // The entries match MeasurementNames one for one, 35 in all. Several values appear twice on
    // purpose of the field set: the head mode also serves as the comet mode, and the tail length
    // also as the tail extent.
    c.m = {area,
           headPct,
           tailPct,
           tailLength / headExtent,
           tailLength * tailPct / 100.0,
           (tailDist - headDist) * tailPct / 100.0,
           tailLength,
           headMode,
           cometMean,
           cometSd,
           cometExtent,
           cometDist,
           total * cometDist * cometDist / 3.0,
           skew,
           cometSd / cometMean,
           total,
           headMode,
           headMean,
           headSd,
           headExtent,
           headDist,
           headI * headDist * headDist / 3.0,
           std::round(-std::fabs(skew) * 10000.0) / 10000.0,
           headSd / headMean,
           headI,
           tailMode,
           tailMean,
           tailSd,
           tailLength,
           tailDist,
           tailI * tailDist * tailDist / 3.0,
           std::round((std::fabs(skew) + 0.3) * 10000.0) / 10000.0,
           tailSd / tailMean,
           tailI,
           cal};
    // Builds a 32-point profile with x running from 0 to 1: a bell around 0.3 for the head, a
    // falling ramp beyond it for the tail, and a floor of 12. With a head mode of 140, the first
    // point is 140 * exp(-4) + 12, about 14.6, stored as 15; the last falls back to 12.
    for (int i = 0; i < 32; ++i) {
        const double x = i / 31.0;
        const double v = headMode * std::exp(-std::pow((x - 0.3) / 0.15, 2)) +
                         tailMean * (x > 0.3 ? 1.0 - x : 0.0) + 12;
        if (i)
            c.intensities += ',';
        c.intensities.append(std::to_string(static_cast<int>(std::lround(v))));
    }
    return c;
}

// Takes a zero-based index and returns a one-based label, so 0 gives "S01" and 99 gives "S100".
// The buffer has room for the longest int.
std::string SlideName(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "S%02d", i + 1);
    return buf;
}

const char* kUser = "CYTOLAB\\analyst";
const char* kProtocol =
    "Alkaline comet assay pH>13, 20 min unwinding, 20 min electrophoresis 0.7 V/cm, SYBR Gold";

} // namespace

SampleSummary GenerateAssayDatabase(const std::string& path, const SampleOptions& o,
                                    db::FileSigner* signer) {
    // Rejects bad options before anything is created. The cell range in particular must be
    // ordered, because uniform_int_distribution requires its lower bound not to exceed the upper.
    // imagesPerSlide is not checked; zero or a negative value simply yields no cell images.
    if (o.doses.empty() || o.slidesPerDose < 1 || o.minCells < 1 || o.maxCells < o.minCells)
        throw std::invalid_argument("sample options out of range");
    const bool mixed = o.layout == Layout::MixedCase;
    auto name = [&](const std::string& n) { return mixed ? n : Upper(n); };

    // Declared outside the block below so that the folder object outlives the connection and still
    // exists when the file is written back at the end.
    db::PrivateFolder scratch;
    const auto file = scratch.Path() / "sample.db";
    SampleSummary summary;
    {
        // The inner block limits the lifetime of the connection, the transaction and the
        // statements, so they are gone before the file is written back.
        db::Connection c(file, db::Connection::Mode::Create);
        db::StorePasswordVerifier(c,
                                  o.password.empty() ? db::DefaultPassword(nullptr) : o.password);
        db::Transaction t(c);
        // The same seed and options repeat the same draws under one standard library. The
        // distributions may give other values under another library, since the standard fixes the
        // engine's output but not their algorithms.
        std::mt19937 rng(o.seed);

        // Slides in coded order; each dose gets slidesPerDose of them.
        const int slides = static_cast<int>(o.doses.size()) * o.slidesPerDose;
        // Holds, for each slide, a position in o.doses. Doses are dealt in turn: four doses with
        // two slides each give 0, 1, 2, 3, 0, 1, 2, 3, so neighbouring slides differ in dose.
        std::vector<int> doseOf(static_cast<std::size_t>(slides));
        for (int s = 0; s < slides; ++s)
            doseOf[static_cast<std::size_t>(s)] = s % static_cast<int>(o.doses.size());
        std::string slideNames;
        // Appended piece by piece: GCC 12 reads (s ? ";" : "") + text as
        // an overlapping copy (-Wrestrict).
        for (int s = 0; s < slides; ++s) {
            if (s)
                slideNames += ';';
            slideNames += SlideName(s);
        }

        // DATA
        std::vector<Column> data;
        // The leading columns differ between layouts in number and meaning as well as spelling: 8
        // for mixed case and 15 for upper case. The row built for each cell further down has two
        // matching branches that must be changed together with these.
        if (mixed) {
            data = {{"ID", FieldType::Integer},
                    {"Session", FieldType::Integer},
                    {"Deleted_Record", FieldType::Text, 1},
                    {"Reason", FieldType::Integer},
                    {"Notes", FieldType::Text, 255},
                    {"Name", FieldType::Text, 255},
                    {"Slide", FieldType::Text, 255},
                    {"Replicate", FieldType::Text, 255}};
        } else {
            data = {{"IDENTIFIER", FieldType::Integer},
                    {"SESSION", FieldType::Integer},
                    {"SETTINGS", FieldType::Memo},
                    {"NUMBER", FieldType::Integer},
                    {"SLIDE", FieldType::Text, 255},
                    {"REPLICATE", FieldType::Text, 255},
                    {"SAMPLE", FieldType::Text, 255},
                    {"DOSE", FieldType::Text, 255},
                    {"IGNORE_RECORD", FieldType::Text, 1},
                    {"REASON", FieldType::Integer},
                    {"MAG", FieldType::Integer},
                    {"X", FieldType::Integer},
                    {"Y", FieldType::Integer},
                    {"Z", FieldType::Integer},
                    {"FIELD", FieldType::Integer}};
        }
        const std::size_t firstMeasure = data.size();
        for (const auto& m : MeasurementNames())
            data.push_back({name(m), FieldType::Double});
        data.push_back({name("Lengths"), FieldType::Text, 255});
        data.push_back({name("Intensities"), FieldType::Memo});
        // Marks the end of the fields that the record checksum covers. In the mixed-case layout
        // that is 8 leading columns, 35 measurements, Lengths and Intensities, 45 in total. A
        // column added before this point becomes part of the checksum; one added after does not.
        const std::size_t checksummed = data.size();
        if (mixed) {
            data.push_back({"CHECKSUM", FieldType::Text, 32});
            data.push_back({"Full_Image", FieldType::Integer});
            data.push_back({"Image", FieldType::Blob});
            data.push_back({"SIGNATURE", FieldType::Blob});
        } else {
            data.push_back({"FULL_IMAGE", FieldType::Integer});
            data.push_back({"IMAGE", FieldType::Blob});
        }
        const std::string key = mixed ? "ID" : "IDENTIFIER";
        CreateTable(c, "DATA", data, key);

        // The audit tables hold one row per excluded cell. Only the mixed-case form has a checksum
        // column, so the insertion code appends that value conditionally.
        std::vector<Column> audit =
            mixed ? std::vector<Column>{{"Data_ID", FieldType::Integer},
                                        {"Cell_ID", FieldType::Integer},
                                        {"Action", FieldType::Text, 255},
                                        {"Reason", FieldType::Text, 255},
                                        {"CHECKSUM", FieldType::Text, 32}}
                  : std::vector<Column>{{"IDENTIFIER", FieldType::Integer},
                                        {"CELL_IDENTIFIER", FieldType::Integer},
                                        {"ACTION", FieldType::Text, 255},
                                        {"REASON", FieldType::Text, 255}};
        CreateTable(c, "DATA_AUDIT", audit, mixed ? "Data_ID" : "IDENTIFIER");

        std::vector<Column> images = mixed
                                         ? std::vector<Column>{{"ID", FieldType::Integer},
                                                               {"Session", FieldType::Integer},
                                                               {"Slide", FieldType::Text, 255},
                                                               {"Field_Name", FieldType::Text, 255},
                                                               {"Image", FieldType::Blob}}
                                         : std::vector<Column>{{"IDENTIFIER", FieldType::Integer},
                                                               {"SLIDE", FieldType::Text, 255},
                                                               {"IMAGE", FieldType::Blob}};
        CreateTable(c, "IMAGES", images, key);

        // These are made after their three tables have been created, and they stay in use across
        // the whole slide loop.
        Inserter dataRows(c, "DATA", data), auditRows(c, "DATA_AUDIT", audit),
            imageRows(c, "IMAGES", images);
        std::uniform_int_distribution<int> cellCount(o.minCells, o.maxCells);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        // Both counters run across slides instead of restarting, because they become the keys of
        // DATA and DATA_AUDIT.
        std::int64_t id = 0, auditId = 0;
        for (int s = 0; s < slides; ++s) {
            const int dose = doseOf[static_cast<std::size_t>(s)];
            // Spreads the medians evenly from 3 to 21 over the doses in the order given: four
            // doses get 3, 9, 15 and 21. The lower bound of 1 on the divisor keeps a single dose
            // from dividing by zero, and its median is then 3.
            const double median = 3.0 + 18.0 * dose / std::max<std::size_t>(1, o.doses.size() - 1);
            // The upper-case layout labels slides by number from 12 upwards. The same 12 + s is
            // repeated when the slide list for SETUP is built, and the two must agree.
            const std::string slide = mixed ? SlideName(s) : std::to_string(12 + s);
            // CometJpeg seeds its own generator, so making pictures takes no draws from rng. The
            // number of images can change without altering the measurements.
            const auto field = CometJpeg(160, 120, median, o.seed + 1000 + s);
            if (mixed)
                imageRows.Insert({Variant(s + 1), Variant(1), Variant(slide),
                                  Variant(slide + " field 1"), Variant(Blob(field))});
            else
                imageRows.Insert({Variant(s + 1), Variant(slide), Variant(Blob(field))});
            const int cells = cellCount(rng);
            ++summary.slides;
            for (int k = 0; k < cells; ++k) {
                ++id;
                Cell cell = MakeCell(rng, median);
                // Only cells above 70 percent tail DNA can be excluded, at a chance of 0.8. The &&
                // also means that a random number is consumed only for those cells.
                const bool excluded = cell.tailDna > 70.0 && u(rng) < 0.8;
                std::vector<Variant> row;
                char cellName[24];
                std::snprintf(cellName, sizeof cellName, "Cell %03d", k + 1);
                // The first half of a slide's cells forms the first replicate, with the odd cell
                // going to it: of 5 cells, indices 0 to 2 get the first label and 3 and 4 the
                // second.
                const std::string replicate =
                    mixed ? (k * 2 < cells ? "1" : "2") : (k * 2 < cells ? "A" : "B");
                std::int64_t reason = 0;
                if (excluded) {
                    // The DATA row stores the key of its audit row here, and the audit row stores
                    // the cell's key in turn. A cell that was not excluded keeps 0, which no audit
                    // row uses because the counter is incremented first.
                    reason = ++auditId;
                    ++summary.excluded;
                    std::vector<Variant> a = {Variant(auditId), Variant(id),
                                              Variant("Cell Deleted"), Variant("Hedgehog")};
                    // The checksum text puts the cell key before the audit key, the reverse of the
                    // column order. Audit row 1 for cell 57 hashes "571Cell DeletedHedgehog".
                    if (mixed)
                        a.push_back(
                            Variant(RecordChecksum(VariantToText(a[1]) + VariantToText(a[0]) +
                                                   "Cell Deleted" + "Hedgehog")));
                    auditRows.Insert(a);
                }
                if (mixed) {
                    // An empty Variant stands for a field without a value, as for the deletion
                    // mark of a kept cell. Only the eighth cell of each slide carries a note,
                    // whose apostrophe gives readers of the data a quoted character to cope with.
                    row = {Variant(id),
                           Variant(1),
                           excluded ? Variant("X") : Variant(),
                           Variant(reason),
                           k == 7 ? Variant("Operator's note: re-focused before capture")
                                  : Variant(),
                           Variant(cellName),
                           Variant(slide),
                           Variant(replicate)};
                } else {
                    // The braces fix left-to-right evaluation, so the three position draws happen
                    // in X, Y, Z order. The mixed-case branch makes no such draws, so the two
                    // layouts diverge after the first cell even with one seed. FIELD groups five
                    // cells: indices 0 to 4 are in field 1, 5 to 9 in field 2.
                    row = {Variant(id),
                           Variant(1),
                           Variant(),
                           Variant(k + 1),
                           Variant(slide),
                           Variant(replicate),
                           Variant("Blood"),
                           o.decoded ? Variant(o.doses[static_cast<std::size_t>(dose)]) : Variant(),
                           excluded ? Variant("X") : Variant(),
                           Variant(reason),
                           Variant(10),
                           Variant(static_cast<int>(u(rng) * 20000)),
                           Variant(static_cast<int>(u(rng) * 20000)),
                           Variant(static_cast<int>(u(rng) * 500)),
                           Variant(1 + k / 5)};
                }
                // Made in place: a Variant temporary moved into the row makes
                // GCC 12 guess at uninitialised members (-Wmaybe-uninitialized).
                for (double v : cell.m)
                    row.emplace_back(v);
                // The two escaped bytes are the micro sign in UTF-8. The following m is not a
                // hexadecimal digit, so it ends the escape instead of being absorbed into it.
                row.emplace_back(mixed ? "\xC2\xB5m" : "microns");
                row.push_back(Variant(cell.intensities));
                const bool withImage = k < o.imagesPerSlide;
                // Must run while the row holds exactly the covered fields, before the image
                // columns are appended, since the result is itself the next column.
                if (mixed)
                    row.push_back(Variant(Checksum(row, 0, checksummed)));
                // The first four cells point to their slide's row in IMAGES, whose key is also s +
                // 1. The others have no full image.
                row.push_back(k < 4 ? Variant(s + 1) : Variant());
                if (withImage) {
                    row.push_back(Variant(Blob(
                        CometJpeg(64, 64, cell.tailDna, o.seed + static_cast<std::uint32_t>(id)))));
                    ++summary.images;
                } else {
                    row.push_back(Variant());
                }
                // Fills the SIGNATURE column with no value, which brings the row to the 49 columns
                // of the mixed-case table.
                if (mixed)
                    row.push_back(Variant());
                dataRows.Insert(row);
                ++summary.cells;
            }
        }
        (void)firstMeasure;

        // SETUP
        std::string doseList;
        {
            // Sorts a copy because doseOf stores positions in o.doses, and the dose lookups for
            // DATA and DECODE rely on the original order.
            std::vector<std::string> sorted = o.doses;
            SortDoses(sorted);
            for (std::size_t i = 0; i < sorted.size(); ++i)
                doseList += (i ? ";" : "") + sorted[i];
        }
        // Governs the second session, the second system audit row, the DECODE table and the
        // Decoded_Doses column. The upper-case layout instead shows decoding through its DOSE and
        // DOSENAMES values.
        const bool decodeRows = mixed && o.decoded;
        if (mixed) {
            std::vector<Column> setup = {
                {"Session_ID", FieldType::Integer},       {"UserName", FieldType::Text, 255},
                {"Session_Action", FieldType::Text, 255}, {"Suspend_Reason", FieldType::Text, 255},
                {"Start_DateTime", FieldType::DateTime},  {"End_DateTime", FieldType::DateTime},
                {"Study_ID", FieldType::Text, 255},       {"Protocol", FieldType::Text, 255},
                {"Sample_Type", FieldType::Text, 255},    {"Slidenames", FieldType::Memo},
                {"Samplenames", FieldType::Memo},         {"Settings", FieldType::Memo},
                {"CHECKSUM", FieldType::Text, 32}};
            // This column follows CHECKSUM and exists only when decoded, so both session rows
            // append their dose list after their checksum and under the same condition.
            if (decodeRows)
                setup.push_back({"Decoded_Doses", FieldType::Memo});
            CreateTable(c, "SETUP", setup, "Session_ID");
            Inserter rows(c, "SETUP", setup);
            std::vector<Variant> first = {Variant(1),
                                          Variant(kUser),
                                          Variant("SCORING"),
                                          Variant(),
                                          Variant(DateTime{2024, 5, 6, 9, 12, 30}),
                                          Variant(DateTime{2024, 5, 6, 12, 40, 5}),
                                          Variant("ST-2024-042"),
                                          Variant(kProtocol),
                                          Variant("Liver"),
                                          Variant(slideNames),
                                          Variant(),
                                          Variant("Objective=20x\r\nExposure=120 ms\r\n")};
            // Covers the ten fields from Session_ID to Slidenames. Samplenames, Settings and the
            // dose list lie outside it and can change without affecting the checksum.
            first.push_back(Variant(Checksum(first, 0, 10)));
            if (decodeRows)
                first.push_back(Variant(doseList));
            rows.Insert(first);
            if (decodeRows) {
                // The decoding session has few details of its own, but it still needs all twelve
                // leading entries so that the checksum and dose list land in their columns.
                std::vector<Variant> second = {Variant(2),
                                               Variant(kUser),
                                               Variant("DECODING"),
                                               Variant(),
                                               Variant(DateTime{2024, 5, 7, 14, 3, 30}),
                                               Variant(),
                                               Variant(),
                                               Variant(),
                                               Variant(),
                                               Variant(),
                                               Variant(),
                                               Variant()};
                second.push_back(Variant(Checksum(second, 0, 10)));
                second.push_back(Variant(doseList));
                rows.Insert(second);
            }

            std::vector<Column> system = {
                {"System_ID", FieldType::Integer},     {"Data_Audit", FieldType::Memo},
                {"Protocol_Audit", FieldType::Memo},   {"QC_Audit", FieldType::Memo},
                {"QC_Audit_Details", FieldType::Memo}, {"CHECKSUM", FieldType::Text, 32}};
            CreateTable(c, "SYSTEM_AUDIT", system, "System_ID");
            Inserter sys(c, "SYSTEM_AUDIT", system);
            std::vector<Variant> s1 = {Variant(1), Variant("Acquisition started\r\n"),
                                       Variant(std::string("Protocol: ") + kProtocol),
                                       Variant("Calibration checked: 0.645 \xC2\xB5m/pixel"),
                                       Variant()};
            // Here the checksum covers every field before it, including the empty ones.
            s1.push_back(Variant(Checksum(s1, 0, 5)));
            sys.Insert(s1);
            if (decodeRows) {
                // The time written in this text is the same as the Date_Time in the first DECODE
                // row, and the decoding session starts three seconds later. Change them together
                // to keep the story consistent.
                std::vector<Variant> s2 = {Variant(2),
                                           Variant(std::string("Decoded by:\t") + kUser +
                                                   "\r\nDate:\t2024-05-07\r\nTime:\t14:03:27\r\n"),
                                           Variant(), Variant(), Variant()};
                s2.push_back(Variant(Checksum(s2, 0, 5)));
                sys.Insert(s2);

                std::vector<Column> decode = {{"Decode_ID", FieldType::Integer},
                                              {"UserName", FieldType::Text, 50},
                                              {"Date_Time", FieldType::DateTime},
                                              {"Slide", FieldType::Text, 64},
                                              {"Decoded_Slide", FieldType::Text, 64}};
                CreateTable(c, "DECODE", decode, "Decode_ID");
                Inserter dec(c, "DECODE", decode);
                // Maps each coded slide name to its dose through doseOf. Only the first row
                // carries the user and the time; the rest leave both empty.
                for (int s = 0; s < slides; ++s)
                    dec.Insert({Variant(s + 1), s == 0 ? Variant(kUser) : Variant(),
                                s == 0 ? Variant(DateTime{2024, 5, 7, 14, 3, 27}) : Variant(),
                                Variant(SlideName(s)),
                                Variant(o.doses[static_cast<std::size_t>(
                                    doseOf[static_cast<std::size_t>(s)])])});
            }

            std::vector<Column> detail = {{"ID", FieldType::Integer},
                                          {"Data", FieldType::Text, 255},
                                          {"Setup", FieldType::Text, 255}};
            CreateTable(c, "DetailList", detail, "ID");
            Inserter(c, "DetailList", detail)
                .Insert({Variant(1), Variant("DATA"), Variant("SETUP")});
        } else {
            std::vector<Column> setup = {{"IDENTIFIER", FieldType::Integer},
                                         {"USERNAME", FieldType::Text, 255},
                                         {"START_DATETIME", FieldType::DateTime},
                                         {"SESSION_ACTION", FieldType::Text, 255},
                                         {"SLIDENAMES", FieldType::Memo},
                                         {"SAMPLENAMES", FieldType::Memo},
                                         {"DOSENAMES", FieldType::Memo},
                                         {"STUDY_ID", FieldType::Text, 255},
                                         {"SETTINGS", FieldType::Memo}};
            CreateTable(c, "SETUP", setup, "IDENTIFIER");
            std::string upperSlides;
            // Rebuilds the slide list with the numeric labels used in this layout's DATA rows,
            // because slideNames holds the "S01" style.
            for (int s = 0; s < slides; ++s) {
                if (s)
                    upperSlides += ';';
                upperSlides += std::to_string(12 + s);
            }
            Inserter(c, "SETUP", setup)
                .Insert({Variant(1), Variant(kUser), Variant(DateTime{2009, 11, 17, 8, 47, 33}),
                         Variant("SCORING"), Variant(upperSlides), Variant("Blood"),
                         o.decoded ? Variant(doseList) : Variant(), Variant("GT-09-114"),
                         Variant()});
        }
        // Commits all tables and rows together, after the last insert and while the connection is
        // still open.
        t.Commit();
    }
    std::error_code ec;
    // The error_code overload keeps a target that does not exist yet from raising an exception.
    // WriteBack then places the finished scratch file at the path.
    std::filesystem::remove(path, ec);
    if (!db::WriteBack(file, path, signer))
        throw std::runtime_error("the sample database could not be signed");
    return summary;
}

} // namespace slidebank::sample
