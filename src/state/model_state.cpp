#include "state/model_state.hpp"

#include <cstring>

namespace vq {

void MomentumSystem::allocate(int nx, int ny)
{
    for (Field *f : {&apc, &apw, &ape, &aps, &apn, &rhs, &bx})
        f->allocate(nx, ny);
    by.assign((static_cast<std::size_t>(nx) + 2) * (static_cast<std::size_t>(ny) + 2), 0.0f);
    const std::size_t len = static_cast<std::size_t>(nx > ny ? nx : ny) + 2;
    line.assign(3 * len, 0.0f);
    band.assign(static_cast<std::size_t>(band_slots) * 6 * band_columns * (static_cast<std::size_t>(ny) + 2), 0.0f);
    chunk_flags.assign(static_cast<std::size_t>(ny) + 2, 0);
}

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

std::size_t MomentumSystem::work_bytes() const
{
    return bx.bytes() + (by.size() + line.size() + band.size()) * sizeof(float) + chunk_flags.size() * sizeof(int);
}

namespace {

template <class F> void for_sediment_fields(SedimentFields &s, F &&f)
{
    for (Field *p : {&s.rgd,   &s.qref,  &s.eref,  &s.thetasc, &s.ws,   &s.wfx,  &s.wfy,  &s.wet,  &s.uc,    &s.vc,
                     &s.spd,   &s.fc,    &s.sx,    &s.sy,      &s.ax,   &s.ay,   &s.thxp, &s.thxm, &s.thyp,  &s.thym,
                     &s.thcxp, &s.thcxm, &s.thcyp, &s.thcym,   &s.qbxp, &s.qbxm, &s.qbyp, &s.qbym, &s.ustar, &s.rouse,
                     &s.pick,  &s.depo,  &s.csed,  &s.csnew,   &s.fxe,  &s.fxw,  &s.fyn,  &s.fys,  &s.adx,   &s.ady})
        f(*p);
}

template <class F> void for_grid_fields(ModelState &s, F &&f)
{
    for (Field *p :
         {&s.dep, &s.dep0, &s.rgh,  &s.occ,  &s.eta, &s.etao, &s.D,    &s.zb,    &s.zbx, &s.zby, &s.zbc,  &s.qx,
          &s.qxo, &s.qy,   &s.qyo,  &s.u,    &s.uo,  &s.v,    &s.vo,   &s.hx,    &s.hy,  &s.ufy, &s.vfx,  &s.mx,
          &s.my,  &s.fre,  &s.frw,  &s.frs,  &s.frn, &s.fric, &s.visc, &s.viscc, &s.vxx, &s.vxy, &s.vyy,  &s.vyx,
          &s.lxw, &s.lxe,  &s.lxs,  &s.lxn,  &s.lyw, &s.lye,  &s.lys,  &s.lyn,   &s.kxw, &s.kxe, &s.kxp,  &s.kxs,
          &s.kxn, &s.kxq,  &s.kxr,  &s.kyw,  &s.kye, &s.kyp,  &s.kys,  &s.kyn,   &s.kyq, &s.kyr, &s.cxw,  &s.cxp,
          &s.cxe, &s.cxs,  &s.cxq,  &s.cxn,  &s.cyw, &s.cyq,  &s.cye,  &s.cys,   &s.cyp, &s.cyn, &s.dqxo, &s.dqyo,
          &s.dqx, &s.dqy,  &s.pgxo, &s.pgyo, &s.rqx, &s.rqy,  &s.etai, &s.qxi,   &s.qyi})
        f(*p);
}

} // namespace

void SedimentFields::allocate(int nx, int ny)
{
    for_sediment_fields(*this, [&](Field &f) { f.allocate(nx, ny); });
}

void ModelState::allocate_grid(int nx_cells, int ny_cells)
{
    nx = nx_cells;
    ny = ny_cells;
    for_grid_fields(*this, [&](Field &f) { f.allocate(nx, ny); });
    xsys.allocate(nx, ny);
    ysys.allocate(nx, ny);
    for (auto *w : {&incident.edge, &incident.face, &incident.cell2, &incident.cell2_old})
        w->assign(static_cast<std::size_t>(ny) + 2, 0.0f);
}

void ModelState::allocate_sediment()
{
    mask.allocate(nx, ny);
    msf.allocate(nx, ny);
    d50.allocate(nx, ny);
    sed.allocate(nx, ny);
}

std::size_t ModelState::field_bytes() const
{
    std::size_t n = 0;
    auto &self = const_cast<ModelState &>(*this);
    for_grid_fields(self, [&](Field &f) { n += f.bytes(); });
    for_sediment_fields(self.sed, [&](Field &f) { n += f.bytes(); });
    for (const Field *f : {&mask, &msf, &d50})
        n += f->bytes();
    for (const MomentumSystem *m : {&xsys, &ysys})
        for (const Field *f : {&m->apc, &m->apw, &m->ape, &m->aps, &m->apn, &m->rhs})
            n += f->bytes();
    return n;
}

std::size_t ModelState::grid_bytes(int nx, int ny, bool sediment)
{
    // Count the fields as allocate_grid and allocate_sediment size them.
    static ModelState probe;
    std::size_t fields = 0;
    for_grid_fields(probe, [&](Field &) { ++fields; });
    if (sediment) {
        for_sediment_fields(probe.sed, [&](Field &) { ++fields; });
        fields += 3; // mask, msf, d50
    }
    const std::size_t field =
        (static_cast<std::size_t>(nx) + 2) * (static_cast<std::size_t>(ny) + 2) * sizeof(float) + Field::padding_bytes;
    return fields * field + 2 * MomentumSystem::bytes_for(nx, ny);
}

bool switch_equals(const std::string &value, const char *word)
{
    const std::size_t n = std::strlen(word);
    if (value.size() < n || value.compare(0, n, word) != 0) return false;
    for (std::size_t k = n; k < value.size(); ++k)
        if (value[k] != ' ') return false;
    return true;
}

} // namespace vq
