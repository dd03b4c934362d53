/*
 * Each pair holds the Chinese and the English form of one message, and the upkeep shows the one
 * the messenger picks for the current language.
 */
#pragma once
// Texts of the session upkeep: the status label and messages of an ended account, the balloons.

#include "ui/languages.h"

namespace qor::upkeep_texts {

// Caption the status label gets whenever the upkeep ends a connection.
inline constexpr TextPair kDisconnected{u"已经断开", u"Disconnected"};
// Shown when the status report's reply equals the deployment's over-limit marker.
inline constexpr TextPair kOverLimit{
    u"您的帐户已经超出在线电脑连接数，请检查以前的连接是否断开",
    u"Your account has been beyond the online computer connection number, please check the "
    u"previous connection is disconnected"};
// Shown for the date check reply "expire"; the next two answer "useup" and "error".
inline constexpr TextPair kExpired{u"此帐户已过期，请及时充值后才能使用此功能",
                                   u"This account has expired, please recharge in time to use"};
inline constexpr TextPair kUsedUp{
    u"此帐户免费测试时间已经用完，请注册正式帐户",
    u"This account free test time has run out, please register normal account"};
inline constexpr TextPair kAccountError{
    u"此帐户存在错误，请联系客服人员",
    u"This account  exist error, please contact customer service"};

// The label the expiry page puts before the remaining days.
inline constexpr TextPair kDayLabel{u"剩余天数", u"remaind day"};
inline constexpr TextPair kExpiryTitle{u"过期提醒", u"Expired prompt"};
// The balloon joins this text, the days field as received and kDaysAfter with no spaces, e.g.
// "Your Account remaind day:2day,please top up in time".
inline constexpr TextPair kDaysBefore{u"您的帐户剩余天数为", u"Your Account remaind day:"};
inline constexpr TextPair kDaysAfter{u"天，请及时充值", u"day,please top up in time"};

inline constexpr TextPair kUpdateTitle{u"更新提示", u"Update Info"};
// Shown by the version timer only when the latest version equals the fixed newer release.
inline constexpr TextPair kUpdate{u"已经有更新版本，强烈建议您下载最新版本",
                                  u"There have been updated version, the old version may not be "
                                  u"available, we strongly recommend that you download the "
                                  u"latest version"};

}  // namespace qor::upkeep_texts
