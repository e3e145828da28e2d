#pragma once
// The local stand-in weather service (tools/weather-service) for a test: started on a
// free loopback port (--port 0, the first line it prints names the port) and stopped
// when the object goes. Url() is empty when it did not start.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace testsupport {

class WeatherServiceProcess {
public:
    WeatherServiceProcess(const std::string& program, std::vector<std::string> extra) {
        int fds[2];
        if (pipe(fds) != 0) return;
        std::vector<std::string> args = {program, "--port", "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        FILE* out = fdopen(fds[0], "r");
        char line[128] = {};
        if (out && std::fgets(line, sizeof line, out)) {
            unsigned port = 0;
            if (std::sscanf(line, "listening on %u", &port) == 1) url_ = "http://127.0.0.1:" + std::to_string(port);
        }
        if (out) std::fclose(out);
    }
    ~WeatherServiceProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    WeatherServiceProcess(const WeatherServiceProcess&) = delete;
    WeatherServiceProcess& operator=(const WeatherServiceProcess&) = delete;
    const std::string& Url() const { return url_; }

private:
    pid_t pid_ = -1;
    std::string url_;
};

}  // namespace testsupport
