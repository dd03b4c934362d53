/*
 * Caption, label, button and message texts for the registration window. Each pair holds the
 * Chinese text first and the English second.
 */
#pragma once
// Texts of the registration window: captions of its show step, refusals and replies.

#include "ui/languages.h"

namespace qor::form2_texts {

inline constexpr TextPair kCaption{u"帐户注册", u"Register"};
inline constexpr TextPair sLabel1{u"用户名:", u"UserName:"};
inline constexpr TextPair sLabel2{u"密码:", u"Password:"};
inline constexpr TextPair sLabel3{u"确认密码:", u"Confirm Password:"};
inline constexpr TextPair sLabel5{u"电话:", u"Phone:"};
inline constexpr TextPair sLabel6{u"邮箱:", u"E-Mail:"};
inline constexpr TextPair sLabel8{u"QQ/MSN:", u"QQ/MSN:"};
inline constexpr TextPair sLabel7{u"地址:", u"Address:"};
// Explains the contact rule: at least one of the four contact boxes, phone, e-mail, QQ/MSN and
// address, must be filled in.
inline constexpr TextPair sLabel9{u"这四项联系信息至少要填写一项",
                                  u"The above 4 at least need to fill in 1"};
inline constexpr TextPair sButton1{u"注册", u"Submit"};

inline constexpr TextPair kPasswordShort{u"密码至少6位", u"Need at least 6"};
// Shares its English text with sLabel9, so in English the refusal repeats the label word for word.
inline constexpr TextPair kNoContact{u"联系信息至少要填写一项",
                                     u"The above 4 at least need to fill in 1"};

// Server refusals, success and failure texts shown after the registration request returns.
inline constexpr TextPair kStopped{
    u"已经停止注册功能，请联系客服",
    u"Has stopped registration function, please contact customer service"};
inline constexpr TextPair kNameTaken{u"用户名已经存在，请重新输入用户名",
                                     u"User name already exists, please re-enter a new name"};
inline constexpr TextPair kDone{u"注册成功", u"Successfully registered"};
inline constexpr TextPair kFailed{u"注册失败，请再试", u"Registration failed, please try again"};

}  // namespace qor::form2_texts
