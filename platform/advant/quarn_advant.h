/* The interface between Quarn and an Advant picture converter plug-in.
 *
 * A converter is a shared library. It exports two C functions:
 *
 *   uint32_t quarn_advant_abi(void);
 *       returns QUARN_ADVANT_ABI_VERSION as it was when the plug-in was
 *       built; a plug-in of another version is refused.
 *
 *   int convert(QuarnAdvantContext* context, const char* picture,
 *               intptr_t value, intptr_t value2,
 *               void (*print)(const char* text));
 *       converts one picture file into the drawing of `context`; `value` and
 *       `value2` are handed through from the command unchanged; `print`
 *       writes a text to the console. Returns 0 when the picture was
 *       converted, anything else when it failed.
 *
 * The context carries the calls a converter builds a drawing with. Entity
 * and record numbers and layouts are those of the drawing database (record
 * bodies little-endian at fixed offsets). All calls return non-zero on
 * success (an entity number for new_entity), 0 on failure.
 */
#ifndef QUARN_ADVANT_H
#define QUARN_ADVANT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QUARN_ADVANT_ABI_VERSION 1u

typedef struct QuarnAdvantContext QuarnAdvantContext;

struct QuarnAdvantContext {
    uint32_t abi;  /* QUARN_ADVANT_ABI_VERSION of the program */
    uint32_t size; /* sizeof(QuarnAdvantContext) of the program */
    void* drawing; /* the program's own; the plug-in passes it back only */
    /* A new entity of `type` on layer 0-255, viewport 0-31, depth -128-127. */
    int (*new_entity)(void* drawing, int type, int layer, int viewport, int depth);
    /* Appends a record of `length` bytes to entity e. */
    int (*add_record)(void* drawing, int e, int type, int sub, int length, const void* data);
    /* Gives entity e a text attribute `name` = `value` (a flag when null). */
    int (*add_attribute)(void* drawing, int e, const char* name, const char* value);
    /* Links `child` under `parent` with the link kind. */
    int (*connect)(void* drawing, int parent, int child, int kind);
    /* Builds e's display from its records; call after its last record. */
    int (*regenerate)(void* drawing, int e);
};

typedef uint32_t (*QuarnAdvantAbi)(void);
typedef int (*QuarnAdvantConvert)(QuarnAdvantContext* context, const char* picture, intptr_t value, intptr_t value2,
                                  void (*print)(const char* text));

#ifdef __cplusplus
}
#endif

#endif
