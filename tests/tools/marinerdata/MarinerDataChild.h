#pragma once
// marinerdata run as a child process of a test, in its own program folder.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A running marinerdata with its standard output on a pipe.
class Child {
public:
    Child(const std::filesystem::path& home, const std::vector<std::string>& args) {
        int fds[2];
        if (pipe(fds) != 0) return;
        // Everything the child needs is built before the fork.
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::string(*e).rfind("ZAVIVU_HOME=", 0) != 0) env.emplace_back(*e);
        env.push_back("ZAVIVU_HOME=" + home.string());
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(MARINERDATA_PROGRAM));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            execve(MARINERDATA_PROGRAM, argv.data(), envp.data());
            _exit(127);
        }
        close(fds[1]);
        out_ = fdopen(fds[0], "r");
    }
    ~Child() {
        if (out_ != nullptr) std::fclose(out_);
        Kill();
    }
    // The next line of output; false at its end.
    bool Line(std::string& line) {
        line.clear();
        if (out_ == nullptr) return false;
        for (int c; (c = std::fgetc(out_)) != EOF;) {
            if (c == '\n') return true;
            line.push_back(static_cast<char>(c));
        }
        return !line.empty();
    }
    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        Wait();
    }
    int Wait() {
        if (pid_ <= 0) return -1;
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
};

// Runs marinerdata to its end: its exit code, its standard output in `out`.
inline int RunTool(const std::filesystem::path& home, const std::vector<std::string>& args, std::string& out) {
    Child child(home, args);
    out.clear();
    std::string line;
    while (child.Line(line)) out += line + "\n";
    return child.Wait();
}

}  // namespace
