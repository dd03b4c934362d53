#pragma once
// The one place where the main window's subsystems are built over the application's records and
// platform, each handed exactly the controls, timers, records and ports it uses, and where every
// control event is tied to its handler.

namespace qor {

class Application;
class Tfrmmain;
struct ConnectionPorts;

// Builds the line browser, the host-network pieces and the connection of `window`, and wires the
// events of its controls, menus and timers.
void compose_main_window(Application& app, Tfrmmain& window);

// The connection's ports as the client wires them: the platform's facilities, the window's own
// route manager and browser cleanup.
ConnectionPorts connection_ports(Application& app, Tfrmmain& window);

// Replaces the window's connection with one over `ports` (the command-line driver and tests hand
// in their own) and wires the connection's events.
void attach_connection(Application& app, Tfrmmain& window, ConnectionPorts ports);

}  // namespace qor
