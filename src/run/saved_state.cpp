#include "run/saved_state.hpp"

#include "io/errors.hpp"
#include "run/time_loop.hpp"

namespace vq {

std::vector<NamedField> saved_fields(ModelState &s)
{
    std::vector<NamedField> f = {
        // the solution: surface, fluxes and the velocities of the faces
        {"flow.eta", &s.flow.eta},
        {"flow.qx", &s.flow.qx},
        {"flow.qy", &s.flow.qy},
        {"flow.u", &s.flow.u},
        {"flow.v", &s.flow.v},
        // the bed, which the sediment moves
        {"bed.dep", &s.bed.dep},
        // the wet fractions of the moving fronts, advanced from step to step
        {"fronts.fre", &s.fronts.fre},
        {"fronts.frw", &s.fronts.frw},
        {"fronts.frs", &s.fronts.frs},
        {"fronts.frn", &s.fronts.frn},
        // the cross velocities of the faces, from the last pass of the step
        // before, which the next step's momentum terms read
        {"lagged.ufy", &s.faces.ufy},
        {"lagged.vfx", &s.faces.vfx},
        // the link viscosities of the step before, read before the next step
        // computes its own
        {"lagged.vxx", &s.x.nu_along},
        {"lagged.vxy", &s.x.nu_across},
        {"lagged.vyy", &s.y.nu_along},
        {"lagged.vyx", &s.y.nu_across},
        // the previous time level as the step left it: taken before the
        // snapshot, which then sets the velocity of dry cells to zero in
        // the solution (not in its copy), and never taken on the rows
        // outside the window; the next step reads it, so a copy of the
        // solution made again at a restore is not the same
        {"old.etao", &s.flow.etao},
        {"old.qxo", &s.flow.qxo},
        {"old.qyo", &s.flow.qyo},
        {"old.uo", &s.flow.uo},
        {"old.vo", &s.flow.vo},
    };
    if (s.has_sediment()) {
        // what the suspension carries from step to step
        f.push_back({"sediment.csed", &s.sed.csed});
    }
    if (s.nh.allocated()) {
        // the non-hydrostatic pressure, from which the next step's solve starts
        f.push_back({"nh.p", &s.nh.p});
        // the surface it was solved on, where the old columns' vertical
        // velocity is taken from the fluxes
        f.push_back({"nh.surface", &s.nh.surface});
    }
    return f;
}

std::vector<NamedField> derived_fields(ModelState &s)
{
    // From the input, at the start-up: the bed as it was read, the roughness,
    // the occupancy and the sediment inputs.
    std::vector<NamedField> f = {
        {"input.dep0", &s.bed.dep0}, {"input.rgh", &s.bed.rgh}, {"input.occ", &s.bed.occ},
        {"input.mask", &s.sed.mask}, {"input.msf", &s.sed.msf}, {"input.d50", &s.sed.d50},
    };
    // Computed by every step before they are read: depths, beds of the faces
    // and corners, fronts, friction, the terms and coefficients of
    // the momentum equations, their systems and the copies of the inner
    // iteration.
    for (NamedField p : std::initializer_list<NamedField>{{"step.D", &s.flow.D},
                                                          {"step.zb", &s.bed.zb},
                                                          {"step.zbx", &s.bed.zbx},
                                                          {"step.zby", &s.bed.zby},
                                                          {"step.zbc", &s.bed.zbc},
                                                          {"step.hx", &s.faces.hx},
                                                          {"step.hy", &s.faces.hy},
                                                          {"step.mx", &s.faces.mx},
                                                          {"step.my", &s.faces.my},
                                                          {"step.fric", &s.bed.fric},
                                                          {"step.kxw", &s.x.k_behind},
                                                          {"step.kxe", &s.x.k_ahead},
                                                          {"step.kxs", &s.x.k_side_behind},
                                                          {"step.kxn", &s.x.k_side_ahead},
                                                          {"step.kyw", &s.y.k_side_behind},
                                                          {"step.kye", &s.y.k_side_ahead},
                                                          {"step.kys", &s.y.k_behind},
                                                          {"step.kyn", &s.y.k_ahead},
                                                          {"step.cxw", &s.x.c_w},
                                                          {"step.cxp", &s.x.c_we},
                                                          {"step.cxe", &s.x.c_e},
                                                          {"step.cxs", &s.x.c_s},
                                                          {"step.cxq", &s.x.c_sn},
                                                          {"step.cxn", &s.x.c_n},
                                                          {"step.cyw", &s.y.c_w},
                                                          {"step.cyq", &s.y.c_we},
                                                          {"step.cye", &s.y.c_e},
                                                          {"step.cys", &s.y.c_s},
                                                          {"step.cyp", &s.y.c_sn},
                                                          {"step.cyn", &s.y.c_n},
                                                          {"step.dqxo", &s.x.divergence_old},
                                                          {"step.dqyo", &s.y.divergence_old},
                                                          {"step.dqx", &s.x.divergence},
                                                          {"step.dqy", &s.y.divergence},
                                                          {"step.rqx", &s.x.rhs_old},
                                                          {"step.rqy", &s.y.rhs_old},
                                                          {"step.etai", &s.flow.etai},
                                                          {"step.qxi", &s.flow.qxi},
                                                          {"step.qyi", &s.flow.qyi}})
        f.push_back(p);
    for (MomentumSystem *m : {&s.x.system, &s.y.system}) {
        const bool x = m == &s.x.system;
        for (NamedField p : std::initializer_list<NamedField>{{x ? "xsys.apc" : "ysys.apc", &m->apc},
                                                              {x ? "xsys.apw" : "ysys.apw", &m->apw},
                                                              {x ? "xsys.ape" : "ysys.ape", &m->ape},
                                                              {x ? "xsys.aps" : "ysys.aps", &m->aps},
                                                              {x ? "xsys.apn" : "ysys.apn", &m->apn},
                                                              {x ? "xsys.rhs" : "ysys.rhs", &m->rhs},
                                                              // work storage of the line solves
                                                              {x ? "xsys.bx" : "ysys.bx", &m->bx}})
            f.push_back(p);
    }
    // Sediment: the grain parameters from the input, the rest computed by
    // every sediment step.
    SedimentState &d = s.sed;
    for (NamedField p : std::initializer_list<NamedField>{
             {"sediment.rgd", &d.rgd},         {"sediment.qref", &d.qref},   {"sediment.eref", &d.eref},
             {"sediment.thetasc", &d.thetasc}, {"sediment.ws", &d.ws},       {"sediment.wfx", &d.wfx},
             {"sediment.wfy", &d.wfy},         {"sediment.wet", &d.wet},     {"sediment.uc", &d.uc},
             {"sediment.vc", &d.vc},           {"sediment.spd", &d.spd},     {"sediment.fc", &d.fc},
             {"sediment.sx", &d.sx},           {"sediment.sy", &d.sy},       {"sediment.ax", &d.ax},
             {"sediment.ay", &d.ay},           {"sediment.thxp", &d.thxp},   {"sediment.thxm", &d.thxm},
             {"sediment.thyp", &d.thyp},       {"sediment.thym", &d.thym},   {"sediment.thcxp", &d.thcxp},
             {"sediment.thcxm", &d.thcxm},     {"sediment.thcyp", &d.thcyp}, {"sediment.thcym", &d.thcym},
             {"sediment.qbxp", &d.qbxp},       {"sediment.qbxm", &d.qbxm},   {"sediment.qbyp", &d.qbyp},
             {"sediment.qbym", &d.qbym},       {"sediment.ustar", &d.ustar}, {"sediment.rouse", &d.rouse},
             {"sediment.pick", &d.pick},       {"sediment.depo", &d.depo},   {"sediment.csnew", &d.csnew},
             {"sediment.fxe", &d.fxe},         {"sediment.fxw", &d.fxw},     {"sediment.fyn", &d.fyn},
             {"sediment.fys", &d.fys},         {"sediment.adx", &d.adx},     {"sediment.ady", &d.ady}})
        f.push_back(p);
    if (!s.has_sediment()) f.push_back({"sediment.csed", &s.sed.csed});
    // The system of the non-hydrostatic pressure and the work storage of its
    // solve, formed anew by every step.
    if (s.nh.allocated())
        for (NamedField p : std::initializer_list<NamedField>{{"nh.west", &s.nh.west},
                                                              {"nh.south", &s.nh.south},
                                                              {"nh.scale", &s.nh.scale},
                                                              {"nh.r", &s.nh.r},
                                                              {"nh.d", &s.nh.d},
                                                              {"nh.Ad", &s.nh.Ad}})
            f.push_back(p);
    return f;
}

namespace {

// The incident wave of an absorbing edge, row by row.
std::vector<std::pair<const char *, std::vector<float> *>> incident_rows(ModelState &s)
{
    return {{"incident.edge", &s.inflow.incident.edge},
            {"incident.face", &s.inflow.incident.face},
            {"incident.cell2", &s.inflow.incident.cell2},
            {"incident.cell2_old", &s.inflow.incident.cell2_old}};
}

// The clock and the time step: dt is that of the step before, which the next
// step advances the clock by before it computes its own.
std::vector<std::pair<const char *, float *>> clock_values(ModelState &s)
{
    return {{"clock.time", &s.clock.time}, {"clock.dt", &s.clock.dt},       {"clock.dtdx", &s.clock.dtdx},
            {"clock.dtdy", &s.clock.dtdy}, {"clock.dt2dx", &s.clock.dt2dx}, {"clock.dt2dy", &s.clock.dt2dy}};
}

} // namespace

void save_model_state(ModelState &s, StateWriter &w)
{
    w.value("grid.nx", s.grid.nx);
    w.value("grid.ny", s.grid.ny);
    w.value("grid.sediment", s.has_sediment());
    for (const auto &[name, v] : clock_values(s))
        w.value(name, *v);
    for (const auto &[name, rows] : incident_rows(s))
        w.part(name, rows->data(), rows->size() * sizeof(float));
    for (const NamedField &f : saved_fields(s))
        w.part(f.name, f.field->data(), f.field->value_bytes());
}

void restore_model_state(ModelState &s, const StateReader &r)
{
    const int nx = r.value<int>("grid.nx"), ny = r.value<int>("grid.ny");
    if (nx != s.grid.nx || ny != s.grid.ny || r.value<bool>("grid.sediment") != s.has_sediment())
        throw InputError(r.file() + ": the checkpoint is of a grid of " + std::to_string(nx) + " x " +
                         std::to_string(ny) + " cells, this run's has " + std::to_string(s.grid.nx) + " x " +
                         std::to_string(s.grid.ny));
    for (const auto &[name, v] : clock_values(s))
        *v = r.value<float>(name);
    for (const auto &[name, rows] : incident_rows(s))
        r.copy(name, rows->data(), rows->size() * sizeof(float));
    for (const NamedField &f : saved_fields(s))
        r.copy(f.name, f.field->data(), f.field->value_bytes());
}

} // namespace vq
