/*
 * Sizes the storage of a run and reports how many bytes it takes. Two visitors, one for the
 * sediment fields and one for the grid fields, hold the lists of fields, and allocation, byte
 * counting and the estimate made ahead of allocation all walk these same lists. The momentum
 * systems and the eddy viscosity rows size and count themselves. The grid has to be allocated
 * before the sediment, whose fields take their size from the stored grid. A small string
 * comparison for option values stands apart at the end.
 */
#include "state/model_state.hpp"

#include <cstring>

#include "state/parallel.hpp"

namespace vq {

void MomentumSystem::allocate(int nx, int ny)
{
    for (Field *f : {&apc, &apw, &ape, &aps, &apn, &rhs, &bx})
        f->allocate(nx, ny);
    by.assign((static_cast<std::size_t>(nx) + 2) * (static_cast<std::size_t>(ny) + 2));
    // The longer of the two directions, so that one buffer can hold lines of either: nx = 200 and
    // ny = 100 give 202 floats a line, 606 for the three.
    const std::size_t len = static_cast<std::size_t>(nx > ny ? nx : ny) + 2;
    line.assign(3 * len, 0.0f);
    // The cast comes first so that the whole product is formed in size_t; with ny = 98 it is 4 * 6
    // * 16 * 100 = 38400 floats.
    band.assign(static_cast<std::size_t>(band_slots) * 6 * band_columns * (static_cast<std::size_t>(ny) + 2));
    chunk_flags.assign(static_cast<std::size_t>(ny) + 2, 0);
}

// Repeats the sizes of allocate() by hand, so a change to one must be made in the other. lane_work
// is not counted, since allocate() does not size it.
std::size_t MomentumSystem::bytes_for(int nx, int ny)
{
    const std::size_t cells = (static_cast<std::size_t>(nx) + 2) * (static_cast<std::size_t>(ny) + 2);
    const std::size_t len = static_cast<std::size_t>(nx > ny ? nx : ny) + 2;
    const std::size_t floats =
        7 * cells + cells + 3 * len +
        static_cast<std::size_t>(band_slots) * 6 * band_columns * (static_cast<std::size_t>(ny) + 2);
    // the six fields of the system and the pivots bx are Fields, each with its stagger
    return floats * sizeof(float) + 7 * Field::padding_bytes + (static_cast<std::size_t>(ny) + 2) * sizeof(int);
}

std::size_t EddyViscosity::floats_per_thread(int nx)
{
    constexpr std::size_t line = 16; // floats in a cache line
    const std::size_t n = static_cast<std::size_t>(rows_per_thread) * (static_cast<std::size_t>(nx) + 2);
    // Rounds up to whole cache lines: nx = 100 gives 5 * 102 = 510 floats, which become 512.
    return (n + line - 1) / line * line;
}

void EddyViscosity::allocate(int nx, int team)
{
    const std::size_t per_thread = floats_per_thread(nx);
    // Rows for a larger team serve a smaller one, but any change of the row length, even to a
    // shorter one, allocates again and clears the contents.
    if (team <= threads && per_thread == thread_floats) return;
    threads = team;
    thread_floats = per_thread;
    rows.assign(per_thread * static_cast<std::size_t>(team), 0.0f);
}

std::size_t MomentumSystem::work_bytes() const
{
    // bx is counted here because ModelState::field_bytes() leaves it out; counting it in both
    // would spoil their sum.
    return bx.bytes() + (by.size() + line.size() + band.size() + lane_work.size()) * sizeof(float) +
           chunk_flags.size() * sizeof(int);
}

namespace {

template <class F> void for_sediment_fields(SedimentState &s, F &&f)
{
    // A field missing from this list is neither allocated nor counted.
    for (Field *p :
         {&s.mask, &s.msf,   &s.d50,   &s.rgd,   &s.qref,  &s.eref, &s.thetasc, &s.ws,   &s.wfx,  &s.wfy,   &s.wet,
          &s.uc,   &s.vc,    &s.spd,   &s.fc,    &s.sx,    &s.sy,   &s.ax,      &s.ay,   &s.thxp, &s.thxm,  &s.thyp,
          &s.thym, &s.thcxp, &s.thcxm, &s.thcyp, &s.thcym, &s.qbxp, &s.qbxm,    &s.qbyp, &s.qbym, &s.ustar, &s.rouse,
          &s.pick, &s.depo,  &s.csed,  &s.csnew, &s.fxe,   &s.fxw,  &s.fyn,     &s.fys,  &s.adx,  &s.ady})
        f(*p);
}

// In the order of their allocation, which sets the stagger of their blocks.
template <class F> void for_grid_fields(ModelState &s, F &&f)
{
    Bed &b = s.bed;
    Flow &w = s.flow;
    FaceFlow &c = s.faces;
    Fronts &r = s.fronts;
    MomentumTerms &x = s.x, &y = s.y;
    // The fields inside x.system and y.system are not listed, as MomentumSystem allocates them
    // itself.
    for (Field *p : {&b.dep,
                     &b.dep0,
                     &b.rgh,
                     &b.occ,
                     &w.eta,
                     &w.etao,
                     &w.D,
                     &b.zb,
                     &b.zbx,
                     &b.zby,
                     &b.zbc,
                     &w.qx,
                     &w.qxo,
                     &w.qy,
                     &w.qyo,
                     &w.u,
                     &w.uo,
                     &w.v,
                     &w.vo,
                     &c.hx,
                     &c.hy,
                     &c.ufy,
                     &c.vfx,
                     &c.mx,
                     &c.my,
                     &r.fre,
                     &r.frw,
                     &r.frs,
                     &r.frn,
                     &b.fric,
                     &x.nu_along,
                     &x.nu_across,
                     &y.nu_along,
                     &y.nu_across,
                     &x.k_behind,
                     &x.k_ahead,
                     &x.k_side_behind,
                     &x.k_side_ahead,
                     &y.k_side_behind,
                     &y.k_side_ahead,
                     &y.k_behind,
                     &y.k_ahead,
                     &x.c_w,
                     &x.c_we,
                     &x.c_e,
                     &x.c_s,
                     &x.c_sn,
                     &x.c_n,
                     &y.c_w,
                     &y.c_we,
                     &y.c_e,
                     &y.c_s,
                     &y.c_sn,
                     &y.c_n,
                     &x.divergence_old,
                     &y.divergence_old,
                     &x.divergence,
                     &y.divergence,
                     &x.rhs_old,
                     &y.rhs_old,
                     &w.etai,
                     &w.qxi,
                     &w.qyi})
        f(*p);
}

} // namespace

void SedimentState::allocate(int nx, int ny)
{
    for_sediment_fields(*this, [&](Field &f) { f.allocate(nx, ny); });
}

void ModelState::allocate_grid(int nx_cells, int ny_cells)
{
    grid.nx = nx_cells;
    grid.ny = ny_cells;
    for_grid_fields(*this, [&](Field &f) { f.allocate(nx_cells, ny_cells); });
    x.system.allocate(nx_cells, ny_cells);
    y.system.allocate(nx_cells, ny_cells);
    // team_size() never exceeds available_threads(), so the rows suffice for every team it gives
    // while that maximum is not raised.
    eddy.allocate(nx_cells, available_threads());
    IncidentWave &w = inflow.incident;
    for (auto *row : {&w.edge, &w.face, &w.cell2, &w.cell2_old})
        row->assign(static_cast<std::size_t>(ny_cells) + 2, 0.0f);
}

void ModelState::allocate_sediment()
{
    sed.allocate(grid.nx, grid.ny);
}

std::size_t ModelState::field_bytes() const
{
    std::size_t n = 0;
    // The visitor takes a mutable state because allocation shares it; the lambdas here only read
    // sizes.
    auto &self = const_cast<ModelState &>(*this);
    for_grid_fields(self, [&](Field &f) { n += f.bytes(); });
    for_sediment_fields(self.sed, [&](Field &f) { n += f.bytes(); });
    for (const MomentumSystem *m : {&x.system, &y.system})
        for (const Field *f : {&m->apc, &m->apw, &m->ape, &m->aps, &m->apn, &m->rhs})
            n += f->bytes();
    return n;
}

std::size_t ModelState::grid_bytes(int nx, int ny, bool sediment)
{
    // Count the fields as allocate_grid and allocate_sediment size them.
    static ModelState probe;
    // The probe is never allocated: its fields are only visited to be counted, so the estimate
    // follows the lists when a field is added.
    std::size_t fields = 0;
    for_grid_fields(probe, [&](Field &) { ++fields; });
    if (sediment) for_sediment_fields(probe.sed, [&](Field &) { ++fields; });
    const std::size_t field =
        (static_cast<std::size_t>(nx) + 2) * (static_cast<std::size_t>(ny) + 2) * sizeof(float) + Field::padding_bytes;
    return fields * field + 2 * MomentumSystem::bytes_for(nx, ny) + EddyViscosity::bytes_for(nx, available_threads());
}

// Only trailing blanks are ignored: "ON  " equals "ON", while " ON" and "ONE" do not. An empty
// word matches an empty or all-blank value.
bool switch_equals(const std::string &value, const char *word)
{
    const std::size_t n = std::strlen(word);
    if (value.size() < n || value.compare(0, n, word) != 0) return false;
    for (std::size_t k = n; k < value.size(); ++k)
        if (value[k] != ' ') return false;
    return true;
}

} // namespace vq
