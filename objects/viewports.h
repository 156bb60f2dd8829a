// Viewports and the sheet: the listing of one viewport and the clipping of
// a window to the sheet, for the commands of this folder and the record
// printers.
#pragma once

struct ViewportData;

// Prints one viewport: its name, size, scale and unit name, model origin,
// sheet position and whether it is shown.
void list_viewport(const ViewportData& record, double scale);

// How a window on the sheet came out of clip_to_sheet.
enum class SheetClip { inside, clipped, misses };

// Clips the window with lower-left corner (*x, *y) and size (*w, *h) to the
// sheet (0, 0)-(W, H), all in sheet units. A window that misses the sheet,
// or only touches its edge, is left as it was.
SheetClip clip_to_sheet(double* x, double* y, double* w, double* h, double W, double H);
