#pragma once
// Maxima of a run, per cell over every time step: the largest water depth, speed
// and momentum flux, the largest products of depth and speed that flood hazard
// is rated by, the arrival time and the time wet.
//
// The largest depth and the largest speed of a cell seldom come in the same
// step, so a hazard rated from the two maxima overstates it. The products are
// kept as the flow had them at one step:
//   depth-velocity product   d v              (m^2/s)
//   hazard rating            d (v + 0.5 m/s)  (m^2/s, without a debris factor)
#include <array>
#include <utility>

#include "products/run_observer.hpp"
#include "state/field.hpp"

namespace vq {

class Maxima : public RunObserver {
  public:
    // Arrival time of a cell the flood never reached.
    static constexpr float never_reached = -1.0f;
    // Surface rise that marks the arrival in a cell that was wet at the start.
    static constexpr float arrival_rise = 0.05f;
    // Speed added to the flow's in the hazard rating d (v + 0.5): the hazard
    // of shallow still water, m/s.
    static constexpr float rating_speed_offset = 0.5f;
    // Decimals of the grid files: depths, speeds and fluxes; times.
    static constexpr int value_decimals = 3;
    static constexpr int time_decimals = 1;
    // The grids the maxima hold, for the memory of a run.
    static constexpr std::size_t fields = 9;

    // With write_grid_files the maxima go to output/*.mdt at the end of the run.
    explicit Maxima(bool write_grid_files) : write_grid_files_(write_grid_files) {}

    void started(const RunView &s) override;
    void stepped(const RunView &s) override;
    void finished(const RunView &s) override;
    void save(StateWriter &w) override;
    void resume(const RunView &s, const StateReader &r) override;

    // Valid after finished(). Cells never wet hold 0, and never_reached for
    // their arrival time.
    const Field &max_depth() const { return hmax_; }
    const Field &max_speed() const { return smax_; }
    const Field &max_momentum_flux() const { return fmax_; }
    const Field &max_depth_velocity() const { return dvmax_; }
    const Field &max_hazard_rating() const { return hrmax_; }
    const Field &arrival_time() const { return arrival_; }
    const Field &time_wet() const { return twet_; }

  private:
    // Every field of the maxima, by its name in a checkpoint, but the
    // arrival level, which follows from the initial state.
    std::array<std::pair<const char *, Field *>, 8> saved_fields()
    {
        return {{{"maxima.depth", &hmax_},
                 {"maxima.speed", &smax_},
                 {"maxima.momentum_flux", &fmax_},
                 {"maxima.depth_velocity", &dvmax_},
                 {"maxima.hazard_rating", &hrmax_},
                 {"maxima.arrival", &arrival_},
                 {"maxima.time_wet", &twet_},
                 {"maxima.wet_since", &wet_since_}}};
    }
    bool write_grid_files_;
    Field hmax_, smax_, fmax_, dvmax_, hrmax_, arrival_, twet_;
    // Surface that marks the arrival in a cell wet at the start; infinity in a
    // cell dry at the start, whose arrival is its first 0.1 m of water.
    Field arrival_level_;
    // Start of the current wet spell, or -1 while the cell is dry. Spells are
    // added to twet_ when they end: one subtraction of two clock values per
    // spell, free of the drift of summing every step.
    Field wet_since_;
    float last_time_ = 0.0f;
    bool speed_is_squared_ = true;
};

// Writes the seven grid files of the maxima into output/.
void write_maxima_files(const RunView &s, const Maxima &m);

} // namespace vq
