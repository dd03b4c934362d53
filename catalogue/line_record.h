#pragma once
// The record of one line: what the tree shows and sorts by, and what a ping or dial reads. The
// tree keeps its nodes compact (catalogue/line_tree.h) and makes such a record only when asked.

#include <cstdint>

#include "util/text.h"

namespace qor {

// Identifies a node of the line tree; 0 names no node. Ids are never reused, so a node that was
// cleared from the tree is simply not found any more.
using line_node_id = std::uint64_t;

// The server address stays scrambled as the catalogue has it until the line is pinged or dialled
// (line_address), and the two text fields that nothing ever writes are not kept at all.
struct ps {
    text scrambled_server;  // field 0 of the catalogue value, as sent
    text name;              // the catalogue key
    text delay = u"NA";     // measured milliseconds as decimal text, or a failure word
    std::int32_t losttimes = 0;
    text onlinerate;
    text l2tpstatus;
    text marknum;  // line type code, decides how the dial credentials are obtained
};

}  // namespace qor
