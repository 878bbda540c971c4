// Any text as a control file: it is read or rejected with an InputError,
// never a crash, a hang or an access out of bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "input/control_file.hpp"
#include "io/errors.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    vq::ModelState s;
    try {
        vq::read_control_records(s, "vornaquell.ctl", std::string_view(reinterpret_cast<const char *>(data), size));
        (void)vq::echo_text(s);
    } catch (const vq::InputError &) {
    }
    return 0;
}
