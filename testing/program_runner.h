// Running a built program as a user would, for end-to-end tests: arguments, standard input,
// environment and working directory in; exit status and both output streams out.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quav::testing {

struct ProgramRun {
  int status = -1;  // the exit status, or 128 + the signal number when the program was killed
  std::string out;
  std::string err;
};

using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Runs `program` with `args` in `cwd` (the current directory when empty), with standard input from
// `input`. Each entry of `env` sets a variable, or unsets it when its value is empty.
ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::string& cwd = "", const std::string& input = "",
                       const EnvChanges& env = {});

// Sets (or, for nullopt, unsets) an environment variable of the test process itself, for code under
// test that reads it in the same process, and puts back the value it had when it goes out of scope.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

// A program started in the background, for a test that acts on the databases or files the program
// uses while it runs. The program is killed if the test ends without waiting for it.
class BackgroundProgram {
 public:
  BackgroundProgram(const std::string& program, const std::vector<std::string>& args,
                    const std::string& cwd = "", const std::string& input = "",
                    const EnvChanges& env = {});
  ~BackgroundProgram();
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  // Whether the program has ended, without waiting for it; wait() then returns at once.
  bool ended();
  // Waits for the program to end and returns what run_program() returns.
  ProgramRun wait();
  // Ends the program at once (SIGKILL), as a user's kill -9 or a crash would, and returns as wait().
  ProgramRun kill();

 private:
  std::string dir_;
  int pid_ = -1;
  bool ended_ = false;  // ended() has seen the program end, with status wstatus_
  int wstatus_ = 0;
};

// A fresh empty directory under the system's temporary directory.
std::string make_temp_dir(const std::string& prefix);
void write_file(const std::string& path, const std::string& text);
std::string read_file(const std::string& path);

// A directory for one test, removed with everything in it when the test ends. Programs run in its
// `work` subdirectory, which holds nothing but the files they and the test make.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& work() const { return work_; }
  void write(const std::string& name, const std::string& content) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

  // Runs `program` in the work directory with `input` as its standard input.
  ProgramRun run(const std::string& program, const std::string& input,
                 const std::vector<std::string>& args = {}) const;

 private:
  std::filesystem::path root_;
  std::filesystem::path work_;
};

}  // namespace quav::testing
