/* The element examples of cgmwriter.h, extracted from its doc comments at
 * build time (cmake/header_examples.cmake): each one's calls, and the bytes
 * and clear-text lines its comment shows. */
#ifndef CGMW_HEADER_EXAMPLES_H
#define CGMW_HEADER_EXAMPLES_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    const char *name;             /* the export the example documents */
    int (*call)(int encoding);    /* its calls; 0 when every one succeeded */
    const char *binary;           /* hex bytes on a fresh binary metafile */
    const char *text;             /* the lines on a fresh clear-text one */
} CgmwHeaderExample;

extern const CgmwHeaderExample cgmw_header_examples[];
extern const int cgmw_header_example_count;

#ifdef __cplusplus
}
#endif

#endif
