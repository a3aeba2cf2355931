#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>
#include <termios.h>

// A process on a pseudo-terminal that is its controlling terminal, as a technician's shell
// runs a command: what a test types reaches it, what it writes is read back.
class PtyProcess {
public:
    // The program with the tests' environment changed by env (see environmentWith).
    PtyProcess(const std::string& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env, const std::filesystem::path& cwd);
    // `work` in a child, whose return is its exit status.
    explicit PtyProcess(const std::function<int()>& work);
    ~PtyProcess();
    PtyProcess(const PtyProcess&) = delete;
    PtyProcess& operator=(const PtyProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Reads until the output holds text; false when it did not in time or the process ended.
    bool waitFor(const std::string& text, int timeoutMs = 30000);
    void type(const std::string& bytes);
    // The wait status, or nothing when it did not end in time (it is then killed).
    std::optional<int> waitForEnd(int timeoutMs = 60000);
    const std::string& output() const { return output_; }
    // The terminal's settings as they are now.
    termios terminal() const;

private:
    void start(const std::function<void()>& inChild);
    bool readSome(int timeoutMs);

    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
    std::string output_;
};
