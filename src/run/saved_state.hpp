#pragma once
// What of the model state a checkpoint holds, and what a continued run
// computes again.
//
// A continued run reads its input and sets up the initial state as the run
// that wrote the checkpoint did; the checkpoint then brings back the part of
// the state that the time steps carried on from one to the next. Every other
// field is derived: set by the start-up from the input alone, or computed by
// every step before any routine reads it. A field added to the model state
// belongs in one of the two lists below (a test compares them with all the
// fields the state holds), and a continued run agrees with the uninterrupted
// one to the last bit only if the derived ones really are derived.
#include <string>
#include <vector>

#include "io/state_file.hpp"
#include "state/model_state.hpp"

namespace vq {

struct NamedField {
    const char *name; // role.name, as it appears in a checkpoint
    Field *field;
};

// The fields carried from step to step; saved.
std::vector<NamedField> saved_fields(ModelState &s);
// Fields set by the start-up from the input, or computed by every step
// before they are read; not saved.
std::vector<NamedField> derived_fields(ModelState &s);

// The state at the end of a step, into w (the fields are written from where
// they lie, not copied: s must not change until the file is written).
void save_model_state(ModelState &s, StateWriter &w);
// Over the state the start-up set: the saved fields and scalars, the
// previous time level among them as the end of the step left it. Throws InputError
// when the checkpoint is of another grid.
void restore_model_state(ModelState &s, const StateReader &r);

} // namespace vq
