#include <cstdlib>
#include <string>

#include "wire/deployment.h"
#include "wire/transforms.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto parsed =
        qor::parse_deployment(std::string_view(reinterpret_cast<const char*>(data), size),
                              qor::default_deployment(), &error);
    if (!parsed) {
        if (error.empty()) {
            std::abort();
        }
        return 0;
    }
    // Whatever a file sets, the accepted parameters must still unscramble what they scramble.
    // Scrambling grows the text by a third per plain round, so only modest round counts are
    // worth the fuzzer's time.
    if (parsed->scramble.r > 8) {
        return 0;
    }
    const qor::text sample = u"192.168.1.1";
    if (qor::unscramble3(qor::scramble3(sample, parsed->scramble), parsed->scramble) != sample ||
        qor::unscramble5(qor::scramble5(sample, parsed->scramble, u""), parsed->scramble) !=
            sample) {
        std::abort();
    }
    return 0;
}
