// The point-marker bitmaps of an overlay view: monochrome masks loaded from
// bitmap files (white pixels transparent), drawn centred on a point in a
// colour and scaled by powers of two; a point without a marker gets a
// cross.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/dib.h"

#ifndef PLOTPANE_EXPORT
#define PLOTPANE_EXPORT
#endif

struct PLOTPANE_EXPORT PointBit {
    PointBit();
    ~PointBit();
    PointBit(const PointBit&) = delete;
    PointBit& operator=(const PointBit&) = delete;
    // The mask: 1 (white) leaves the image as it is, 0 takes the colour.
    HBITMAP Mask = 0;
    int Width = 0;
    int Height = 0;
    std::string Name;
};

class PLOTPANE_EXPORT PointLibrary {
public:
    PointLibrary();
    ~PointLibrary();
    PointLibrary(const PointLibrary&) = delete;
    PointLibrary& operator=(const PointLibrary&) = delete;

    int Resize(int count);
    int Clear();
    // The new entry's index, or -1; an entry whose file could not be read
    // stays, named and without bitmap.
    int Load(const char* path);
    int Draw(HDC dc, int index, COLORREF colour, int x, int y, int zoom);
    int GetCount() const;
    const char* GetName(int index) const;

private:
    struct Drawn;
    std::vector<PointBit*> Entries;
    // The last marker drawn, ready in its size and colour.
    std::unique_ptr<Drawn> Last;
};
