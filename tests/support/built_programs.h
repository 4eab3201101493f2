// The programs of this build (`vaultscan`, `vaultscan-emulator`) as the tests start them: their
// paths in the build's bin folder, and argv and environment for posix_spawn.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace vs::test {

inline std::string BinPath(const std::string& name) {
    return std::string(VAULTSCAN_BIN_DIR) + "/" + name;
}

inline bool HaveExecutable(const std::string& name) {
    return ::access(BinPath(name).c_str(), X_OK) == 0;
}

namespace detail {

// argv and envp for posix_spawn; `extraEnv` entries ("TZ=...") replace inherited ones.
struct SpawnArgs {
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::vector<char*> argv;
    std::vector<char*> envp;

    SpawnArgs(const std::string& program, const std::vector<std::string>& arguments,
              const std::vector<std::string>& extraEnv) {
        args.push_back(program);
        args.insert(args.end(), arguments.begin(), arguments.end());
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const std::string key = entry.substr(0, entry.find('=') + 1);
            bool replaced = false;
            for (const std::string& extra : extraEnv) {
                replaced = replaced || extra.rfind(key, 0) == 0;
            }
            if (!replaced)
                env.push_back(entry);
        }
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
    }
};

// The exit status of a waitpid status, 128 + the signal for a process a signal ended.
inline int StatusOf(int raw) {
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

}  // namespace detail

}  // namespace vs::test
