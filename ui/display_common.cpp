// Display state shared by every build of the display routines: the process
// values of the open drawing and the button-2 gestures.
#include <cstdlib>
#include <cstring>

#include "cmdproc/hooks.h"
#include "cmdproc/input.h"
#include "platform/lumdb/records.h"
#include "ui/display.h"
#include "ui/main_window.h"

char drawing_name[kPathBufferSize];

DrawingContext* drawing_context_create(const char* folder) {
    if (!drawing_context) drawing_context = static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)));
    if (folder) {
        std::strncpy(drawing_context->data_folder, folder, sizeof drawing_context->data_folder - 1);
        drawing_context->data_folder[sizeof drawing_context->data_folder - 1] = 0;
    }
    return drawing_context;
}

// The identification in progress (a hook of the identification folder);
// null: none runs.
bool (*identification_running_hook)() = nullptr;
// Opens the entity filter popup at a point, in single mode.
void (*entity_filter_popup_hook)(int x, int y) = nullptr;

static bool identification_running() { return identification_running_hook && identification_running_hook(); }

// Button-2 release with the press point and the release point (pixels).
void gesture_release(int window, int px, int py, int rx, int ry) {
    int dx = rx - px, dy = ry - py;
    switch (classify_gesture(dx, dy)) {
    case Gesture::click: queue_location(px, py, 2, window, 1); break;
    case Gesture::down:
        if (identification_running()) queue_char('\n');
        break;
    case Gesture::right:
        if (identification_running()) queue_char(':');
        break;
    case Gesture::left:
        if (!identification_running()) repeat_last_command(1);
        else if (entity_filter_popup_hook) entity_filter_popup_hook(rx - 30, ry - 30);
        break;
    case Gesture::up:
        if (!identification_running()) repeat_last_command(0);
        break;
    case Gesture::none: break;
    }
}
