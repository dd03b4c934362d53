#include <filesystem>
#include <fstream>
#include <sstream>

#include "wire/transforms.h"

namespace qor {

namespace {

bool is_single_bmp_character(const text& t) {
    return t.size() == 1 && !(t[0] >= 0xD800 && t[0] <= 0xDFFF) && t[0] != 0xFFFD;
}

}  // namespace

void TraditionalTable::load_opencc_file_on_first_use(std::string path) {
    pending_ = std::make_unique<PendingFile>();
    pending_->path = std::move(path);
}

void TraditionalTable::load_pending() const {
    if (pending_) {
        std::call_once(pending_->once, [this] {
            const_cast<TraditionalTable*>(this)->load_opencc_file(pending_->path);
        });
    }
}

std::size_t TraditionalTable::size() const {
    load_pending();
    return map_.size();
}

bool TraditionalTable::load_opencc_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            continue;
        }
        const std::size_t candidate_end = line.find(' ', tab + 1);
        const text simplified = from_utf8(std::string_view(line).substr(0, tab));
        const text traditional = from_utf8(std::string_view(line).substr(
            tab + 1,
            candidate_end == std::string::npos ? std::string::npos : candidate_end - tab - 1));
        // The conversion must keep the text's length, so characters outside the BMP and
        // multi-character entries are left out; the first entry for a character wins.
        if (is_single_bmp_character(simplified) && is_single_bmp_character(traditional)) {
            map_.emplace(simplified[0], traditional[0]);
        }
    }
    return true;
}

const char* TraditionalTable::default_path() {
    // Some distributions ship the table as text; Debian ships only the compiled dictionary, which
    // the build converts (opencc_dict) into a text copy beside the program's generated files.
    static const char* const candidates[] = {
        "/usr/share/opencc/STCharacters.txt",
#ifdef QOR_OPENCC_TEXT_TABLE
        QOR_OPENCC_TEXT_TABLE,
#endif
    };
    for (const char* candidate : candidates) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec)) {
            return candidate;
        }
    }
    return candidates[std::size(candidates) - 1];
}

text TraditionalTable::to_traditional(text_view s) const {
    load_pending();
    text out(s);
    for (char16_t& c : out) {
        if (c < 0x80) {
            continue;
        }
        const auto it = map_.find(c);
        if (it != map_.end()) {
            c = it->second;
        }
    }
    return out;
}

}  // namespace qor
