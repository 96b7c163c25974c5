#pragma once

#include "installer/InstallJob.h"
#include "platform/Process.h"

#include <string>
#include <vector>

/// What one run of the worker did. Its shell records every command line and, unless `removing`, carries none
/// out, so that the old client folder stays whole, as when "rd" cannot remove everything. Ending processes
/// by name is never carried out: it could reach programs of the machine that the test did not start.
struct Outcome {
    std::vector<std::string> commands;
    std::vector<std::string> failures;
    int successes = 0;
};

inline Outcome run_job(const std::string& payload, const std::string& target, bool removing = false)
{
    Outcome o;
    InstallJob job;
    job.old_file = payload;
    job.new_file = target;
    job.print = [](const std::string&) {};
    job.shell = [&o, removing](const std::string& line) {
        o.commands.push_back(line);
        return removing && line.rfind("rd ", 0) == 0 ? platform::run_shell(line) : 0;
    };
    job.succeeded = [&o] { ++o.successes; };
    job.failed = [&o](const std::string& why) { o.failures.push_back(why); };
    job.run();
    return o;
}
