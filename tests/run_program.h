// Runs a program as a child process, without a shell in between, with a given standard
// input, and gives back its exit status, standard output and standard error.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

struct RunOutcome {
    int exit_status = -1;  // -1 when the program did not exit by itself (a signal)
    int signal = 0;        // the signal that ended it, or 0
    std::string out;
    std::string err;
};

// How to run the program besides its arguments.
struct RunSetting {
    std::string input;                     // standard input
    std::string output;                    // standard output to this file (empty: captured)
    int output_fd = -1;                    // standard output to this open descriptor instead
    std::vector<std::string> environment;  // NAME=VALUE set in the environment (replacing it)
    std::string directory;                 // working folder (empty: the test's)
};

inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder of its own for one test process, removed with the object.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name)
        : path_(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline RunOutcome run_program(const std::string& program, const std::vector<std::string>& args,
                              const RunSetting& setting = {}) {
    const ScratchFolder scratch("run_program");
    const std::filesystem::path& dir = scratch.path();
    std::ofstream(dir / "in", std::ios::binary) << setting.input;
    const std::string in = (dir / "in").string(), err = (dir / "err").string();
    const std::string out = setting.output.empty() ? (dir / "out").string() : setting.output;

    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // The given variables replace inherited ones of the same name: with both in the
    // environment a shell script would see the later one.
    std::vector<std::string> environment = setting.environment;
    const auto given = [&](std::string_view entry) {
        const std::string_view name = entry.substr(0, entry.find('='));
        for (const std::string& e : setting.environment) {
            if (std::string_view(e).substr(0, e.find('=')) == name) return true;
        }
        return false;
    };
    for (char** e = environ; *e != nullptr; ++e) {
        if (!given(*e)) environment.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    if (setting.output_fd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, setting.output_fd, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!setting.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, setting.directory.c_str());
    RunOutcome run;
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    posix_spawn_file_actions_destroy(&actions);
    if (setting.output.empty() && setting.output_fd < 0) run.out = slurp(out);
    run.err = slurp(err);
    return run;
}

}  // namespace e2e
