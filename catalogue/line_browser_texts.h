#pragma once
// Texts of the line browser and the line list refresh.

#include "ui/languages.h"

namespace qor::line_browser_texts {

inline constexpr TextPair kCloseSpeedTestFirst{u"请先关闭测速", u"please close bat speed"};
inline constexpr TextPair kCurrentLine{u"当前节点：", u"Line:"};
inline constexpr TextPair kRefreshFailed{
    u"无法更新服务器列表，请稍后再试", u"Unable to update the server list, please try again later"};

}  // namespace qor::line_browser_texts
