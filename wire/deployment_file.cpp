/*
 * Loads a deployment file on top of the compiled-in defaults, and picks which file to load from
 * the command line or the environment. The precedence is: the first --deployment option in argv,
 * in either its "--deployment FILE" or "--deployment=FILE" form; then QOR_DEPLOYMENT when it is
 * set and not empty; otherwise the defaults themselves.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "wire/deployment.h"

namespace qor {

std::optional<Deployment> load_deployment_file(const std::string& path, std::string* error) {
    // A directory opens like a file here and would read as empty, silently giving the defaults.
    std::error_code ec;
    // The error_code overload does not throw; on error is_directory is false and opening the file
    // decides instead.
    const bool is_directory = std::filesystem::is_directory(path, ec);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    if (is_directory) {
        // Forcing failbit sends a directory into the same read-error path as a file that cannot be
        // opened.
        in.setstate(std::ios::failbit);
    } else if (in) {
        content << in.rdbuf();
    }
    if (!in || in.bad()) {
        if (error) {
            *error = "cannot read the deployment file " + path;
        }
        return std::nullopt;
    }
    std::string problem;
    auto parsed = parse_deployment(content.str(), default_deployment(), &problem);
    if (!parsed && error) {
        *error = path + ": " + problem;
    }
    return parsed;
}

std::optional<Deployment> deployment_from_args(int argc, char** argv, std::string* error) {
    constexpr std::string_view kOption = "--deployment";
    // Starts at 1 to skip the program name; the first matching option returns, so any later ones
    // are ignored.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == kOption) {
            // A trailing "--deployment" with no value is an error rather than a fall-through to
            // the environment variable.
            if (i + 1 >= argc) {
                if (error) {
                    *error = "--deployment needs a file name";
                }
                return std::nullopt;
            }
            return load_deployment_file(argv[i + 1], error);
        }
        // "--deployment=site.ini" loads "site.ini"; "--deployment=" passes an empty path, which
        // fails to open and reports an error.
        if (arg.size() > kOption.size() && arg.substr(0, kOption.size()) == kOption &&
            arg[kOption.size()] == '=') {
            return load_deployment_file(std::string(arg.substr(kOption.size() + 1)), error);
        }
    }
    if (const char* from_env = std::getenv("QOR_DEPLOYMENT"); from_env && *from_env) {
        return load_deployment_file(from_env, error);
    }
    return default_deployment();
}

}  // namespace qor
