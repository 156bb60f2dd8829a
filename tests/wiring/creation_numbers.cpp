// A command read through creation_options whose layer and depth are not the
// options creation_options reads.
#include "cmdkit/creation.h"
#include "cmdproc/option_ids.h"

static_assert(creation_numbers(opt::drawline::layer, opt::drawline::depth) &&
              pen_numbers(opt::drawline::pen, opt::drawline::pen_font, opt::drawline::pen_weight));
#ifdef QUARN_FAULT
static_assert(creation_numbers(opt::drawline::length, opt::drawline::depth));  // the fault
#endif
