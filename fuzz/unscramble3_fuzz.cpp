/*
 * Feeds arbitrary UTF-16 text to unscramble3 under the default parameters to catch crashes, then
 * checks that the input bytes, read as Latin-1, survive scramble3 followed by unscramble3.
 */
#include <cstdlib>

#include "fuzz/fuzz_input.h"
#include "wire/deployment.h"
#include "wire/transforms.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& params = qor::default_deployment().scramble;
    (void)qor::unscramble3(qor::fuzz::utf16_units(data, size), params);
    // Any byte text the back end scrambles must come back unchanged.
    const qor::text plain =
        qor::from_latin1(std::string_view(reinterpret_cast<const char*>(data), size));
    if (qor::unscramble3(qor::scramble3(plain, params), params) != plain) {
        std::abort();
    }
    return 0;
}
