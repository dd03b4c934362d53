#pragma once
// The named route sets: an INI-structured document whose sections are sets and whose values
// read "destination|mask[|...]". Keys are free names; only their order counts.

#include <cstddef>
#include <utility>
#include <vector>

#include "util/text.h"

namespace qor {

// A set holds at most as many keys as the route list has slots.
inline constexpr std::size_t kMaxRouteSetKeys = 2000;

// Why a line of a route-set source was left out.
enum class RouteSetProblem {
    NotInASet,      // a line outside any "[name]" section, or one without "="
    ReservedName,   // a section named like the global mode's own entry
    NotAnAddress,   // destination or mask not four plain decimal numbers
    MaskNotPrefix,  // a mask with holes, such as 255.0.255.0
    HostBitsSet,    // the destination has bits outside its mask, such as 10.1.0.0|255.0.0.0
    MissingMask,    // a value with a destination but no mask
    TooManyKeys,    // keys after the set's 2000th (reported once, at the first of them)
};

struct RouteSetNotice {
    text source;       // the source's name, as the notice shows it
    std::size_t line;  // counted from 1
    text content;      // the line as written, trimmed
    RouteSetProblem problem;
};

class RouteSets {
public:
    // An empty store: every set is unknown.
    RouteSets() = default;
    // Sections "[name]", lines "key=value"; blank lines and lines starting with ";" or "#" are
    // skipped. Section and key names compare without regard to ASCII case. Values are taken as
    // written.
    static RouteSets parse(text_view ini);
    // Like parse, but every value must be a route the host would take as given: a bad value
    // keeps its key with an empty value (its slot stays free, later routes keep their places)
    // and is reported in `notices`, as is every key after a set's 2000th, which is dropped.
    static RouteSets load(text_view ini, const text& source, std::vector<RouteSetNotice>& notices);

    // The sets of `later` replace the sets of the same name here, whole; sets new to this store
    // follow the existing ones in their own order.
    void merge(const RouteSets& later);

    // The set names in store order.
    std::vector<text> names() const;
    // The keys of `section` in file order; empty for an unknown section.
    std::vector<text> keys(text_view section) const;
    // The value of the first `key` of `section`; empty when absent.
    text value(text_view section, text_view key) const;

private:
    struct Section {
        text name;
        std::vector<std::pair<text, text>> entries;
    };
    const Section* find(text_view section) const;
    Section& section_named(const text& name);
    std::vector<Section> sections_;
};

// The global mode's entry of the mode selector; no route set may take its name.
inline constexpr char16_t kGlobalModeName[] = u"全局加速";

}  // namespace qor
