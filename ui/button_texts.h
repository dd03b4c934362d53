#pragma once
// The captions of the standard buttons of message boxes, in the interface language.

#include "platform/toolkit.h"
#include "ui/languages.h"

namespace qor::button_texts {

inline constexpr TextPair kOk{u"确定", u"OK"};
inline constexpr TextPair kCancel{u"取消", u"Cancel"};
inline constexpr TextPair kYes{u"是", u"Yes"};
inline constexpr TextPair kNo{u"否", u"No"};

constexpr const TextPair& of(MessageAnswer button) {
    switch (button) {
        case MessageAnswer::Cancel:
            return kCancel;
        case MessageAnswer::Yes:
            return kYes;
        case MessageAnswer::No:
            return kNo;
        case MessageAnswer::Ok:
            break;
    }
    return kOk;
}

}  // namespace qor::button_texts
