/*
 * Texts for the password window, as Chinese and English pairs.
 */
#pragma once
// Texts of the password window: captions of its show step, refusals and replies.

#include "ui/languages.h"

namespace qor::form4_texts {

inline constexpr TextPair kCaption{u"修改密码", u"Update Password"};
inline constexpr TextPair sLabel1{u"用户名:", u"UserID:"};
inline constexpr TextPair sLabel2{u"旧密码:", u"Password:"};
inline constexpr TextPair sLabel3{u"新密码:", u"New Password:"};
inline constexpr TextPair sLabel4{u"确认密码:", u"Confirm Password:"};
inline constexpr TextPair sButton1{u"修改", u"Submit"};

// The English text says only "Password", while the label it refers to is the old password box.
inline constexpr TextPair kOldPasswordEmpty{u"旧密码不能为空", u"Password cannot be empty"};
// Matches kShortestPassword in form4.cpp, which is 6 trimmed characters.
inline constexpr TextPair kNewPasswordShort{u"新密码至少6位", u"Need at least 6"};

inline constexpr TextPair kDone{u"修改成功", u"Successfully updated"};
inline constexpr TextPair kFailed{u"修改失败，请稍后再试",
                                  u"update failed, please try again later"};

}  // namespace qor::form4_texts
