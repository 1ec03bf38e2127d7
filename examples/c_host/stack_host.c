/* A plain C host of the imaging libraries: a stack of 16-bit planes written
 * to a TIFF file and read back, its sum and its brightest plane along the
 * stack, and the brightest plane mapped for display over its own range and
 * saved as an 8-bit picture.
 *
 *   stack_host <folder>
 *
 * writes into <folder>: stack.tif, sum.raw (the sum image's pixels as the
 * store holds them, after a line "type width height"), brightest.raw
 * (likewise) and display.bmp (the display bitmap as a BMP file). The stack
 * is made from a formula so that a judge can make the same one. */
#include <imagestore/imagestore.h>
#include <imgio/imgio.h>
#include <platform/global_memory.h>
#include <rowbands/worker_threads.h>
#include <screenout/screenout.h>
#include <stackxform/stackxform.h>
#include <tonescale/tonescale.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { kWidth = 64, kHeight = 48, kPlanes = 5 };

static int fail(const char* what) {
    char text[512] = {0};
    FM_GetLastErrorMessage(text, (int32_t)sizeof text - 1);
    fprintf(stderr, "stack_host: %s failed (%s)\n", what, text);
    return 1;
}

static MM_VECTOR vector_of(uint32_t value) {
    MM_VECTOR v;
    MM_InitVector(&v, value);
    return v;
}

/* The pixel at (x, y) of plane p: a ramp that peaks at another place in
 * each plane, so the brightest of each pixel comes from several planes. */
static uint16_t stack_value(uint32_t x, uint32_t y, uint32_t p) {
    const uint32_t centre = 10 + 10 * p;
    const uint32_t dx = x > centre ? x - centre : centre - x;
    return (uint16_t)(200 + 97 * p + (y * 13 + 5 * (64 - dx)) % 3000);
}

/* A new image's leaves are allocated after MM_CreateNDIM returns: a write
 * waits for its leaf for a short while. */
static int write_plane(MM_IMAGE_HANDLE image, uint32_t p, uint16_t* pixels) {
    MM_VECTOR at = vector_of(0);
    at.Position[2] = p;
    for (int attempt = 0; attempt < 2000; ++attempt) {
        if (MM_WriteBufferToLeaf(image, at, pixels, kWidth * kHeight * 2) == 1)
            return 1;
        struct timespec pause = {0, 1000000};
        nanosleep(&pause, NULL);
    }
    return 0;
}

static int save_pixels(const char* folder, const char* name, MM_IMAGE_HANDLE image) {
    char path[1024];
    snprintf(path, sizeof path, "%s/%s", folder, name);
    const uint32_t bytes = MM_GetLeafSize(image);
    void* pixels = malloc(bytes);
    FILE* file = fopen(path, "wb");
    int ok = pixels && file && MM_ReadBufferFromLeaf(image, vector_of(0), pixels, bytes) == 1;
    if (ok) {
        fprintf(file, "%d %u %u\n", (int)MM_GetImageType(image), MM_GetSize(image, 0),
                MM_GetSize(image, 1));
        ok = fwrite(pixels, 1, bytes, file) == bytes;
    }
    if (file)
        ok = fclose(file) == 0 && ok;
    free(pixels);
    return ok;
}

/* The display bitmap is a packed DIB (header, colour table, bottom-up rows
 * padded to four bytes): a BMP file is that block behind a file header. */
static int save_bitmap(const char* folder, HGLOBAL dib) {
    char path[1024];
    snprintf(path, sizeof path, "%s/display.bmp", folder);
    const uint8_t* block = (const uint8_t*)GlobalLock(dib);
    const size_t size = GlobalSize(dib);
    if (!block || size < sizeof(BITMAPINFOHEADER))
        return 0;
    BITMAPINFOHEADER header;
    memcpy(&header, block, sizeof header);
    const uint32_t colours = header.biClrUsed         ? header.biClrUsed
                             : header.biBitCount <= 8 ? 1u << header.biBitCount
                                                      : 0;
    BITMAPFILEHEADER file_header = {0x4D42, (DWORD)(sizeof file_header + size), 0, 0,
                                    (DWORD)(sizeof file_header + header.biSize + 4 * colours)};
    FILE* file = fopen(path, "wb");
    int ok = file && fwrite(&file_header, sizeof file_header, 1, file) == 1 &&
             fwrite(block, 1, size, file) == size;
    if (file)
        ok = fclose(file) == 0 && ok;
    GlobalUnlock(dib);
    return ok;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: stack_host <folder>\n");
        return 2;
    }
    const char* folder = argv[1];

    /* The stack: one 16-bit plane per position along dimension 2. */
    MM_VECTOR sizes = vector_of(1);
    sizes.Position[0] = kWidth;
    sizes.Position[1] = kHeight;
    sizes.Position[2] = kPlanes;
    const MM_IMAGE_HANDLE made = MM_CreateNDIM(sizes, MM_16_BIT_GREY, 256);
    if (!made)
        return fail("MM_CreateNDIM");
    MM_SetDimName(made, 2, "z");
    static uint16_t plane[kWidth * kHeight];
    for (uint32_t p = 0; p < kPlanes; ++p) {
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
                plane[y * kWidth + x] = stack_value(x, y, p);
        if (!write_plane(made, p, plane))
            return fail("MM_WriteBufferToLeaf");
    }

    /* Through a file: a TIFF that this library writes keeps the stack. */
    char path[1024];
    snprintf(path, sizeof path, "%s/stack.tif", folder);
    if (WriteTIF(path, made) != 1)
        return fail("WriteTIF");
    MM_DeleteImage(made);
    const MM_IMAGE_HANDLE stack = ReadTIF(path);
    if (!stack || MM_GetSize(stack, 2) != kPlanes)
        return fail("ReadTIF");

    /* The reductions along the stack take their operation in a writable
     * text (the call cuts it at its first "."). */
    char sum_operation[] = "Sum.Clipped";
    const MM_IMAGE_HANDLE sum = ND_ProcessImage(stack, 2, sum_operation, -1, "Lumped", 0);
    if (!sum)
        return fail("ND_ProcessImage Sum");
    char brightest_operation[] = "Brightest";
    const MM_IMAGE_HANDLE brightest =
        ND_ProcessImage(stack, 2, brightest_operation, -1, "Lumped", 0);
    if (!brightest)
        return fail("ND_ProcessImage Brightest");
    if (!save_pixels(folder, "sum.raw", sum) || !save_pixels(folder, "brightest.raw", brightest))
        return fail("saving the results");

    /* A 16-bit plane shows through its display map: setting the range is
     * not enough, the map is rebuilt from it by the intensity mapping. */
    MM_SetMapType(brightest, MM_MAP_LINEAR);
    MM_SetMapMin(brightest, 1000.0);
    MM_SetMapMax(brightest, 3000.0);
    if (!TONESCALE_InitialiseMap(brightest))
        return fail("TONESCALE_InitialiseMap");
    const HGLOBAL dib = DM_UpdateCurrentDIB(brightest, vector_of(0), 0);
    if (!dib || !save_bitmap(folder, dib))
        return fail("DM_UpdateCurrentDIB");
    GlobalFree(dib);

    printf("worker threads %d\n", (int)TV_GetWorkerThreads());
    MM_DeleteImage(brightest);
    MM_DeleteImage(sum);
    MM_DeleteImage(stack);
    return 0;
}
