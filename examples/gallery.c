/* The gallery: writes every picture in both encodings into one folder and
 * prints a table of the files (file, encoding, bytes, elements, what it
 * shows). A hello.cgm already in the folder (from the hello program) is
 * listed too.
 *
 * Usage: cgm_gallery [folder]   (default: the current folder) */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "gallery.h"

/* The name becomes part of two file names, one per encoding. The draw function writes to the
   active metafile and returns 0 or an error code. */
typedef struct Picture {
    const char *name;
    int (*draw)(void);
    const char *shows;
} Picture;

/* main() takes its loop bounds from this array, so a new row is enough to add a picture. A name
   may have at most 49 characters: main() builds "<name>-cleartext.cgm" in a buffer of 64 bytes. */
static const Picture kPictures[] = {
    {"line-chart", draw_line_chart, "axes, ticks, labels, 3 styled series, markers, filled area, legend"},
    {"drawing", draw_drawing, "rectangles, circles, arcs, ellipses, polygon set with a hole, hatches"},
    {"heat-map", draw_heat_map, "indexed cell array, its colour table, a labelled colour bar"},
    {"real-vdc", draw_real_vdc, "real VDCs in IEEE double precision: curves in a -8..8 x -4.5..4.5 extent"},
    {"hotspot", draw_hotspot, "application structures (hotspots with attributes), message, defaults replacement"}};

/* Reads a whole file; returns its size, or -1. */
static long read_file(const char *path, unsigned char **bytes) {
    FILE *f = fopen(path, "rb");
    long size;
    *bytes = NULL;
    if (!f) return -1;
    fseek(f, 0, SEEK_END);
    size = ftell(f);
    fseek(f, 0, SEEK_SET);
    *bytes = (unsigned char *)malloc(size > 0 ? (size_t)size : 1);
    /* An empty file still gets a buffer of one byte, so a null pointer here means that the
       allocation failed. After a short read the result is -1, but the buffer remains the caller's
       to free. */
    if (!*bytes || fread(*bytes, 1, (size_t)size, f) != (size_t)size) size = -1;
    fclose(f);
    return size;
}

/* Elements of a binary metafile: one per command header, partitions that
 * continue an element not counted again. */
static long count_binary(const unsigned char *b, long size) {
    long at = 0, count = 0;
    int continued = 0;
    /* A last element whose length runs past the end of the data is still counted; the loop then
       stops without reading beyond the buffer. */
    while (at + 2 <= size) {
        unsigned header = (unsigned)(b[at] << 8 | b[at + 1]);
        long length = header & 31;
        at += 2;
        if (!continued) ++count;
        continued = 0;
        /* The low five bits of a header hold lengths up to 30. The value 31 says that the length
           is in the next word, so 40 bytes of parameters need this form. */
        if (length == 31) {
            if (at + 2 > size) break;
            length = (b[at] << 8 | b[at + 1]) & 0x7FFF;
            continued = (b[at] & 0x80) != 0;
            at += 2;
        }
        /* Parameters are padded to an even number of bytes: a length of 5 moves on by 6. */
        at += length + (length & 1);
    }
    return count;
}

/* Elements of a clear-text metafile: terminators outside strings. */
static long count_cleartext(const unsigned char *b, long size) {
    long i, count = 0;
    /* Holds the delimiter that opened the string, or 0 outside one, so an apostrophe within double
       quotes does not end the string. The text "a;b"; counts as one terminator. */
    int quote = 0;
    for (i = 0; i < size; ++i) {
        if (quote) {
            if (b[i] == quote) quote = 0; /* a doubled delimiter reopens at once */
        } else if (b[i] == '\'' || b[i] == '"') {
            quote = b[i];
        } else if (b[i] == ';') {
            ++count;
        }
    }
    return count;
}

/* A file that cannot be read gets no row and no error, which is how a folder without hello.cgm is
   handled. */
static void list_file(const char *dir, const char *file, int encoding, const char *shows) {
    char path[4096];
    unsigned char *bytes;
    long size;
    sprintf(path, "%s/%s", dir, file);
    size = read_file(path, &bytes);
    if (size >= 0)
        printf("%-24s %-10s %8ld %8ld  %s\n", file, encoding == MFW_ENCODING_BINARY ? "binary" : "clear text",
               size, encoding == MFW_ENCODING_BINARY ? count_binary(bytes, size) : count_cleartext(bytes, size),
               shows);
    free(bytes);
}

int gallery_encoding = MFW_ENCODING_BINARY;

/* Returns 0 or 1, not the error code, so that main() can combine the results. The encoding is
   stored before the drawing starts because the picture functions read it. */
static int write_picture(const char *path, int encoding, const Picture *picture) {
    int h = MFW_CreateCgmFile(path, encoding), code;
    gallery_encoding = encoding;
    if (h < 0) {
        fprintf(stderr, "cannot create %s: error %d\n", path, MFW_GetLastError());
        return 1;
    }
    /* The drawing calls take no handle and write to the active metafile, so the handle must be
       made active first. */
    code = MFW_SetActiveHandle(h) == 0 ? picture->draw() : MFW_GetLastError();
    /* The file is closed even when drawing failed. An error from closing is kept only if there was
       none before, so the message shows the first one. */
    if (MFW_CloseCgmFile(h) != 0 && code == 0) code = MFW_GetLastError();
    if (code != 0) fprintf(stderr, "cannot write %s: error %d\n", path, code);
    return code != 0;
}

int main(int argc, char **argv) {
    const char *dir = argc > 1 ? argv[1] : ".";
    char path[4096], file[64];
    size_t i;
    int e, failed = 0;
    static const int kEncodings[2] = {MFW_ENCODING_BINARY, MFW_ENCODING_CLEARTEXT};
    static const char *const kSuffix[2] = {"binary", "cleartext"};

    if (strlen(dir) > sizeof path - 80) {
        fprintf(stderr, "folder name too long\n");
        return 2;
    }
    MFW_Initialize(NULL, NULL);
    for (i = 0; i < sizeof kPictures / sizeof kPictures[0]; ++i)
        for (e = 0; e < 2; ++e) {
            sprintf(path, "%s/%s-%s.cgm", dir, kPictures[i].name, kSuffix[e]);
            failed |= write_picture(path, kEncodings[e], &kPictures[i]);
        }
    MFW_Terminate();
    if (failed) return 1;

    printf("%-24s %-10s %8s %8s  %s\n", "file", "encoding", "bytes", "elements", "what it shows");
    list_file(dir, "hello.cgm", MFW_ENCODING_BINARY, "hello.c: one line of text");
    for (i = 0; i < sizeof kPictures / sizeof kPictures[0]; ++i)
        for (e = 0; e < 2; ++e) {
            sprintf(file, "%s-%s.cgm", kPictures[i].name, kSuffix[e]);
            list_file(dir, file, kEncodings[e], kPictures[i].shows);
        }
    /* Written before by pump.cpp, when the folder has them. */
    list_file(dir, "pump-webcgm.cgm", MFW_ENCODING_BINARY,
              "pump.cpp: exploded pump, 24 WebCGM 2.1 hotspots on 2 layers; .xcf, .json, .cgz beside");
    list_file(dir, "pump-s1000d.cgm", MFW_ENCODING_BINARY, "pump.cpp: the same under S1000D (the ICN as its name)");
    return 0;
}
