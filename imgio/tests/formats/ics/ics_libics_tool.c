/* A test-only program on libics, the reference ICS library: it reads a
 * pair and reports what libics sees, or writes a pair of given samples.
 *
 *   ics_libics_tool read HEADER RAW_OUT
 *     prints "type ndims size0 .. | origin scale units" per dimension on
 *     one line each and writes the samples (native order) to RAW_OUT
 *   ics_libics_tool write HEADER plain|gzip|big u8|u16|f32 RAW_IN SIZE..
 *     writes a version 1.0 pair of the samples in RAW_IN (native order);
 *     "big" writes the samples big-endian with a header that says so. */
#include <libics.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int fail(const char* what, Ics_Error e) {
    fprintf(stderr, "%s: %s\n", what, IcsGetErrorText(e));
    return 1;
}

static void* readAll(const char* path, size_t* size) {
    FILE* f = fopen(path, "rb");
    if (!f)
        return NULL;
    fseek(f, 0, SEEK_END);
    *size = (size_t)ftell(f);
    fseek(f, 0, SEEK_SET);
    void* data = malloc(*size ? *size : 1);
    if (data && fread(data, 1, *size, f) != *size) {
        free(data);
        data = NULL;
    }
    fclose(f);
    return data;
}

static int readPair(const char* header, const char* rawOut) {
    ICS* ics = NULL;
    Ics_Error e = IcsOpen(&ics, header, "rf");
    if (e != IcsErr_Ok)
        return fail("open", e);
    Ics_DataType type;
    int ndims = 0;
    size_t dims[ICS_MAXDIM];
    e = IcsGetLayout(ics, &type, &ndims, dims);
    if (e != IcsErr_Ok)
        return fail("layout", e);
    printf("%d %d\n", (int)type, ndims);
    for (int d = 0; d < ndims; ++d) {
        double origin = 0, scale = 0;
        char units[ICS_STRLEN_TOKEN] = "";
        IcsGetPosition(ics, d, &origin, &scale, units);
        printf("%zu %.6f %.6f %s\n", dims[d], origin, scale, units);
    }
    const size_t bytes = IcsGetDataSize(ics);
    void* data = malloc(bytes ? bytes : 1);
    e = IcsGetData(ics, data, bytes);
    if (e != IcsErr_Ok)
        return fail("data", e);
    FILE* out = fopen(rawOut, "wb");
    if (!out || fwrite(data, 1, bytes, out) != bytes || fclose(out) != 0)
        return fail("raw out", IcsErr_FWriteIds);
    free(data);
    IcsClose(ics);
    return 0;
}

static int writePair(char** argv, int argc) {
    const char* header = argv[2];
    const char* mode = argv[3];
    const char* typeName = argv[4];
    Ics_DataType type = strcmp(typeName, "u8") == 0    ? Ics_uint8
                        : strcmp(typeName, "u16") == 0 ? Ics_uint16
                                                       : Ics_real32;
    const size_t imel = type == Ics_uint8 ? 1 : type == Ics_uint16 ? 2 : 4;
    size_t bytes = 0;
    unsigned char* data = readAll(argv[5], &bytes);
    if (!data)
        return fail("raw in", IcsErr_FOpenIds);
    int ndims = argc - 6;
    size_t dims[ICS_MAXDIM];
    for (int d = 0; d < ndims; ++d)
        dims[d] = (size_t)strtoul(argv[6 + d], NULL, 10);
    ICS* ics = NULL;
    Ics_Error e = IcsOpen(&ics, header, "w1");
    if (e != IcsErr_Ok)
        return fail("open", e);
    e = IcsSetLayout(ics, type, ndims, dims);
    if (e != IcsErr_Ok)
        return fail("layout", e);
    for (int d = 0; d < ndims; ++d)
        IcsSetPosition(ics, d, 0.5 * d, 0.25 * (d + 1), "micrometers");
    if (strcmp(mode, "big") == 0) {
        for (size_t i = 0; i + imel <= bytes; i += imel)
            for (size_t k = 0; k < imel / 2; ++k) {
                unsigned char t = data[i + k];
                data[i + k] = data[i + imel - 1 - k];
                data[i + imel - 1 - k] = t;
            }
        for (size_t k = 0; k < imel; ++k)
            ics->byteOrder[k] = (int)(imel - k);
    }
    e = IcsSetData(ics, data, bytes);
    if (e != IcsErr_Ok)
        return fail("data", e);
    e = IcsSetCompression(ics, strcmp(mode, "gzip") == 0 ? IcsCompr_gzip : IcsCompr_uncompressed,
                          6);
    if (e != IcsErr_Ok)
        return fail("compression", e);
    e = IcsClose(ics);
    free(data);
    return e == IcsErr_Ok ? 0 : fail("close", e);
}

int main(int argc, char** argv) {
    if (argc == 4 && strcmp(argv[1], "read") == 0)
        return readPair(argv[2], argv[3]);
    if (argc >= 8 && strcmp(argv[1], "write") == 0)
        return writePair(argv, argc);
    fprintf(stderr, "usage: see the comment at the top of ics_libics_tool.c\n");
    return 2;
}
