// Small pieces every benchmark program uses: the median of its rounds, running a tool that makes its inputs, the
// clocks it reads and the load it prints.
#pragma once

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// The median (the mean of the middle two for an even count); 0 for no values.
inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs a program found on the PATH with the arguments as given (no shell); true when it exits with 0.
inline bool RunProgram(const std::string& program, std::vector<std::string> args)
{
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Seconds on one of the system's clocks: CLOCK_MONOTONIC for wall time, CLOCK_THREAD_CPUTIME_ID for the calling
// thread's CPU time, CLOCK_PROCESS_CPUTIME_ID for the whole process's.
inline double Seconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The machine's load as /proc/loadavg gives it, for printing beside a figure.
inline std::string LoadAverage()
{
    char text[128] = {};
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(text, sizeof text, f))
            text[0] = '\0';
        std::fclose(f);
    }
    std::string load(text);
    while (!load.empty() && (load.back() == '\n' || load.back() == ' '))
        load.pop_back();
    return load;
}

} // namespace bench
