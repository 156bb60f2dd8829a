// The text-edit dialog: a list of strings with find, replace and replace
// all, for commands that edit the strings of several entities at once. The
// caller fills an array of items, calls text_edit and applies the texts of
// the items whose changed flag is set.
//
// Usage:
//     EditTextItem items[n];            // text: a pool-1 string (gfxAllocSys)
//     ...fill items[i].text...
//     text_edit(items, n);              // returns when the dialog is closed
//     for each i with items[i].changed: store items[i].text
//
// Texts that the dialog replaces are released with gfxFreeSys and new pool-1
// strings put in their place, so the caller must not keep the old pointers.
//
// Headless (test mode, or no window system): the dialog takes one scripted
// answer (gfxQueueTestAnswer / QUARN_TEST_ANSWERS) holding its steps
// separated by ';': "find=T", "replace=T", "case=on" or "case=off",
// "select=N" (list line N from 0), "edit=T" (the Edit selection popup, OK
// with T for the current line), and the buttons "Find", "Replace",
// "Replace All", "Reset", "Apply" and "Cancel". "cancel" alone, no answer,
// or steps that end without Apply cancel the dialog.
#pragma once

struct EditTextItem {
    char* text;    // a pool-1 string
    int position;  // its line in the dialog's list (set by text_edit: its index)
    int changed;   // set on return when the text was changed
};

// Shows the dialog and returns when it is closed.
void text_edit(EditTextItem* items, int count);

// Replaces every occurrence of `find` in every item's text (a null or empty
// replacement deletes them); a changed item gets a new pool string and its
// changed flag set. Returns the index of the last changed item, -1 when none.
int replace_in_strings(EditTextItem* items, int count, const char* find, const char* replacement, int case_sensitive);

// A new pool-1 string with every occurrence of `find` replaced (nothing put
// in for a null replacement), scanning from the start and going on after
// each match; null when `find` does not occur, is empty, or is longer than
// the text (or the pool fails).
char* replace_all_occurrences(const char* text, const char* find, const char* replacement, int case_sensitive);
