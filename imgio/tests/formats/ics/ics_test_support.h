// Shared pieces of the ICS tests: a store fixture with helpers to write
// handmade pairs and to read planes back.
#pragma once

#include "last_error.h"

#include "imgio/imgio.h"

#include "testsupport/disk_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace icstest {

// Gives the ICS tests a store with a folder, and helpers that go both ways: one puts a handmade
// header and data file into that folder, the others pull planes, comments or plain vectors out as
// strings that can be compared. The last error is cleared before each test, so a code seen in a
// test comes from that test. Whole images are read plane by plane, and that order is what data
// files are compared with.
class IcsTest : public testsupport::DiskStoreTest {
protected:
    void SetUp() override {
        DiskStoreTest::SetUp();
        imgio::resetLastError();
    }

    // A header of the given lines (the separator line first) and its data.
    std::string writePair(const std::string& name, const std::vector<std::string>& lines,
                          const std::string& data) {
        std::string text = "\t\n";
        for (const auto& l : lines)
            text += l + "\n";
        const std::string header = (dir_ / (name + ".ics")).string();
        testsupport::writeFile(header, text);
        testsupport::writeFile(dir_ / (name + ".ids"), data);
        return header;
    }

    // A failed read is reported but does not end the test, so the caller still gets a string of
    // full plane size.
    static std::string planeBytes(MM_IMAGE_HANDLE image, uint32_t z, uint32_t c = 0) {
        MM_VECTOR at{};
        at.Position[2] = z;
        at.Position[3] = c;
        std::string bytes(MM_GetLeafSize(image), '\0');
        EXPECT_EQ(MM_ReadBufferFromLeaf(image, at, bytes.data(), uint32_t(bytes.size())), 1);
        return bytes;
    }

    // Channel is the outer loop and z the inner one. A dimension of size 0 counts as 1, so a flat
    // image still yields its single plane.
    static std::string allPlanes(MM_IMAGE_HANDLE image) {
        std::string out;
        for (uint32_t c = 0; c < std::max(1u, MM_GetSize(image, 3)); ++c)
            for (uint32_t z = 0; z < std::max(1u, MM_GetSize(image, 2)); ++z)
                out += planeBytes(image, z, c);
        return out;
    }

    static std::string comment(MM_IMAGE_HANDLE image) {
        // The extra zero byte leaves room for a terminator, since the return value stops at the
        // first zero.
        std::vector<char> text(MM_GetCommentSize(image) + 1, '\0');
        MM_ReadCommentExt(image, text.data(), uint32_t(text.size()));
        return text.data();
    }

    template <class T> static std::string bytesOf(const std::vector<T>& v) {
        return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T));
    }
};

} // namespace icstest
