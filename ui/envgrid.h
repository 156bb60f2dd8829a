// The environment values of the settings store put into the process
// environment at start, and the grid commands of the active viewport: the
// grid dialog and the steps up and down.
#pragma once

#include <string>

struct ValueNode;
struct ViewportGrid;

// Puts every text value of the settings key "environment" into the process
// environment as NAME=value, then a second time with the environment
// references in the value substituted, so that one value may use another.
// An assignment longer than 1023 characters is not made (a line on the
// standard error stream says so).
void env_load();

// The grid record (RecordType::VIEWPORT_GRID) of viewport v; false when it has none.
bool grid_record_read(int viewport, ViewportGrid* out);
// Replaces the grid record of viewport v between two drawings of its grid
// (the second drawing's XOR markers take the old grid off first).
void grid_record_replace(int viewport, const ViewportGrid& grid);
// One step of the grid pitch: up doubles each pitch (0 becomes 1.0), down
// halves both and refuses (false) when either is 0. Both switch snap and
// display on.
bool grid_step(ViewportGrid* grid, bool up);
// One wheel step of the pitch field: up doubles, down halves; a value that
// is not above 0 becomes 1.0.
double grid_wheel_step(double value, bool up);

// The modal "Grid Properties" dialog over the active viewport's grid. In the
// widget layer's test mode it does not wait: it takes the next scripted text
// answer, "cancel" (or none) or "<pitch> [on|off] [on|off]" (display, snap).
void ep_griddialog(ValueNode* values, char terminator);
void ep_gridup(ValueNode* values, char terminator);
void ep_griddown(ValueNode* values, char terminator);

// Installs the start-up, layer-tool and find-panel hooks of the main window
// and registers the commands of the grid, the layer tool and the soft fonts.
void envlayer_install_hooks();
