#pragma once
// Choices of the boundaries and of the bed friction that a run may opt into.
// All off, the model is the one it always was, to the byte.

namespace vq {

struct SchemeOptions {
    // The western edge lets what the grid reflects leave while the series
    // drives the incident wave in (characteristic, absorbing-generating).
    bool absorbing_inflow = false;
    // The southern and northern edges are slip walls: no flux through them,
    // no shear from them, and no radiation of the surface.
    bool side_walls = false;
    // The roughness input sets the bed friction below still water too.
    bool sea_friction = false;
    // The column before the eastern edge is advanced by continuity like the
    // interior, instead of keeping its surface, so that the edge radiates
    // the waves that reach it rather than throwing them back.
    bool open_east_edge = false;
    // The line relaxation of the momentum systems takes its lines in bands
    // of two colours, which the threads solve side by side, instead of one
    // after the other.
    bool parallel_lines = false;
};

} // namespace vq
