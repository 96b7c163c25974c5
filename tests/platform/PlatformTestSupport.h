#pragma once

#include "ProcessRef.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

/// The helper program built beside the test program.
std::string helper_path();

/// A copy of the helper program under another file name in `folder`; returns its path.
std::string copy_helper(const std::string& folder, const std::string& file_name);

/// Polls `done` until it holds or the time is up; returns its last answer. Every wait for another
/// process goes through here, so that a fault fails the test instead of hanging it.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));

/// Digits and a "-", different for every run of every test program, for the names of the programs a test
/// starts: no other test, and no other run of this one, runs a program of that name, so a test that ends
/// processes by name ends only its own, and OwnedProcess can tell its process by its name.
const std::string& run_tag();

/// A helper process that a test starts, found by the id it writes itself, never by its name, and ended when
/// this object goes, whatever the test's outcome. The test starts the helper with pid_words() first; from
/// the moment the id is read the process is held by a ProcessRef, so that ending it can never reach another
/// program that got the id after it. Declare it after the scratch folder that holds the program and the id
/// file, so that the process has ended before they are removed.
class OwnedProcess
{
public:
    /// `pid_file` is where the helper is to write its id; `image_name` is the file name of the program it runs,
    /// best made with run_tag(): a process that got the id of one that has already ended is told apart by it.
    OwnedProcess(std::string pid_file, std::string image_name);
    ~OwnedProcess();
    OwnedProcess(const OwnedProcess&) = delete;
    OwnedProcess& operator=(const OwnedProcess&) = delete;

    /// pid "FILE": the helper's words that make it write its id to the id file.
    std::string pid_words() const;
    const std::string& pid_file() const { return m_pid_file; }

    /// Waits until the helper has written its id and takes hold of the process; fails, saying why, when no id
    /// comes in time or the id is not a running process of the program named.
    testing::AssertionResult started(std::chrono::milliseconds limit = std::chrono::seconds(20));
    /// The process's id once started() has succeeded, else 0.
    std::uint32_t id() const { return m_id; }
    /// Whether the process held has ended; true when none is held.
    bool ended() const;
    bool wait_ended(std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
    /// Ends the process held by force, through the reference, and waits for its end.
    void end();
    /// Whether the system's process list has it under `image_name`, with the calling process as its parent.
    testing::AssertionResult listed() const;

private:
    std::string m_pid_file;
    std::string m_image_name;
    std::unique_ptr<ProcessRef> m_process;
    std::uint32_t m_id = 0;
};
