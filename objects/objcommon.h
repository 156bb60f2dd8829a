// Pieces the commands of this folder share: the first option of a value list,
// one-entity picks, name checks against the record fields, and the walk over
// the drawing entity's Drawing parameters records.
#pragma once

#include <cstddef>
#include <cstring>
#include <strings.h>
#include <vector>

#include "cmdproc/runner.h"
#include "cmdkit/cmdkit.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumsys/lumsys.h"

namespace objects {

// The option number of the first value node, 0 for an empty list.
inline int first_option(const ValueNode* values) { return values ? values->option_id : 0; }

// Result of a one-entity pick.
enum class Pick { picked, empty, aborted };

// identify_entities(kActiveViewport, 1, flags, prompt): the picked entity in *entity.
Pick pick_one_entity(int flags, int prompt, int* entity);

// name_fits (a name against its field, said when too long) is cmdkit's.
using ::name_fits;

// Copies a name into a zeroed field of `field` bytes (the caller checked it
// with name_fits).
inline void copy_name(char* out, size_t field, const char* name) {
    std::memset(out, 0, field);
    std::strncpy(out, name, field - 1);
}

// The index (from 1) of the first Drawing parameters record of sub id `sub`
// on the drawing entity whose leading name field of `field` bytes equals
// `name` (without case when `nocase`), character by character (a name in
// Latin-1 of an older drawing is the one typed in UTF-8), filling *out; 0
// when none does.
// Records too short for T are passed over.
template <class T>
int find_named_param(int sub, const char* name, bool nocase, T* out) {
    if (!cmd::ctx() || !name) return 0;
    for (int n = 1;; ++n) {
        int length = 0;
        const unsigned char* data = dbGetSrecData(cmd::ctx(), kDrawingEntity, RecordType::DRAWING_PARAMETERS, sub, n,
                                                  &length);
        if (!data) return 0;
        T rec;
        if (!recordRead(data, static_cast<size_t>(length < 0 ? 0 : length), &rec)) continue;
        rec.name[sizeof rec.name - 1] = 0;
        if (gfxTextSame(rec.name, name, nocase)) {
            if (out) *out = rec;
            return n;
        }
    }
}

// Overwrites the n-th Drawing parameters record of sub id `sub` with `rec`;
// the old record is stacked for undo first, so that Undo puts it back and
// nothing else of the drawing entity.
template <class T>
void write_param(int sub, int n, const T& rec) {
    int length = 0;
    unsigned char* data = dbGetSrecData(cmd::ctx(), kDrawingEntity, RecordType::DRAWING_PARAMETERS, sub, n, &length);
    if (!data || length < static_cast<int>(sizeof rec)) return;
    dbStackUndoRecord(cmd::ctx(), kDrawingEntity, RecordType::DRAWING_PARAMETERS, sub, n);
    recordWrite(rec, data);
}

template <class T>
int add_param(int sub, const T& rec) {
    return dbAddSrec(cmd::ctx(), kDrawingEntity, RecordType::DRAWING_PARAMETERS, sub, static_cast<int>(sizeof rec),
                     &rec);
}

}  // namespace objects
