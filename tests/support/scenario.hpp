#pragma once
// Small scenario folders written by the tests themselves, and a way to run
// the program in one.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "io/grid_file.hpp"
#include "state/field.hpp"

namespace vq::testing {

namespace fs = std::filesystem;

// A fresh, empty folder below the system's temporary folder.
inline fs::path fresh_folder(const std::string &name)
{
    fs::path p = fs::temp_directory_path() / ("vq_test_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

inline void write_file(const fs::path &p, const std::string &text)
{
    std::ofstream f(p, std::ios::binary);
    f << text;
}

inline std::string read_file(const fs::path &p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// A grid file with value(i, j) for every cell.
inline void write_grid(const fs::path &p, int nx, int ny, float dx, int decimals,
                       const std::function<float(int, int)> &value)
{
    std::string out;
    append_header(out, GridHeader{nx, ny, 0.0f, 0.0f, dx});
    for (int i = 1; i <= nx; ++i)
        for (int j = 1; j <= ny; ++j) {
            char buf[8];
            format_fixed(buf, value(i, j), 8, decimals);
            out.append(buf, 8);
            if (j % 10 == 0 || j == ny) out += '\n';
        }
    write_file(p, out);
}

struct RunResult {
    int status = -1;
    std::string out, err;
};

// Runs the program in `dir` with no arguments.
// Runs `program` in `dir` with `args`, standard output and error captured.
inline RunResult run_in(const fs::path &dir, const std::string &program, const std::string &args)
{
    const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
    const std::string cmd =
        "cd '" + dir.string() + "' && '" + program + "' " + args + " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int rc = std::system(cmd.c_str());
    RunResult r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = read_file(out);
    r.err = read_file(err);
    fs::remove(out);
    fs::remove(err);
    return r;
}

inline RunResult run_program(const fs::path &dir, const std::string &args = "")
{
    return run_in(dir, VQ_BINARY, args);
}

// A control file for a run without sediment.
inline std::string control_text(const std::string &times, const std::string &inflow, const std::string &series,
                                const std::string &tail = "rough.dat\n0 0.0\nocc.dat\nno\n",
                                const std::string &bathy = "bathy.dat\n0\n0 0.0009\n")
{
    return times + "\n" + inflow + "\n" + series + "\n" + bathy + tail;
}

} // namespace vq::testing
