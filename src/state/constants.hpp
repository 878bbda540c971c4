#pragma once
// The constants of the model: the same for every run and set before the
// input is read, so that every part of the model uses the same values.

namespace vq {

struct ModelConstants {
    float g = 9.81f;       // gravity, m/s^2
    float pi = 3.1415927f; // the float nearest to pi
    float hmin = 0.4f;     // m: smallest depth of a face, and in the time-step limit
    float dmin = 0.00001f; // m: a cell holding this depth or less is dry
    float wup = 1.0f;      // weight of the upwind advection terms
    int npass = 2;         // passes of the line relaxation of a momentum system
    float relax = 1.0f;    // relaxation factor of the inner iteration
    float tolq = 0.001f;   // m^2/s: a pass has converged when no flux changes more
    float tole = 0.0001f;  // m: ... and no surface changes more than this

    // s/m^(1/3): the smallest Manning coefficient of the bed friction
    float least_manning = 0.01f;
};

} // namespace vq
