#pragma once
// Texts the three account windows share: the user-name checks and the cancel button.

#include "ui/languages.h"

namespace qor::account_texts {

inline constexpr TextPair kUserEmpty{u"用户名不能为空", u"The user name cannot be empty"};
inline constexpr TextPair kUserCharacters{
    u"用户名只能为字母和数字或两者的组合",
    u"User name can only be letters and numbers or a combination of the two"};
inline constexpr TextPair kConfirmEmpty{u"确认密码不能为空", u"Confirm Password can not be empty"};
inline constexpr TextPair kMismatch{u"输入的二次密码不一致",
                                    u"The two input password do not match"};
inline constexpr TextPair kWrongAccount{
    u"用户名或密码不对，请核对后再试",
    u"The user name or password is incorrect, please check and try again"};
inline constexpr TextPair kCancel{u"取消", u"Cancel"};

}  // namespace qor::account_texts
