/*
 * Runs the serve command: it reads the options and the deployment, blocks SIGINT and SIGTERM,
 * binds and runs the BackendServer, and turns a signal into server.stop() through a waiter thread.
 * It returns 2 for usage errors and 1 for other failures or a failed run.
 */
#include "backend/serve_command.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <thread>

#include "backend/backend_server.h"
#include "backend/command_line.h"

namespace qor::backend {

namespace {

void split_listen(const std::string& listen, ServerOptions& o) {
    // rfind splits at the last colon, so the host may itself contain colons; ":8000", with an
    // empty host, is refused.
    const auto colon = listen.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        throw UsageError("--listen takes HOST:PORT, e.g. 127.0.0.1:8000");
    }
    o.host = listen.substr(0, colon);
    // The port text is reparsed through CommandLine, so it gets the same range check, 0 to 65535,
    // as any other number option.
    CommandLine port({"--port", listen.substr(colon + 1)}, {});
    o.port = static_cast<int>(*port.number("port", 0, 65535));
}

// Written whole under a temporary name first, so a reader never sees half a number.
void write_port_file(const std::string& path, int port) {
    // The temporary file sits beside the target, so rename replaces the target in one step.
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << port << "\n";
        if (!out) {
            throw std::runtime_error("cannot write " + tmp);
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace

int run_serve_command(const std::vector<std::string>& args) {
    try {
        CommandLine cl(args, {});
        ServerOptions o;
        o.db_path = cl.required("db");
        split_listen(cl.get("listen", "127.0.0.1:8000"), o);
        // With --threads absent the pool has 16 threads; a given value must be 1 to 256.
        o.threads = static_cast<std::size_t>(cl.number("threads", 1, 256).value_or(16));
        std::string error;
        auto deployment = cl.has("deployment") ? load_deployment_file(cl.get("deployment"), &error)
                                               : std::optional<Deployment>(default_deployment());
        if (!deployment) {
            throw UsageError("deployment file: " + error);
        }
        o.deployment = *deployment;

        // The signals are taken by one waiting thread; every other thread has them blocked.
        sigset_t stop_signals;
        sigemptyset(&stop_signals);
        sigaddset(&stop_signals, SIGINT);
        sigaddset(&stop_signals, SIGTERM);
        // This is blocked before the server is built, so every thread it starts inherits the mask,
        // and only sigwait ever takes these signals.
        pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

        BackendServer server(o);
        const int port = server.bind();
        if (port <= 0) {
            std::cerr << "qor-backend: cannot listen on " << o.host << ":" << o.port << "\n";
            return 1;
        }
        // Records the port bind returned rather than the one asked for.
        if (cl.has("port-file")) {
            write_port_file(cl.get("port-file"), port);
        }
        std::cout << "listening on " << o.host << ":" << port << std::endl;
        std::thread waiter([&server, stop_signals] {
            int signal = 0;
            sigwait(&stop_signals, &signal);
            server.stop();
        });
        const bool ok = server.run();
        // run() also ends when the server fails; wake the waiter so it can be joined.
        pthread_kill(waiter.native_handle(), SIGTERM);
        waiter.join();
        return ok ? 0 : 1;
    } catch (const UsageError& e) {
        std::cerr << "qor-backend: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "qor-backend: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace qor::backend
