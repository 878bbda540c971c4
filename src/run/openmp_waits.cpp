#include "run/openmp_waits.hpp"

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
    if (setenv("GOMP_SPINCOUNT", openmp_spin, 1) != 0) return;
    execv("/proc/self/exe", argv);
    // Not started again (no /proc): the run goes on with the runtime's spin,
    // and the programs it starts choose for themselves.
    unsetenv("GOMP_SPINCOUNT");
#else
    (void)argv;
#endif
}

} // namespace vq
