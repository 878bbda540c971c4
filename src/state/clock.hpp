#pragma once
// The clock of a run: the time reached, the step and its bounds, and the
// ratios of the step to the spacings that the kernels use.

namespace vq {

struct Clock {
    float time = 0.0f, dt = 0.0f; // s
    float dtini = 0.0f;           // s: the first estimate, the longest step the run allows
    float dtmin = 0.0f;           // s: the shortest step
    float dtdx = 0.0f, dtdy = 0.0f, dt2dx = 0.0f, dt2dy = 0.0f; // dt/dx, dt/dy, dt/(2dx), dt/(2dy), s/m
};

} // namespace vq
