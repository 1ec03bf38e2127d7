/*
 * Finds and reads a table's images and field values for the gallery. ChooseGalleryFields settles
 * the source and the column names once, and MeasureGalleryImages and ReadGalleryImage both work
 * from that choice, so they look in the same place. Measuring gives each kept record its rowid, by
 * which ReadGalleryImage and ReadGalleryRecord fetch a single row. Names are quoted into the SQL
 * text, while rowids are bound as parameters.
 */
#include "core/gallery/gallery_records.h"

#include "core/db/sql_text.h"
#include "core/tabs/auto_image.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace slidebank {

namespace {

using db::QuoteIdentifier;

// The order of names is the order of preference. The result is the table's own spelling of the
// field, or an empty string when none of them is there.
std::string FirstPresent(const db::FieldDefs& fields, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const int at = db::FindField(fields, name);
        if (at >= 0)
            return fields[static_cast<std::size_t>(at)].name;
    }
    return {};
}

constexpr std::size_t kChunk = 5;

} // namespace

GalleryFields ChooseGalleryFields(const std::string& tableName, const db::FieldDefs& fields) {
    GalleryFields chosen;
    chosen.source = tableName == "DATA" ? ImageSource::Blob : ImageSource::File;
    chosen.image = chosen.source == ImageSource::Blob
                       ? FirstPresent(fields, {"IMAGE", "Image"})
                       : FirstPresent(fields, {"ImageName", "IMAGENAME"});
    chosen.key = FirstPresent(fields, {"ID", "IDENTIFIER"});
    if (chosen.image.empty() || chosen.key.empty())
        throw GalleryError("no images");
    chosen.exclusion = FirstPresent(fields, {"IGNORE_RECORD", "Deleted_Record"});
    return chosen;
}

GalleryImages MeasureGalleryImages(const db::Connection& connection, const std::string& table,
                                   const GalleryFields& fields, const std::string& databaseFolder,
                                   int recordCount, const std::function<void(int, int)>& progress) {
    GalleryImages result;
    // Growing the list record by record would touch fresh memory again at
    // every doubling; the record count bounds it.
    const int total = std::max(0, recordCount);
    // A negative count would become a huge size in this cast, which is why total is held at 0 or
    // above.
    result.records.reserve(static_cast<std::size_t>(total));
    // Without an exclusion field the query selects NULL in its place, so the flag is column 3
    // either way and reads as not excluded.
    const std::string exclusion =
        fields.exclusion.empty() ? std::string("NULL") : QuoteIdentifier(fields.exclusion);
    auto rows =
        connection.Prepare("SELECT rowid, " + QuoteIdentifier(fields.key) + ", " +
                           QuoteIdentifier(fields.image) + ", " + exclusion + " FROM " +
                           QuoteIdentifier(table) + " ORDER BY " + QuoteIdentifier(fields.key));
    int done = 0;
    while (rows.Step()) {
        // Called before the record is counted, so the first one reports 0; records skipped further
        // down still move the progress.
        if (progress)
            progress(done, total);
        ++done;
        std::optional<ImageSize> size;
        if (rows.ColumnIsNull(2))
            continue;
        if (fields.source == ImageSource::Blob) {
            const Variant blob = rows.Column(2, db::FieldType::Blob);
            if (!blob.is<Blob>() || blob.get<Blob>().empty())
                continue;
            const Blob& bytes = blob.get<Blob>();
            size = JpegSize(bytes.data(), bytes.size());
        } else {
            const auto file = autoImagePath(databaseFolder, rows.ColumnText(2));
            // With an error_code, a file that cannot be examined counts as absent instead of
            // throwing and ending the whole pass.
            std::error_code ec;
            if (!file || !std::filesystem::is_regular_file(*file, ec))
                continue;
            size = JpegFileSize(*file);
        }
        // Width and height grow separately: images of 300 x 200 and 100 x 400 give 300 x 400. An
        // image whose header cannot be read leaves the size alone but still gets its record below,
        // so a listed record may hold bytes that are no JPEG.
        if (size) {
            result.largest.width = std::max(result.largest.width, size->width);
            result.largest.height = std::max(result.largest.height, size->height);
        }
        GalleryRecord record;
        record.rowid = rows.ColumnInt(0);
        record.caption = rows.ColumnIsNull(1) ? std::string() : rows.ColumnText(1);
        // Only the exact text "X" sets the flag; NULL, a lower-case "x" or other text leaves the
        // record unmarked.
        record.excluded = !rows.ColumnIsNull(3) && rows.ColumnText(3) == "X";
        result.records.push_back(std::move(record));
    }
    return result;
}

std::optional<Blob> ReadGalleryImage(const db::Connection& connection, const std::string& table,
                                     const GalleryFields& fields, std::int64_t rowid,
                                     const std::string& databaseFolder) {
    auto row = connection.Prepare("SELECT " + QuoteIdentifier(fields.image) + " FROM " +
                                  QuoteIdentifier(table) + " WHERE rowid = ?1");
    row.Bind(1, Variant(rowid));
    // A row that is gone, or whose image is NULL by now, gives nothing rather than an error, as
    // does a missing file below.
    if (!row.Step() || row.ColumnIsNull(0))
        return std::nullopt;
    if (fields.source == ImageSource::Blob) {
        Variant blob = row.Column(0, db::FieldType::Blob);
        if (!blob.is<Blob>() || blob.get<Blob>().empty())
            return std::nullopt;
        return blob.get<Blob>();
    }
    const auto file = autoImagePath(databaseFolder, row.ColumnText(0));
    std::error_code ec;
    if (!file || !std::filesystem::is_regular_file(*file, ec))
        return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    if (!in)
        return std::nullopt;
    return Blob(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<Variant> ReadGalleryRecord(const db::Connection& connection, const std::string& table,
                                       const db::FieldDefs& fields, std::int64_t rowid) {
    std::string columns;
    // Columns are selected in the order of the definitions, so values[i] belongs to fields[i];
    // RecordMemoLines pairs the two by index.
    for (const auto& field : fields)
        columns += (columns.empty() ? "" : ", ") + QuoteIdentifier(field.name);
    std::vector<Variant> values;
    if (columns.empty())
        return values;
    auto row = connection.Prepare("SELECT " + columns + " FROM " + QuoteIdentifier(table) +
                                  " WHERE rowid = ?1");
    row.Bind(1, Variant(rowid));
    // The result is empty when the row does not exist, so callers must not index it by field
    // without checking.
    if (!row.Step())
        return values;
    for (std::size_t i = 0; i < fields.size(); ++i)
        values.push_back(row.Column(static_cast<int>(i), fields[i].type));
    return values;
}

std::vector<std::vector<std::string>> FilterChunks(const std::vector<std::string>& values) {
    std::vector<std::vector<std::string>> chunks;
    // 12 values give chunks of 5, 5 and 2, and an empty list gives no chunk. The min keeps the
    // last chunk's end inside the list.
    for (std::size_t at = 0; at < values.size(); at += kChunk)
        chunks.emplace_back(values.begin() + static_cast<std::ptrdiff_t>(at),
                            values.begin() +
                                static_cast<std::ptrdiff_t>(std::min(values.size(), at + kChunk)));
    return chunks;
}

} // namespace slidebank
