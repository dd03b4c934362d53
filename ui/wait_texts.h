#pragma once
// The line a window's status text shows while it waits for the back end's reply.

#include "ui/languages.h"

namespace qor::wait_texts {

inline constexpr TextPair kWaitingForServer{u"正在与服务器通信，请稍候……",
                                            u"Talking to the server, please wait..."};

}  // namespace qor::wait_texts
