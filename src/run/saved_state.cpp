#include "run/saved_state.hpp"

#include "io/errors.hpp"
#include "run/time_loop.hpp"

namespace vq {

std::vector<NamedField> saved_fields(ModelState &s)
{
    std::vector<NamedField> f = {
        // the solution: surface, fluxes and the velocities of the faces
        {"flow.eta", &s.eta},
        {"flow.qx", &s.qx},
        {"flow.qy", &s.qy},
        {"flow.u", &s.u},
        {"flow.v", &s.v},
        // the bed, which the sediment moves
        {"bed.dep", &s.dep},
        // the wet fractions of the moving fronts, advanced from step to step
        {"fronts.fre", &s.fre},
        {"fronts.frw", &s.frw},
        {"fronts.frs", &s.frs},
        {"fronts.frn", &s.frn},
        // the cross velocities of the faces, from the last pass of the step
        // before, which the next step's momentum terms read
        {"lagged.ufy", &s.ufy},
        {"lagged.vfx", &s.vfx},
        // the link viscosities of the step before, read before the next step
        // computes its own
        {"lagged.vxx", &s.vxx},
        {"lagged.vxy", &s.vxy},
        {"lagged.vyy", &s.vyy},
        {"lagged.vyx", &s.vyx},
    };
    if (s.has_sediment()) {
        // what the suspension carries from step to step
        f.push_back({"sediment.csed", &s.sed.csed});
    }
    return f;
}

std::vector<NamedField> derived_fields(ModelState &s)
{
    // From the input, at the start-up: the bed as it was read, the roughness,
    // the occupancy and the sediment inputs.
    std::vector<NamedField> f = {
        {"input.dep0", &s.dep0}, {"input.rgh", &s.rgh}, {"input.occ", &s.occ},
        {"input.mask", &s.mask}, {"input.msf", &s.msf}, {"input.d50", &s.d50},
    };
    // The previous time level: a copy of the solution the end of every step
    // takes (save_previous_level), taken again after a restore.
    for (NamedField p : std::initializer_list<NamedField>{
             {"old.etao", &s.etao}, {"old.qxo", &s.qxo}, {"old.qyo", &s.qyo}, {"old.uo", &s.uo}, {"old.vo", &s.vo}})
        f.push_back(p);
    // Computed by every step before they are read: depths, beds of the faces
    // and corners, fronts, friction, viscosity, the terms and coefficients of
    // the momentum equations, their systems and the copies of the inner
    // iteration.
    for (NamedField p : std::initializer_list<NamedField>{
             {"step.D", &s.D},     {"step.zb", &s.zb},     {"step.zbx", &s.zbx},   {"step.zby", &s.zby},
             {"step.zbc", &s.zbc}, {"step.hx", &s.hx},     {"step.hy", &s.hy},     {"step.mx", &s.mx},
             {"step.my", &s.my},   {"step.fric", &s.fric}, {"step.visc", &s.visc}, {"step.viscc", &s.viscc},
             {"step.lxw", &s.lxw}, {"step.lxe", &s.lxe},   {"step.lxs", &s.lxs},   {"step.lxn", &s.lxn},
             {"step.lyw", &s.lyw}, {"step.lye", &s.lye},   {"step.lys", &s.lys},   {"step.lyn", &s.lyn},
             {"step.kxw", &s.kxw}, {"step.kxe", &s.kxe},   {"step.kxp", &s.kxp},   {"step.kxs", &s.kxs},
             {"step.kxn", &s.kxn}, {"step.kxq", &s.kxq},   {"step.kxr", &s.kxr},   {"step.kyw", &s.kyw},
             {"step.kye", &s.kye}, {"step.kyp", &s.kyp},   {"step.kys", &s.kys},   {"step.kyn", &s.kyn},
             {"step.kyq", &s.kyq}, {"step.kyr", &s.kyr},   {"step.cxw", &s.cxw},   {"step.cxp", &s.cxp},
             {"step.cxe", &s.cxe}, {"step.cxs", &s.cxs},   {"step.cxq", &s.cxq},   {"step.cxn", &s.cxn},
             {"step.cyw", &s.cyw}, {"step.cyq", &s.cyq},   {"step.cye", &s.cye},   {"step.cys", &s.cys},
             {"step.cyp", &s.cyp}, {"step.cyn", &s.cyn},   {"step.dqxo", &s.dqxo}, {"step.dqyo", &s.dqyo},
             {"step.dqx", &s.dqx}, {"step.dqy", &s.dqy},   {"step.pgxo", &s.pgxo}, {"step.pgyo", &s.pgyo},
             {"step.rqx", &s.rqx}, {"step.rqy", &s.rqy},   {"step.etai", &s.etai}, {"step.qxi", &s.qxi},
             {"step.qyi", &s.qyi}})
        f.push_back(p);
    for (MomentumSystem *m : {&s.xsys, &s.ysys}) {
        const bool x = m == &s.xsys;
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
    SedimentFields &d = s.sed;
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
    return f;
}

namespace {

// The incident wave of an absorbing edge, row by row.
std::vector<std::pair<const char *, std::vector<float> *>> incident_rows(ModelState &s)
{
    return {{"incident.edge", &s.incident.edge},
            {"incident.face", &s.incident.face},
            {"incident.cell2", &s.incident.cell2},
            {"incident.cell2_old", &s.incident.cell2_old}};
}

// The clock and the time step: dt is that of the step before, which the next
// step advances the clock by before it computes its own.
std::vector<std::pair<const char *, float *>> clock_values(ModelState &s)
{
    return {{"clock.time", &s.time}, {"clock.dt", &s.dt},       {"clock.dtdx", &s.dtdx},
            {"clock.dtdy", &s.dtdy}, {"clock.dt2dx", &s.dt2dx}, {"clock.dt2dy", &s.dt2dy}};
}

} // namespace

void save_model_state(ModelState &s, StateWriter &w)
{
    w.value("grid.nx", s.nx);
    w.value("grid.ny", s.ny);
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
    if (nx != s.nx || ny != s.ny || r.value<bool>("grid.sediment") != s.has_sediment())
        throw InputError(r.file() + ": the checkpoint is of a grid of " + std::to_string(nx) + " x " +
                         std::to_string(ny) + " cells, this run's has " + std::to_string(s.nx) + " x " +
                         std::to_string(s.ny));
    for (const auto &[name, v] : clock_values(s))
        *v = r.value<float>(name);
    for (const auto &[name, rows] : incident_rows(s))
        r.copy(name, rows->data(), rows->size() * sizeof(float));
    for (const NamedField &f : saved_fields(s))
        r.copy(f.name, f.field->data(), f.field->value_bytes());
    save_previous_level(s);
}

} // namespace vq
