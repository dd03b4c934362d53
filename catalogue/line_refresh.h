#pragma once
// The refresh of the line list (menu "刷新线路").

namespace qor {

class Application;
class LineBrowser;

// Downloads the list anew; on success it replaces the catalogue and refills every list, on
// failure it says so and changes nothing.
void refresh_lines(Application& app, LineBrowser& browser);

}  // namespace qor
