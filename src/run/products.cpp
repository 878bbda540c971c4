#include "run/products.hpp"

#include <filesystem>

#include "io/errors.hpp"
#include "io/input_file.hpp"
#include "products/netcdf_output.hpp"

namespace vq {

std::size_t product_bytes_per_cell(const Options &o)
{
    std::size_t n = 0;
    if (o.maxima || o.netcdf) n += Maxima::fields * sizeof(float);
    if (o.netcdf) n += netcdf_bytes_per_cell;
    return n;
}

Products::Products(const Options &o)
{
    // The NetCDF file always carries the maxima; their grid files only come with --maxima.
    if (o.maxima || o.netcdf) {
        maxima_ = std::make_unique<Maxima>(o.maxima);
        order_.push_back(maxima_.get());
    }
    if (!o.gauges.empty()) {
        const std::string text = read_input_file(o.gauges, gauge_file_limit, "a gauge file");
        gauges_ = std::make_unique<GaugeRecorder>(o.gauges, parse_gauges(o.gauges, text));
        order_.push_back(gauges_.get());
    }
    if (o.boundary_out > 0) {
        boundary_ = std::make_unique<BoundaryRecorder>(o.boundary_out);
        order_.push_back(boundary_.get());
    }
    if (o.netcdf) {
        // a scenario prepared from GIS data says where its grid lies
        std::optional<Georef> georef;
        std::error_code ec;
        if (std::filesystem::exists(georef_file_name, ec)) georef = read_georef(georef_file_name);
        RunSettings settings;
        settings.inflow_file = o.inflow;
        // Recorded only where an options file or a set chose the scheme: a
        // run without them writes the file it always wrote.
        settings.record_options = !o.options_file.empty() || !o.scheme_set.empty();
        settings.options = o.in_effect;
        settings.options_file = o.options_file;
        settings.scheme_set = o.scheme_set;
        // a run that may be continued keeps the log it is built again from
        const bool continuable = o.checkpoint_every > 0.0f || !o.restart.empty();
        const std::string log = continuable ? netcdf_record_log_name : "";
        netcdf_ = make_netcdf_output(netcdf_file_name, maxima_.get(), o.boundary_out, std::move(georef), settings, log);
        if (netcdf_) order_.push_back(netcdf_.get());
    }
}

void Products::started(const RunView &s)
{
    for (RunObserver *p : order_)
        p->started(s);
}

void Products::stepped(const RunView &s)
{
    for (RunObserver *p : order_)
        p->stepped(s);
}

void Products::snapshot_written(const RunView &s, int n)
{
    for (RunObserver *p : order_)
        p->snapshot_written(s, n);
}

void Products::finished(const RunView &s)
{
    for (RunObserver *p : order_)
        p->finished(s);
}

} // namespace vq

namespace vq {

void Products::save(StateWriter &w)
{
    for (RunObserver *p : order_)
        p->save(w);
}

void Products::resume(const RunView &s, const StateReader &r)
{
    for (RunObserver *p : order_)
        p->resume(s, r);
}

void Products::released()
{
    for (RunObserver *p : order_)
        p->released();
}

} // namespace vq
