/*
 * Builds the about text from the interface-language text of each heading, the session's account
 * host and the build constants, then shows it in an information box with a single Ok button;
 * about_text only reads the application, so it can be called without showing anything.
 */
#include "app/about_box.h"

#include "app/application.h"
#include "qor_build_info.h"

namespace qor {

namespace {

inline constexpr TextPair kServer{u"帐户服务器：", u"Account server: "};
inline constexpr TextPair kNoServer{u"（尚未登录）", u"(not logged in)"};
inline constexpr TextPair kBuild{u"版本：", u"Build: "};
inline constexpr TextPair kBuiltOn{u"，构建日期：", u", built on "};
inline constexpr TextPair kLibraries{u"本程序使用的开源库及其许可证：",
                                     u"Open-source libraries used, with their licences:"};

// Names and licences are the same in every language.
constexpr const char16_t* kLicences[] = {
    u"Qt 6 (LGPL-3.0)",
    u"libcurl (curl licence, MIT/X style)",
    u"SQLite (public domain)",
    u"libsodium (ISC)",
    u"libmnl (LGPL-2.1-or-later)",
    u"OpenCC character table (Apache-2.0)",
};

}  // namespace

text about_text(const Application& app) {
    // An empty host means no login has set one yet, so the not-logged-in text takes its place on
    // the server line.
    const text server =
        !app.session.account_host.empty() ? app.session.account_host : app.pick(kNoServer);
    text out = app.pick(kProductTitle) + u"\n\n" + app.pick(kServer) + server + u"\n" +
               app.pick(kBuild) + from_utf8(QOR_BUILD_VERSION) + app.pick(kBuiltOn) +
               from_utf8(QOR_BUILD_DATE) + u"\n\n" + app.pick(kLibraries);
    // Each licence goes on its own line, indented two spaces under the heading, in the order of
    // the table.
    for (const char16_t* licence : kLicences) {
        out += u"\n  ";
        out += licence;
    }
    return out;
}

void show_about_box(Application& app) {
    app.message(about_text(app), MessageButtons::Ok, MessageIcon::Information);
}

}  // namespace qor
