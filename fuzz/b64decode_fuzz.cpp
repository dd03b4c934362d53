/*
 * Decodes arbitrary UTF-16 text as Base64 and aborts if the output is longer than the input, holds
 * a unit above 255, or changes after encoding and decoding again.
 */
#include <cstdlib>

#include "fuzz/fuzz_input.h"
#include "wire/transforms.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qor::text input = qor::fuzz::utf16_units(data, size);
    const qor::text decoded = qor::b64decode(input);
    if (decoded.size() > input.size()) {
        std::abort();
    }
    for (char16_t c : decoded) {
        if (c > 255) {
            std::abort();
        }
    }
    if (qor::b64decode(qor::b64encode(decoded)) != decoded) {
        std::abort();
    }
    return 0;
}
