// The gallery's record model on a copy table made here: key order, gaps in
// the IDs, images on scattered records, exclusion flags, file names that
// try to leave the image folder, the memo lines and the filter chunks.
#include "core/gallery/gallery_records.h"
#include "core/gallery/record_memo.h"

#include "assay_sample.h"

#include <gtest/gtest.h>
#include <testsupport/testsupport.h>

using namespace slidebank;

namespace gallery_records_test {

Blob Jpeg(int width, int height) {
    const auto bytes = sample::CometJpeg(width, height, 20.0, 7);
    return Blob(bytes.begin(), bytes.end());
}

// Five records, three of them with an image, in a database file made anew for each test. The
// connection is declared after the folder and so is closed before the folder is removed.
class GalleryRecordsTest : public testing::Test {
protected:
    void SetUp() override {
        connection =
            std::make_unique<db::Connection>(dir / "copy.db", db::Connection::Mode::Create);
        connection->Exec("CREATE TABLE \"DATA\" (\"ID\" INTEGER PRIMARY KEY, \"Name\" TEXT(32), "
                         "\"Tail_DNA\" DOUBLE, \"IMAGE\" BLOB, \"IGNORE_RECORD\" TEXT(1), "
                         "\"Settings\" LONGTEXT)");
        // Inserted out of key order; IDs with gaps; images on some records.
        Insert(40, "Cell Forty", Jpeg(30, 20), "X");
        Insert(3, "cell three", Jpeg(50, 10), "");
        Insert(17, "no image", Blob{}, "X");
        Insert(8, "Cell Eight", Jpeg(12, 44), "");
        Insert(25, "null image", std::nullopt, "");
    }

    // A missing image is stored as NULL and an empty blob as a value of length zero; both must
    // count as no image. The third field is half the ID, so record 40 holds 20.
    void Insert(int id, const std::string& name, std::optional<Blob> image,
                const std::string& ignore) {
        auto insert = connection->Prepare("INSERT INTO \"DATA\" VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        insert.Bind(1, Variant(id));
        insert.Bind(2, Variant(name));
        insert.Bind(3, Variant(id * 0.5));
        insert.Bind(4, image ? Variant(*image) : Variant());
        insert.Bind(5, Variant(ignore));
        insert.Bind(6, Variant(std::string("secret settings")));
        insert.Execute();
    }

    testsupport::TempDir dir;
    std::unique_ptr<db::Connection> connection;
};

TEST_F(GalleryRecordsTest, ImagesInKeyOrderWithCaptionsAndMarks) {
    const auto fields = ChooseGalleryFields("DATA", connection->Fields("DATA"));
    EXPECT_EQ(fields.source, ImageSource::Blob);
    EXPECT_EQ(fields.key, "ID");
    EXPECT_EQ(fields.exclusion, "IGNORE_RECORD");
    int calls = 0;
    // The 5 is the total handed on to the progress callback. The callback runs once per record,
    // with or without an image, and gets the number already done: 0, 1, 2, 3, 4.
    const GalleryImages images = MeasureGalleryImages(
        *connection, "DATA", fields, (dir.path() / "").string(), 5, [&](int done, int total) {
            EXPECT_EQ(done, calls);
            EXPECT_EQ(total, 5);
            ++calls;
        });
    EXPECT_EQ(calls, 5);
    ASSERT_EQ(images.records.size(), 3u);
    EXPECT_EQ(images.records[0].caption, "3");
    EXPECT_EQ(images.records[1].caption, "8");
    EXPECT_EQ(images.records[2].caption, "40");
    EXPECT_FALSE(images.records[0].excluded);
    EXPECT_FALSE(images.records[1].excluded);
    EXPECT_TRUE(images.records[2].excluded);
    // Width and height are the largest of each taken apart: 50 comes from record 3 (50 by 10) and
    // 44 from record 8 (12 by 44), so no single image has this size.
    EXPECT_EQ(images.largest.width, 50);
    EXPECT_EQ(images.largest.height, 44);

    // Record 1 in the list is ID 8, whose image is 12 wide. The images lie in the table here, so
    // the folder can stay empty.
    const auto bytes = ReadGalleryImage(*connection, "DATA", fields, images.records[1].rowid, "");
    ASSERT_TRUE(bytes.has_value());
    const auto size = JpegSize(bytes->data(), bytes->size());
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, 12);
}

TEST_F(GalleryRecordsTest, MemoListsTheClickedRecordLowerCased) {
    const auto defs = connection->Fields("DATA");
    const auto fields = ChooseGalleryFields("DATA", defs);
    const auto images = MeasureGalleryImages(*connection, "DATA", fields, "");
    const auto values = ReadGalleryRecord(*connection, "DATA", defs, images.records[2].rowid);
    // One unit per character: the widest listed name is "IGNORE_RECORD" (13).
    const auto lines = RecordMemoLines(
        defs, values, [](const std::string& s) { return static_cast<int>(s.size()); });
    // Names are filled with dots up to 18 units, the 13 of the widest name and five more, so "id"
    // gets 16 dots. The IMAGE and Settings fields are left out.
    const std::vector<std::string> expected = {
        "id................40",
        "name..............cell forty",
        "tail_dna..........20",
        "ignore_record.....x",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(GalleryRecordsTest, FileImagesStayInsideTheImageFolder) {
    // The engine's names ignore case: the measurement table of the older
    // layout takes the place of DATA.
    connection->Exec("DROP TABLE \"DATA\"");
    // IDENTIFIER is a plain column here and not the primary key, so the rowid follows the order of
    // insertion and differs from the ID.
    connection->Exec("CREATE TABLE \"Data\" (\"IDENTIFIER\" INTEGER, \"ImageName\" TEXT(64), "
                     "\"Deleted_Record\" TEXT(1))");
    const auto folder = dir / "db";
    std::filesystem::create_directories(folder / "AutoImages");
    const auto jpeg = Jpeg(16, 16);
    const std::string bytes(jpeg.begin(), jpeg.end());
    testsupport::writeFile(folder / "AutoImages" / "a.jpg", bytes);
    // A file the name below points at, outside AutoImages: never read.
    testsupport::writeFile(dir / "x.jpg", bytes);
    // Only ID 2 has a file to show. ID 1 climbs two folders from AutoImages to the x.jpg written
    // above, which exists, so its absence from the result is due to the path and not to a missing
    // file. ID 3 has no name and ID 4 names a file that is not there.
    connection->Exec("INSERT INTO \"Data\" VALUES (2, 'a.jpg', 'X'), (1, '../../x.jpg', ''), "
                     "(3, NULL, ''), (4, 'missing.jpg', '')");
    const auto fields = ChooseGalleryFields("Data", connection->Fields("Data"));
    EXPECT_EQ(fields.source, ImageSource::File);
    EXPECT_EQ(fields.key, "IDENTIFIER");
    // Joining an empty name leaves a separator at the end of the folder.
    const std::string base = (folder / "").string();
    const auto images = MeasureGalleryImages(*connection, "Data", fields, base);
    ASSERT_EQ(images.records.size(), 1u);
    EXPECT_EQ(images.records[0].caption, "2");
    // In this layout the X in Deleted_Record is what marks a record as excluded.
    EXPECT_TRUE(images.records[0].excluded);
    // Measuring dropped this record, so its rowid has to be looked up to try the read itself,
    // which must refuse the path too.
    auto escaping = connection->Prepare("SELECT rowid FROM \"Data\" WHERE \"IDENTIFIER\" = 1");
    ASSERT_TRUE(escaping.Step());
    EXPECT_FALSE(ReadGalleryImage(*connection, "Data", fields, escaping.ColumnInt(0), base));
}

TEST(GalleryFields, NoImageFieldMeansNoImages) {
    // The same fields serve both calls; only the table name differs. It decides whether an image
    // blob or a file name is wanted, and "DATA" and "Data" are told apart by case.
    db::FieldDefs defs = {{"ID", db::FieldType::Integer}, {"ImageName", db::FieldType::Text, 64}};
    EXPECT_THROW(ChooseGalleryFields("DATA", defs), GalleryError); // blob mode wants IMAGE
    EXPECT_NO_THROW(ChooseGalleryFields("Data", defs));
}

TEST(GalleryFilter, ValuesInChunksOfFive) {
    // Returns the sizes of the chunks for n values, which shows where the list is split. No values
    // give no chunk at all rather than an empty one, and 11 values give 5, 5 and 1.
    auto sizes = [](int n) {
        std::vector<std::string> values;
        for (int i = 0; i < n; ++i)
            values.push_back(std::to_string(i));
        std::vector<std::size_t> out;
        for (const auto& chunk : FilterChunks(values))
            out.push_back(chunk.size());
        return out;
    };
    EXPECT_EQ(sizes(0), std::vector<std::size_t>{});
    EXPECT_EQ(sizes(5), std::vector<std::size_t>{5});
    EXPECT_EQ(sizes(6), (std::vector<std::size_t>{5, 1}));
    EXPECT_EQ(sizes(11), (std::vector<std::size_t>{5, 5, 1}));
}

} // namespace gallery_records_test
