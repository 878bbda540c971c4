#include "run/openmp_waits.hpp"

#include <climits>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace vq {

namespace {

bool under_valgrind()
{
    const char *preload = std::getenv("LD_PRELOAD");
    return preload && std::strstr(preload, "vgpreload") != nullptr;
}

} // namespace

void bound_openmp_waits(char **argv)
{
#ifdef _OPENMP
    if (std::getenv("OMP_WAIT_POLICY") || std::getenv("GOMP_SPINCOUNT") || under_valgrind()) return;
    // Started again from the file /proc/self/exe names, not from that link
    // itself: the process takes its name from the file it runs, and `ps`,
    // `pgrep` and `top` should go on showing the program's name, not "exe".
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0 && setenv("GOMP_SPINCOUNT", openmp_spin, 1) == 0) {
        self[n] = '\0';
        execv(self, argv);
    }
    // Not started again (no /proc, or the file is gone): the run goes on
    // with the runtime's spin, and the programs it starts choose for
    // themselves.
    unsetenv("GOMP_SPINCOUNT");
#else
    (void)argv;
#endif
}

} // namespace vq
