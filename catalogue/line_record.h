#pragma once
// The record of one line tree node, made from the catalogue when an area is listed.

#include <cstdint>

#include "util/text.h"

namespace qor {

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
