#pragma once

#include "installer/InstallJob.h"

#include <string>
#include <vector>

/// What one run of the worker did. Its shell only records, so nothing is ended and the old client
/// folder stays whole, as when "rd" cannot remove everything.
struct Outcome {
    std::vector<std::string> commands;
    std::vector<std::string> failures;
    int successes = 0;
};

inline Outcome run_job(const std::string& payload, const std::string& target)
{
    Outcome o;
    InstallJob job;
    job.old_file = payload;
    job.new_file = target;
    job.print = [](const std::string&) {};
    job.shell = [&o](const std::string& line) {
        o.commands.push_back(line);
        return 0;
    };
    job.succeeded = [&o] { ++o.successes; };
    job.failed = [&o](const std::string& why) { o.failures.push_back(why); };
    job.run();
    return o;
}
