// The discovery reply, as any server on the path may send it.

#include "fuzz/fuzz_input.h"
#include "wire/discovery.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)qor::parse_discovery_reply(qor::fuzz::utf16_units(data, size));
    return 0;
}
