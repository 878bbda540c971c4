/*
 * Works out what percentage of each site cell is covered by building footprints.
 * building_occupancy reads the polygons, brings them into the site's CRS and joins those that meet
 * into groups with a union-find. Each group is dissolved into one shape first, so ground under two
 * footprints is counted once. The rings then go to add_ring_area in cell units, rows counted from
 * the north, which cuts them by row and by column and adds the pieces to a shared area array. That
 * array becomes percentages only at the end, when outer rings and holes have all been summed.
 */
#include "occupancy.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include <ogr_api.h>

#include "io/errors.hpp"
#include "map/gdal_handles.hpp"

namespace vq::prepare {

namespace {

struct Pt {
    double x, y;
};

// One pass of Sutherland-Hodgman: keeps the part of `in` on the side of the
// line coord(axis) = limit given by `keep_below`.
void clip(const std::vector<Pt> &in, std::vector<Pt> &out, bool along_x, double limit, bool keep_below)
{
    // `out` is emptied before `in` is read, so the two must be different vectors.
    out.clear();
    const std::size_t n = in.size();
    if (n == 0) return;
    // A point exactly on the line is inside for either side, so neighbouring cells both keep a
    // shared edge; it adds no area to either.
    const auto inside = [&](const Pt &p) {
        const double v = along_x ? p.x : p.y;
        return keep_below ? v <= limit : v >= limit;
    };
    const auto cut = [&](const Pt &a, const Pt &b) {
        const double va = along_x ? a.x : a.y, vb = along_x ? b.x : b.y;
        // Called only when one end is inside and the other is not, so va and vb differ and the
        // division holds.
        const double t = (limit - va) / (vb - va);
        // The coordinate across the line is then set to the limit itself, so that rounding cannot
        // leave the point beside it.
        Pt p{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
        (along_x ? p.x : p.y) = limit;
        return p;
    };
    // Starting from the last point makes the closing edge the first one looked at, so the ring
    // needs no repeated end point.
    Pt prev = in[n - 1];
    bool prev_in = inside(prev);
    for (const Pt &cur : in) {
        const bool cur_in = inside(cur);
        if (cur_in) {
            if (!prev_in) out.push_back(cut(prev, cur));
            out.push_back(cur);
        } else if (prev_in) {
            out.push_back(cut(prev, cur));
        }
        prev = cur;
        prev_in = cur_in;
    }
}

// Signed area of a polygon, with the last point joined to the first by the modulo. The sign
// follows the sense of rotation: (0,0), (1,0), (1,1), (0,1) gives +1, the reverse order -1.
double shoelace(const std::vector<Pt> &p)
{
    double a = 0.0;
    for (std::size_t k = 0, n = p.size(); k < n; ++k) {
        const Pt &u = p[k];
        const Pt &w = p[(k + 1) % n];
        a += u.x * w.y - w.x * u.y;
    }
    return 0.5 * a;
}

// Union-find of the footprints that overlap.
int root(std::vector<int> &parent, int a)
{
    while (parent[static_cast<std::size_t>(a)] != a) {
        // Each step hangs the node on its grandparent, which shortens the chain for later
        // searches.
        parent[static_cast<std::size_t>(a)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(a)])];
        a = parent[static_cast<std::size_t>(a)];
    }
    return a;
}

} // namespace

// Adds to each cell `sign` times the part of it the ring covers. Coordinates are in cell units, so
// a full cell counts 1. `area` is row by row with cols * rows values, and is added to, not reset.
void add_ring_area(const std::vector<double> &x, const std::vector<double> &y, int cols, int rows, double sign,
                   std::vector<double> &area)
{
    std::vector<Pt> ring(x.size());
    for (std::size_t k = 0; k < x.size(); ++k)
        ring[k] = {x[k], y[k]};
    if (ring.size() > 1 && ring.front().x == ring.back().x && ring.front().y == ring.back().y) ring.pop_back();
    if (ring.size() < 3) return;
    double y0 = ring[0].y, y1 = y0;
    for (const Pt &p : ring) {
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    // A ring from y = 2.3 to 4.6 touches rows 2 to 4. One wholly above or below the grid gives r0
    // > r1 and the loop does not run.
    const int r0 = std::max(0, static_cast<int>(std::floor(y0))),
              r1 = std::min(rows - 1, static_cast<int>(std::floor(y1)));
    std::vector<Pt> a, strip, b, cell;
    for (int r = r0; r <= r1; ++r) {
        // First the part of the ring within row r, then that strip is cut into cells. The columns
        // are taken from the strip, not the ring, so a long slanting building visits few cells it
        // does not touch.
        clip(ring, a, false, r, false);
        clip(a, strip, false, r + 1.0, true);
        if (strip.size() < 3) continue;
        double sx0 = strip[0].x, sx1 = sx0;
        for (const Pt &p : strip) {
            sx0 = std::min(sx0, p.x);
            sx1 = std::max(sx1, p.x);
        }
        const int c0 = std::max(0, static_cast<int>(std::floor(sx0)));
        const int c1 = std::min(cols - 1, static_cast<int>(std::floor(sx1)));
        for (int c = c0; c <= c1; ++c) {
            clip(strip, b, true, c, false);
            clip(b, cell, true, c + 1.0, true);
            if (cell.size() < 3) continue;
            // The absolute value makes the ring's sense of rotation irrelevant; only `sign` tells
            // a hole from an outline. Where a concave ring falls into several pieces, the clip
            // joins them by edges along the cut, which enclose no area.
            area[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(c)] +=
                sign * std::fabs(shoelace(cell));
        }
    }
}

Occupancy building_occupancy(const BuildingsInput &in, const Site &site)
{
    init_gdal();
    CPLErrorReset();
    Dataset ds(GDALOpenEx(in.file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
    if (!ds) throw InputError(in.file + ": cannot be read as a vector layer: " + gdal_error("unknown format"));
    OGRLayerH layer =
        in.layer.empty() ? GDALDatasetGetLayer(ds.get(), 0) : GDALDatasetGetLayerByName(ds.get(), in.layer.c_str());
    if (!layer)
        throw InputError(in.file +
                         (in.layer.empty() ? std::string(": holds no layer") : ": has no layer \"" + in.layer + "\""));
    // The filter acts on the reading loop below, so `features` counts only what it lets through.
    if (!in.where.empty() && OGR_L_SetAttributeFilter(layer, in.where.c_str()) != OGRERR_NONE)
        throw InputError(in.file + ": attribute filter \"" + in.where + "\" refused: " + gdal_error());

    Srs site_srs(OSRNewSpatialReference(nullptr));
    OSRSetFromUserInput(site_srs.get(), site.crs_wkt.c_str());
    OSRSetAxisMappingStrategy(site_srs.get(), OAMS_TRADITIONAL_GIS_ORDER);
    Transform to_site;
    // A layer without a CRS is taken to be in the site's already.
    if (OGRSpatialReferenceH ls = OGR_L_GetSpatialRef(layer)) {
        Srs s(OSRClone(ls));
        OSRSetAxisMappingStrategy(s.get(), OAMS_TRADITIONAL_GIS_ORDER);
        if (!OSRIsSame(s.get(), site_srs.get())) {
            to_site.reset(OCTNewCoordinateTransformation(s.get(), site_srs.get()));
            if (!to_site)
                throw InputError(in.file + ": its CRS cannot be transformed into the site's: " + gdal_error());
        }
    }

    // the footprints on the site, in its CRS
    std::vector<Geometry> polys;
    // boxes[k] belongs to polys[k]; the two must grow together.
    std::vector<OGREnvelope> boxes;
    long features = 0;
    OGR_L_ResetReading(layer);
    for (Feature f(OGR_L_GetNextFeature(layer)); f; f.reset(OGR_L_GetNextFeature(layer))) {
        // Counted before the tests that skip a feature, so an empty layer, an error, can be told
        // from one with nothing on the site, a warning.
        ++features;
        OGRGeometryH g0 = OGR_F_GetGeometryRef(f.get());
        if (!g0) continue;
        const OGRwkbGeometryType t = wkbFlatten(OGR_G_GetGeometryType(g0));
        if (t != wkbPolygon && t != wkbMultiPolygon && t != wkbCurvePolygon && t != wkbMultiSurface) continue;
        // The conversion takes over the geometry it is given, hence the clone: the original still
        // belongs to the feature.
        Geometry g(OGR_G_ForceToMultiPolygon(OGR_G_Clone(g0)));
        if (to_site && OGR_G_Transform(g.get(), to_site.get()) != OGRERR_NONE)
            throw InputError(in.file + ": feature " + std::to_string(OGR_F_GetFID(f.get())) +
                             " cannot be transformed into the site's CRS");
        // An outline that crosses itself can make the GEOS tests and unions below fail. If the
        // repair gives nothing, the shape is kept as it was.
        if (!OGR_G_IsValid(g.get())) {
            Geometry fixed(OGR_G_MakeValid(g.get()));
            if (fixed) g.reset(OGR_G_ForceToMultiPolygon(fixed.release()));
        }
        OGREnvelope e;
        OGR_G_GetEnvelope(g.get(), &e);
        // A box that only touches the site's edge is left out as well, as it covers no ground
        // there.
        if (e.MaxX <= site.xmin || e.MinX >= site.xmax || e.MaxY <= site.ymin || e.MinY >= site.ymax) continue;
        boxes.push_back(e);
        polys.push_back(std::move(g));
    }
    if (features == 0)
        throw InputError(in.file + ": the layer is empty" +
                         (in.where.empty() ? std::string() : " with the filter \"" + in.where + "\""));

    if (polys.empty())
        std::fprintf(stderr, "vornaquell-prepare: warning: %s: none of its %ld footprints lies on the site\n",
                     in.file.c_str(), features);

    // merge the footprints that overlap: candidates by their boxes, on buckets
    // of the site grid, then GEOS decides
    const int n = static_cast<int>(polys.size());
    // A footprint whose parent is itself is the root of its group; at the start each is a group of
    // its own.
    std::vector<int> parent(static_cast<std::size_t>(n));
    std::iota(parent.begin(), parent.end(), 0);
    {
        // Buckets are 8 cells wide: with dx = 2 m and a site 100 m across, 16 m each and 7
        // columns. Only footprints that share a bucket are compared.
        const double bucket = 8.0 * site.dx;
        const int bc = std::max(1, static_cast<int>(std::ceil((site.xmax - site.xmin) / bucket)));
        const int br = std::max(1, static_cast<int>(std::ceil((site.ymax - site.ymin) / bucket)));
        std::vector<std::vector<int>> buckets(static_cast<std::size_t>(bc) * static_cast<std::size_t>(br));
        const auto span = [&](double lo, double hi, double o, int m, int &a, int &b) {
            // Clamping puts what sticks out of the site into the edge buckets. It keeps the order
            // of positions, so two boxes that overlap still share a bucket.
            a = std::clamp(static_cast<int>(std::floor((lo - o) / bucket)), 0, m - 1);
            b = std::clamp(static_cast<int>(std::floor((hi - o) / bucket)), 0, m - 1);
        };
        for (int k = 0; k < n; ++k) {
            const OGREnvelope &e = boxes[static_cast<std::size_t>(k)];
            int c0, c1, r0, r1;
            span(e.MinX, e.MaxX, site.xmin, bc, c0, c1);
            span(e.MinY, e.MaxY, site.ymin, br, r0, r1);
            for (int r = r0; r <= r1; ++r)
                for (int c = c0; c <= c1; ++c) {
                    auto &list = buckets[static_cast<std::size_t>(r) * static_cast<std::size_t>(bc) +
                                         static_cast<std::size_t>(c)];
                    for (const int other : list) {
                        const OGREnvelope &o = boxes[static_cast<std::size_t>(other)];
                        if (o.MaxX < e.MinX || o.MinX > e.MaxX || o.MaxY < e.MinY || o.MinY > e.MaxY) continue;
                        // Two footprints already in one group need no further test; this saves the
                        // costly GEOS call when they meet again in another bucket.
                        if (root(parent, k) == root(parent, other)) continue;
                        // Holds for footprints that merely touch too, so houses sharing a wall end
                        // up in one group.
                        if (OGR_G_Intersects(polys[static_cast<std::size_t>(k)].get(),
                                             polys[static_cast<std::size_t>(other)].get()))
                            parent[static_cast<std::size_t>(root(parent, k))] = root(parent, other);
                    }
                    // Added after the comparison, so a footprint is not tested against itself and
                    // later ones find it here.
                    list.push_back(k);
                }
        }
    }
    // Indexed by the root; the lists of footprints that are not roots stay empty and are skipped
    // below.
    std::vector<std::vector<int>> groups(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        groups[static_cast<std::size_t>(root(parent, k))].push_back(k);

    Occupancy out;
    out.footprints = n;
    std::vector<double> area(static_cast<std::size_t>(site.cols) * static_cast<std::size_t>(site.rows), 0.0);
    std::vector<double> xs, ys;
    const auto add_polygon = [&](OGRGeometryH poly) {
        for (int ring = 0; ring < OGR_G_GetGeometryCount(poly); ++ring) {
            OGRGeometryH rg = OGR_G_GetGeometryRef(poly, ring);
            const int m = OGR_G_GetPointCount(rg);
            xs.resize(static_cast<std::size_t>(m));
            ys.resize(static_cast<std::size_t>(m));
            for (int p = 0; p < m; ++p) {
                // cell units, rows counted from the north as the site's values are
                xs[static_cast<std::size_t>(p)] = (OGR_G_GetX(rg, p) - site.xmin) / site.dx;
                // With ymax = 1000 and dx = 10, y = 975 gives 2.5, the middle of row 2.
                ys[static_cast<std::size_t>(p)] = (site.ymax - OGR_G_GetY(rg, p)) / site.dx;
            }
            // In an OGR polygon ring 0 is the outline and the others are holes, so a courtyard is
            // taken off again.
            add_ring_area(xs, ys, site.cols, site.rows, ring == 0 ? 1.0 : -1.0, area);
        }
    };
    const auto add_multi = [&](OGRGeometryH g) {
        const OGRwkbGeometryType t = wkbFlatten(OGR_G_GetGeometryType(g));
        if (t == wkbPolygon) {
            add_polygon(g);
        } else {
            for (int k = 0; k < OGR_G_GetGeometryCount(g); ++k) {
                OGRGeometryH part = OGR_G_GetGeometryRef(g, k);
                // A repair or union can leave lines or points among the parts; they have no area
                // and are passed over.
                if (wkbFlatten(OGR_G_GetGeometryType(part)) == wkbPolygon) add_polygon(part);
            }
        }
    };
    for (const auto &group : groups) {
        if (group.empty()) continue;
        if (group.size() == 1) {
            add_multi(polys[static_cast<std::size_t>(group[0])].get());
            continue;
        }
        ++out.merged_groups;
        // A clone, since u is replaced by each union while polys keeps its own geometry.
        Geometry u(OGR_G_Clone(polys[static_cast<std::size_t>(group[0])].get()));
        for (std::size_t k = 1; k < group.size(); ++k) {
            Geometry next(OGR_G_Union(u.get(), polys[static_cast<std::size_t>(group[k])].get()));
            if (!next) throw InputError(in.file + ": overlapping footprints cannot be merged: " + gdal_error());
            u = std::move(next);
        }
        add_multi(u.get());
    }
    out.percent.resize(area.size());
    // A share of 0.25 becomes 25. The clamp also takes up rounding in the sums, which can end just
    // below 0 or just above 1.
    for (std::size_t k = 0; k < area.size(); ++k)
        out.percent[k] = std::clamp(100.0 * area[k], 0.0, 100.0);
    return out;
}

} // namespace vq::prepare
