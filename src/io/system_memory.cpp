/*
 * Takes separate readings of the memory still to be had, from /proc, the control group's files and
 * the process's own limit, and keeps the smallest with a text that names it. A limit that is not
 * set counts as the largest size_t, so it loses every comparison, and one already used up counts
 * as 0. Nothing is kept between calls: the files are read again each time.
 */
#include "io/system_memory.hpp"

#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

namespace vq {

namespace {

constexpr std::size_t unlimited = std::numeric_limits<std::size_t>::max();

// "MemAvailable:  22861012 kB" of /proc/meminfo.
std::size_t system_available()
{
    std::ifstream f("/proc/meminfo");
    std::string key, unit;
    std::size_t kib = 0;
    // Reads words in threes, not lines: "MemAvailable:", 22861012, "kB" gives 23409676288 bytes.
    // Without that key the loop ends at the first triple that does not parse, and the free pages
    // are counted instead.
    while (f >> key >> kib >> unit)
        if (key == "MemAvailable:") return kib * 1024;
    const long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? static_cast<std::size_t>(pages) * static_cast<std::size_t>(size) : unlimited;
}

std::size_t read_number(const char *path)
{
    std::ifstream f(path);
    std::string t;
    // A file that cannot be read gives the same answer as "max", so the caller decides what that
    // means.
    if (!(f >> t) || t == "max") return unlimited;
    std::size_t n = 0;
    std::istringstream(t) >> n;
    return n;
}

// memory.max - memory.current of the process's control group (version 2).
std::size_t group_available()
{
    std::ifstream f("/proc/self/cgroup");
    std::string line, path;
    // Version 1 hierarchies have lines with other prefixes; "0::/a/b" leaves "/a/b".
    while (std::getline(f, line))
        if (line.rfind("0::", 0) == 0) path = line.substr(3);
    if (path.empty()) return unlimited;
    const std::string dir = "/sys/fs/cgroup" + (path == "/" ? std::string() : path);
    const std::size_t max = read_number((dir + "/memory.max").c_str());
    if (max == unlimited) return unlimited;
    const std::size_t used = read_number((dir + "/memory.current").c_str());
    // Usage that cannot be read counts as nothing left, the cautious side; the comparison also
    // keeps the unsigned difference from wrapping.
    return used == unlimited || used >= max ? 0 : max - used;
}

// RLIMIT_AS less the address space the process holds already.
std::size_t address_space_available()
{
    rlimit r{};
    if (getrlimit(RLIMIT_AS, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return unlimited;
    std::ifstream f("/proc/self/statm");
    std::size_t pages = 0;
    f >> pages;
    const std::size_t used = pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t limit = static_cast<std::size_t>(r.rlim_cur);
    return used >= limit ? 0 : limit - used;
}

} // namespace

AvailableMemory available_memory()
{
    AvailableMemory m{system_available(), "available on the system"};
    const std::size_t group = group_available(), space = address_space_available();
    if (group < m.bytes) m = {group, "left by the memory limit of the process's control group"};
    if (space < m.bytes) m = {space, "left by the address-space limit (ulimit -v)"};
    return m;
}

std::string bytes_text(std::size_t bytes)
{
    char buf[32];
    const double b = static_cast<double>(bytes);
    if (b >= 1024.0 * 1024.0 * 1024.0)
        std::snprintf(buf, sizeof buf, "%.1f GiB", b / (1024.0 * 1024.0 * 1024.0));
    else
        std::snprintf(buf, sizeof buf, "%.1f MiB", b / (1024.0 * 1024.0));
    return buf;
}

} // namespace vq
