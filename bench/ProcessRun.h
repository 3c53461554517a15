// One run of a program as a whole process, for the benchmarks that time processes: its wall
// time, its peak resident size and whether it exited with 0. Standard output goes to a new file
// or into a pipe that this process drains as the program writes.
#pragma once

#include <string>
#include <vector>

namespace telmur_bench {

struct ProcessRun {
    bool ok = false;
    double seconds = 0;
    double peakBytes = 0; // VmHWM as the program exits
};

// Runs command (the program's path first) with its standard output in a new file `output`, or,
// when output is empty, into a pipe read to its end; standard error is kept. The program is
// traced only to stop it as it exits and read its peak.
ProcessRun runProcess(const std::vector<std::string>& command, const std::string& output);

// The median of the values (0 for none).
double median(std::vector<double> values);

} // namespace telmur_bench
