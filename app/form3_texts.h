/*
 * Texts for the top-up window, as Chinese and English pairs. form3.cpp uses the Chinese member in
 * its constructor and lets pick choose in FormShow.
 */
#pragma once
// Texts of the top-up window: captions of its show step, refusals and replies.

#include "ui/languages.h"

namespace qor::form3_texts {

inline constexpr TextPair kCaption{u"帐户充值", u"Top Up by Pre-paid cards"};
inline constexpr TextPair sLabel1{u"用户名:", u"UserID:"};
inline constexpr TextPair sLabel2{u"密码:", u"Password:"};
inline constexpr TextPair sLabel3{u"充值卡号:", u"Card ID:"};
inline constexpr TextPair sLabel4{u"充值密码:", u"Card Password:"};
inline constexpr TextPair sButton1{u"充值", u"Submit"};
// Caption of sButton3. The constructor hides that button and nothing in form3.cpp shows it again.
inline constexpr TextPair sButton3{u"在线充值续费", u"Buy Card"};

inline constexpr TextPair kPasswordEmpty{u"密码不能为空", u"Password can not be empty"};
inline constexpr TextPair kCardEmpty{u"充值卡号不能为空", u"Card number can not be empty"};
// Shown when a trimmed card number is shorter than 18 characters. The characters themselves are
// never checked.
inline constexpr TextPair kCardFormat{u"充值卡号格式不对", u"Card number format is wrong"};
inline constexpr TextPair kCardPasswordEmpty{u"充值卡密码不能为空",
                                             u"Card password can not be empty"};
// Shown when a trimmed card password is shorter than 12 characters.
inline constexpr TextPair kCardPasswordFormat{u"充值卡密码格式不对",
                                              u"Card password format is wrong"};

// Shown for server reply "2".
inline constexpr TextPair kWrongCard{
    u"充值卡号或密码不对，请核对后再试",
    u"The card number or password is incorrect, please check and try again"};
// Shown for server reply "3".
inline constexpr TextPair kCardExpired{u"此充值卡已过期，请核对后再试",
                                       u"This card has expired, please check and try again"};
inline constexpr TextPair kDone{u"充值成功", u"Successfully recharged"};
inline constexpr TextPair kFailed{u"充值失败，请稍后再试",
                                  u"Recharge failed, please try again later"};

}  // namespace qor::form3_texts
