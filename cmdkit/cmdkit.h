// The handler toolkit: the one header a command handler includes before
// writing a helper of its own. It brings
// - the names of the options and messages, opt::<command>::<modifier>
//   (cmdproc/option_ids.h) and msg::<catalogue>::<name> (cmdproc/msg_ids.h),
//   with print_message and abort_command (cmdproc/runner.h);
// - register_command_handler, for the folder's register function
//   (cmdproc/commands.h);
// - the drawing in use, cmd::ctx() (cmdproc/context.h), with the active
//   layer, depth and viewport and their creation words kActiveLayer,
//   kActiveDepth and kActiveViewport;
// - option values by number or by name (options.h; the names are
//   opt::<command>::<modifier> of cmdproc/option_ids.h), line styles from
//   the font options, the default pen and sizes, views by name, layer sets;
// - the creation options and finish_created_entity (creation.h);
// - the picks and the holder of their answers (picks.h, idents/idents.h,
//   with give_up, which ends a command after a pick, and
//   pick_entities_or_end and end_unanswered, which end it on a pick that
//   came back without an answer);
// - the entity constructors, redraw_entity and the plane geometry
//   (geometry/construct.h, geometry/geom2d.h: read_coordinate_list);
// - the angle constants and angles::fold (platform/lumsys/angles.h).
#pragma once

#include "cmdkit/creation.h"
#include "cmdkit/options.h"
#include "cmdkit/picks.h"
#include "cmdproc/commands.h"
#include "cmdproc/context.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/option_ids.h"
#include "cmdproc/runner.h"
#include "geometry/construct.h"
#include "geometry/geom2d.h"
#include "platform/lumsys/angles.h"

namespace cmd {

// Angle constants (defined once in platform/lumsys/angles.h, where the
// choice between the full and the rounded factors is explained).
using angles::kDegree;
using angles::kDegreeShort;
using angles::kHalfPi;
using angles::kPi;
using angles::kPiShort;
using angles::kTurn;
using angles::kTurnShort;

}  // namespace cmd
