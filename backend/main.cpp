// qor-backend: the reference back end of qorclient.
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "backend/admin_commands.h"
#include "backend/demo_data.h"
#include "backend/schema.h"
#include "backend/serve_command.h"

namespace {

// Creates the schema in the given file and seeds demo data stamped with the current Unix time;
// returns 2 on bad usage, 1 on any exception, otherwise 0.
int seed_demo_command(const std::vector<std::string>& args) {
    if (args.size() != 2 || args[0] != "--db") {
        std::cerr << "usage: qor-backend seed-demo --db FILE\n";
        return 2;
    }
    try {
        qor::sqlite::Database db = qor::backend::open_database(args[1]);
        qor::backend::create_schema(db);
        // False means the demo data is already there, which still counts as success, so a second
        // run writes nothing and exits 0.
        if (!qor::backend::seed_demo(db, static_cast<std::int64_t>(std::time(nullptr)))) {
            std::cout << "demo data already present in " << args[1] << "\n";
            return 0;
        }
        std::cout << "demo data written to " << args[1] << "\n";
        qor::backend::describe_demo(std::cout);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "qor-backend: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
        std::cout << qor::backend::usage_text();
        // A bare invocation prints usage and exits 2; an explicit help request exits 0.
        return args.empty() ? 2 : 0;
    }
    if (args[0] == "--version") {
        std::cout << "qor-backend " << QOR_VERSION << "\n";
        return 0;
    }
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "serve") {
        return qor::backend::run_serve_command(rest);
    }
    if (args[0] == "seed-demo") {
        return seed_demo_command(rest);
    }
    // Any other first word goes to the admin commands with the full argument list, command word
    // included, unlike serve and seed-demo, which get only the rest.
    return qor::backend::run_admin_command(args, std::cin, std::cout, std::cerr);
}
