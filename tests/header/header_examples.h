/* The examples of cgmwriter.h, extracted from its doc comments at build
 * time (cmake/header_examples.cmake): each element example's calls and the
 * bytes and clear-text lines its comment shows; each lifecycle example's
 * calls and the results their comments give. */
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

/* One call of a lifecycle example (no bytes shown): the steps of one
 * example share its `example` number and run in order on a fresh library. */
typedef struct {
    int example;
    const char *call;
    int (*run)(void);
    int checked;  /* the comment gives the result, and the code when not 0 */
    int result;
    int code;
} CgmwLifecycleStep;

extern const CgmwLifecycleStep cgmw_lifecycle_steps[];
extern const int cgmw_lifecycle_step_count;

#ifdef __cplusplus
}
#endif

#endif
