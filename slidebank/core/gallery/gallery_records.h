// The gallery's record model: which records of the temporary copy have a
// cell image, in key order, with their captions and exclusion flags. Grid
// cell i, its caption, its memo and its mark all come from record i of this
// one list, so every image appears once and in its place.
#pragma once

#include "core/db/connection.h"
#include "core/db/field_def.h"
#include "core/gallery/jpeg_size.h"
#include "core/value/variant.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace slidebank {

class GalleryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the images are: JPEG blobs of a table named exactly "DATA", or JPEG
// files in the folder AutoImages beside the database, named by a field.
enum class ImageSource { Blob, File };

struct GalleryFields {
    ImageSource source = ImageSource::Blob;
    std::string image;     // "IMAGE"/"Image" or "ImageName"/"IMAGENAME"
    std::string key;       // "ID", else "IDENTIFIER"
    std::string exclusion; // "IGNORE_RECORD", else "Deleted_Record"; may be empty
};

// Throws GalleryError("no images") when the table has no image field of its
// kind, or neither key field.
GalleryFields ChooseGalleryFields(const std::string& tableName, const db::FieldDefs& fields);

struct GalleryRecord {
    std::int64_t rowid = 0;
    std::string caption; // the key value as text
    bool excluded = false;
};

struct GalleryImages {
    std::vector<GalleryRecord> records;
    ImageSize largest; // the widest and the highest image (separately)
};

// One pass over the table in key order, reading only each image's header.
// A record counts when its blob is not empty or its file name is a plain
// name of an existing file in AutoImages (databaseFolder ends with "/").
// recordCount is the table's record count as the caller knows it (0 when
// unknown); progress(done, recordCount) follows the records read.
GalleryImages MeasureGalleryImages(const db::Connection& connection, const std::string& table,
                                   const GalleryFields& fields, const std::string& databaseFolder,
                                   int recordCount = 0,
                                   const std::function<void(int, int)>& progress = {});

// The JPEG bytes of a record's image, nothing when it has none or its file
// cannot be read.
std::optional<Blob> ReadGalleryImage(const db::Connection& connection, const std::string& table,
                                     const GalleryFields& fields, std::int64_t rowid,
                                     const std::string& databaseFolder);

// Every field value of one record, typed by the field definitions.
std::vector<Variant> ReadGalleryRecord(const db::Connection& connection, const std::string& table,
                                       const db::FieldDefs& fields, std::int64_t rowid);

// The filter values taken five at a time, the last chunk holding the rest.
std::vector<std::vector<std::string>> FilterChunks(const std::vector<std::string>& values);

} // namespace slidebank
