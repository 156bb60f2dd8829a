// Start-up and shutdown of the program.
#pragma once

struct ValueNode;

int app_main(int argc, char** argv, void* instance, int show_mode);
// Start-up up to the start-up step; 0, or non-zero when the main window
// cannot be built (the process then ends with that status).
int app_init(int argc, char** argv, void* instance, int show_mode);
// The start-up step: waits for the first expose of the canvas, then replays
// the start-up command file of the home folder.
void startup_open(const char* file);
// The exit command.
void exitkelda(ValueNode* values, char terminator);
