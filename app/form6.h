#pragma once
// The update notice: offers the newer release's download; made for one showing.

#include "ui/controls.h"
#include "ui/languages.h"

namespace qor {

class Application;

namespace form6_texts {
inline constexpr TextPair kCaption{u"软件更新", u"Update"};
inline constexpr TextPair sLabel1{
    u"已经有新版，请立即下载更新，否则可能无法使用",
    u"There have been updated version, the old version may not be available, we strongly "
    u"recommend that you download the latest version"};
inline constexpr TextPair sButton1{u"立即下载", u"Download"};
inline constexpr TextPair sButton2{u"下次再说", u"Cancel"};
}  // namespace form6_texts

class TForm6 : public WindowModel {
public:
    explicit TForm6(Application& app);

    Application& app;
    Label sLabel1{"sLabel1"};
    Button sButton1{"sButton1"};
    Button sButton2{"sButton2"};

    void FormShow();
    void show_modal();
    // Download: opens the new release's address and records the user's choice.
    void sButton1Click();
    void sButton2Click();
};

}  // namespace qor
