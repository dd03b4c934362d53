#pragma once
// The record of one line tree node, made from the catalogue when an area is listed.

#include <cstdint>

#include "util/text.h"

namespace qor {

// Identifies a node of the line tree; 0 names no node. Ids are never reused, so a node that was
// cleared from the tree is simply not found any more.
using line_node_id = std::uint64_t;

struct ps {
    text ip;             // server address, unscrambled
    text name;           // the catalogue key
    text delay = u"NA";  // measured milliseconds as decimal text, or a failure word
    text lostpacket;
    text sendtimes;
    std::int32_t losttimes = 0;
    text onlinerate;
    text l2tpstatus;
    text marknum;  // line type code, decides how the dial credentials are obtained
};

}  // namespace qor
