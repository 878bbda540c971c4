// A run continued from the saved state agrees with the uninterrupted run in
// every field of the model state, to the last bit: what is not saved really
// is derived. And every field of the state is either saved or declared
// derived.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <unistd.h>

#include "run/saved_state.hpp"
#include "run/start_up.hpp"
#include "run/time_loop.hpp"
#include "support/quiet_schedule.hpp"
#include "support/scenario.hpp"

namespace vq::testing {
namespace {

constexpr int nx = 40, ny = 20;
constexpr float dx = 10.0f;

// A shelf rising to a beach with a block of buildings, which the wave floods
// and leaves again within the run.
float bed(int i, int)
{
    return i < 25 ? -3.0f : -3.0f + 0.4f * static_cast<float>(i - 25);
}

fs::path scenario(const std::string &name, bool sediment)
{
    const fs::path d = fresh_folder(name);
    write_grid(d / "bathy.dat", nx, ny, dx, 2, bed);
    write_grid(d / "occ.dat", nx, ny, dx, 2,
               [](int i, int j) { return i > 31 && i < 36 && j > 6 && j < 14 ? 50.0f : 0.0f; });
    const std::string head = "0.5 40.0 5.0\n1.0 0.8 5\n0.0 1.5 0.5 -0.5 0.0\nbathy.dat\n0\n0 0.0009\nnone\n1 "
                             "0.0\nocc.dat\n";
    if (sediment) {
        write_grid(d / "mask.dat", nx, ny, dx, 2, [](int i, int) { return i <= 2 ? 1.0f : 0.0f; });
        write_file(d / "vornaquell.ctl", head + "yes\nmask.dat\n0 8.0\nnone\n0.0002\nnone\n0.4\n2.65\n");
    } else {
        write_file(d / "vornaquell.ctl", head + "no\n");
    }
    fs::create_directories(d / "output");
    return d;
}

// The model state of the scenario in `dir` after its start-up.
void start(ModelState &s, const fs::path &dir, const SchemeOptions &scheme)
{
    const fs::path here = fs::current_path();
    fs::current_path(dir);
    s.scheme = scheme;
    ::testing::internal::CaptureStdout();
    start_up(s);
    ::testing::internal::GetCapturedStdout();
    fs::current_path(here);
}

void steps(ModelState &s, Schedule &sch, int n)
{
    sch.sediment = s.has_sediment() && switch_equals(s.control.sedsw, "yes");
    for (int k = 0; k < n; ++k)
        time_step(s, sch);
}

struct Case {
    const char *name;
    bool sediment;
    SchemeOptions scheme;
};

TEST(SavedState, ContinuedRunAgreesInEveryField)
{
    SchemeOptions walls;
    walls.absorbing_inflow = true;
    walls.side_walls = true;
    walls.sea_friction = true;
    SchemeOptions pressure; // whose solve starts from the pressure of the step before
    pressure.non_hydrostatic = true;
    const Case cases[] = {{"plain", false, {}},
                          {"sediment", true, {}},
                          {"absorbing_walls", true, walls},
                          {"non_hydrostatic", false, pressure}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = scenario(std::string("saved_") + c.name, c.sediment);
        static ModelState a, b; // large: off the stack
        a = ModelState();
        b = ModelState();
        start(a, dir, c.scheme);
        Schedule sa = quiet(), sb = quiet();
        steps(a, sa, 60); // past the arrival of the wave on the beach
        StateWriter w;
        save_model_state(a, w);
        const StateReader r = StateReader::from_bytes(w.bytes(), "memory");
        start(b, dir, c.scheme);
        restore_model_state(b, r);
        steps(a, sa, 40);
        steps(b, sb, 40);
        EXPECT_EQ(a.clock.time, b.clock.time);
        EXPECT_EQ(a.clock.dt, b.clock.dt);
        auto fa = saved_fields(a), fb = saved_fields(b);
        auto da = derived_fields(a), db = derived_fields(b);
        fa.insert(fa.end(), da.begin(), da.end());
        fb.insert(fb.end(), db.begin(), db.end());
        ASSERT_EQ(fa.size(), fb.size());
        for (std::size_t k = 0; k < fa.size(); ++k) {
            const Field &x = *fa[k].field, &y = *fb[k].field;
            ASSERT_EQ(x.value_bytes(), y.value_bytes()) << fa[k].name;
            if (x.value_bytes() > 0) { // the sediment fields of a run without sediment hold nothing
                EXPECT_EQ(std::memcmp(x.data(), y.data(), x.value_bytes()), 0) << fa[k].name << " differs";
            }
        }
        fs::remove_all(dir);
    }
}

TEST(SavedState, EveryFieldIsSavedOrDerived)
{
    static ModelState s;
    s.allocate_grid(7, 5);
    s.allocate_sediment();
    std::set<const Field *> listed;
    for (const auto &list : {saved_fields(s), derived_fields(s)})
        for (const NamedField &f : list) {
            EXPECT_TRUE(listed.insert(f.field).second) << f.name << " is listed twice";
        }
    std::size_t bytes = 0;
    for (const Field *f : listed)
        bytes += f->bytes();
    // a field the state holds and neither list names shows as bytes missing
    EXPECT_EQ(bytes, s.field_bytes() + s.x.system.bx.bytes() + s.y.system.bx.bytes());
}

} // namespace
} // namespace vq::testing
