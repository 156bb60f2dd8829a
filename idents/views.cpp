// View identification: viewports chosen by pick or by number.
#include <cmath>
#include <cstdio>

#include "cmdproc/console.h"
#include "cmdproc/input.h"
#include "idents/idents_internal.h"
#include "platform/lumsys/lumsys.h"

using namespace idents_detail;

namespace {

// The viewport under a sheet location: 1-31 strictly inside, else the sheet
// (borders included) unless it is left out; -1 for none.
int view_at(double x, double y, bool sheet_allowed) {
    // Viewports are tried in ascending order, so where two overlap the lower number is taken.
    for (int v = 1; v <= 31; ++v) {
        const ViewportData* vp = dbViewport(drawing_context, v);
        if (!vp) continue;
        double ux = 0, uy = 0;
        // The upper right corner is known in the viewport's own coordinates and has to be brought
        // to the sheet; the lower left is stored in sheet coordinates. If the conversion fails,
        // the viewport is passed over.
        if (!dbViewToView(drawing_context, vp->width - vp->origin_x, vp->height - vp->origin_y, v, 0, &ux, &uy))
            continue;
        if (x > vp->sheet_x && x < ux && y > vp->sheet_y && y < uy) return v;
    }
    if (sheet_allowed) {
        const ViewportData* sheet = dbViewport(drawing_context, 0);
        if (sheet && x >= 0 && x <= sheet->width && y >= 0 && y <= sheet->height) return 0;
    }
    return -1;
}

// Does not check the capacity: the caller compares the count with n after each call and leaves the
// loop when it is reached.
void append_view(IdentsResult* r, int v) {
    const ViewportData* vp = dbViewport(drawing_context, v);
    char text[40];
    std::snprintf(text, sizeof text, " %s ", vp ? vp->name : "");
    console_print_input(text);
    r->ids[r->count] = static_cast<int16_t>(v);
    r->count = static_cast<uint16_t>(r->count + 1);
}

// Takes down what identify_views put up: mode, menu, temporary graphics, prompt and cursor. An end
// of 0 marks an abort, for which nothing is recorded.
IdentsResult* finish_view_idents(IdentsResult* r, char end, int n) {
    idents_mode = IDENT_NONE;
    dynamics_off();
    gfxClearTmpGroup(drawing_display(), GFX_TMP_PICKS);
    gfxClearTmpGroup(drawing_display(), GFX_TMP_ORIGIN);
    set_idents_menu(IDENT_NONE);
    release_exclusions();
    idents_bar_select(IDENT_NONE);
    coordinate_dialog_sensitive(0);
    prompt_hide();
    cursor_normal();
    r->end = end;
    if (end == ':') console_print_input(":");
    if (end != 0 && command_recording()) {
        record_ids(r->ids, r->count);
        record_end(end, r->count, n);
    }
    return r;
}

}  // namespace

IdentsResult* identify_views(int n, int flags, msg::Of<msg::kelda_msg> prompt) {
    check_line_open(IDENT_VIEWS);
    idents_mode = IDENT_VIEWS;
    // The limits keep the count within the 16-bit fields of the result and make room for at least
    // one id.
    if (n < 1) n = 1;
    if (n > 32000) n = 32000;
    IdentsResult* r = new_result();
    if (r) r->ids = static_cast<int16_t*>(gfxAllocSys(sizeof(int16_t) * size_t(n), 1));
    // This comes before the menu and prompt are set up, so a failure only has to give back the
    // result and the mode.
    if (!r || !r->ids) {
        if (r) free_idents(&r);
        idents_mode = IDENT_NONE;
        return nullptr;
    }
    r->capacity = static_cast<uint16_t>(n);
    set_idents_menu(IDENT_VIEWS);
    if (prompt < 0 || prompt > 500) std::fputs("(IDENTS prompt not mapped yet)\n", stdout);
    else if (prompt != 0) prompt_show_msg(prompt);
    show_kind_word("View ", n);
    reset_idents(IDENT_VIEWS);
    idents_bar_select(IDENT_VIEWS);
    coordinate_dialog_sensitive(1);
    show_snap_mode(0);
    show_current_position(0, 0);

    for (;;) {
        double x = 0, y = 0;
        const int code = read_location(IDENT_VIEWS, 0, &x, &y, nullptr, nullptr, nullptr);
        if (code == 0) {
            idents_mode = IDENT_NONE;
            return nullptr;
        }
        if (code == IDENTS_LOCATION) {
            show_current_position(x, y);
            const int v = view_at(x, y, !(flags & VIEWS_NO_SHEET));
            if (v < 0) {
                refuse_answer(msg::kelda::no_viewport_to_pick_at, place_text({x, y}).c_str());
                continue;
            }
            append_view(r, v);
            // Reaching n ends the input as if the user had closed it with a colon.
            if (r->count >= n) return finish_view_idents(r, ':', n);
            continue;
        }
        switch (code) {
        case KW_ID: {
            ReadResult rr = ReadResult::done;
            const double value = read_number_token(&rr);
            // Stepping back or ending the line before a number was given leaves the choice
            // unchanged and asks again.
            if (rr == ReadResult::back || rr == ReadResult::end_of_line) break;
            if (rr != ReadResult::done && rr != ReadResult::next) {
                finish_view_idents(r, 0, n);
                return nullptr;
            }
            // Fractions are cut off, so 3.9 names viewport 3. The negated range test also refuses
            // a value that is not a number, before it is converted to an integer.
            const double t = std::trunc(value);
            if (!(t >= 0 && t <= 31) || !dbViewport(drawing_context, static_cast<int>(t))) {
                // The refused number is shown in the message, but converting a value outside the
                // int range is undefined, so such a value is shown as 0.
                const int named = t >= -2147483648.0 && t <= 2147483647.0 ? static_cast<int>(t) : 0;
                refuse_answer(msg::kelda::no_viewport_to_pick_by_id, named);
                break;
            }
            append_view(r, static_cast<int>(t));
            if (r->count >= n) return finish_view_idents(r, ':', n);
            break;
        }
        // Both endings are accepted before n views are chosen, even with none; the result then has
        // a count of 0.
        case IDENTS_NEXT: return finish_view_idents(r, ':', n);
        case IDENTS_FINISH: return finish_view_idents(r, '\n', n);
        case IDENTS_BACK:
        case IDENTS_BUTTON2:
            // Going back drops the last view from the result and does nothing when none is chosen.
            if (r->count > 0) r->count = static_cast<uint16_t>(r->count - 1);
            break;
        case IDENTS_ABORT: finish_view_idents(r, 0, n); return nullptr;
        default: break;
        }
    }
}
