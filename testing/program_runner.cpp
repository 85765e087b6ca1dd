// Running a built program as a user would, for end-to-end tests: arguments, standard input,
// environment and working directory in; exit status and both output streams out.
#include "program_runner.h"

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace quav::testing {

namespace fs = std::filesystem;

ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::string& cwd, const std::string& input, const EnvChanges& env) {
  // The temporary's destructor runs only after wait() has read both output files, and then removes
  // them with their directory.
  return BackgroundProgram(program, args, cwd, input, env).wait();
}

BackgroundProgram::BackgroundProgram(const std::string& program,
                                     const std::vector<std::string>& args, const std::string& cwd,
                                     const std::string& input, const EnvChanges& env)
    : dir_(make_temp_dir("run")) {
  const fs::path dir = dir_;
  const std::string in_path = dir / "stdin", out_path = dir / "stdout", err_path = dir / "stderr";
  write_file(in_path, input);
  // argv points into program and args, which outlive the exec; argv[0] is the program path, and
  // execv needs the closing nullptr.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int in = open(in_path.c_str(), O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // In the child, status 126 means a stream file could not be opened or cwd could not be
    // entered, and 127 means execv returned.
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    // Only the child's environment changes; a nullopt value unsets the variable, while an empty
    // string sets it to empty.
    for (const auto& [name, value] : env) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    // The stream files are opened before chdir, so their paths need not hold from cwd; execv comes
    // after it, so a relative program path is taken from cwd.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  pid_ = pid;
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  // An unset variable leaves saved_ empty, so the destructor unsets it again; one set to an empty
  // string is restored as set.
  if (const char* old = std::getenv(name_.c_str())) saved_ = old;
  if (value) {
    setenv(name_.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

ScopedEnv::~ScopedEnv() {
  if (saved_) {
    setenv(name_.c_str(), saved_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

bool BackgroundProgram::ended() {
  if (pid_ < 0 || ended_) return true;
  pid_t got;
  // With WNOHANG, waitpid returns 0 while the child still runs; an interrupted call is retried.
  while ((got = waitpid(pid_, &wstatus_, WNOHANG)) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  // A child reaped here cannot be waited for again, so its status stays in wstatus_ for wait().
  ended_ = got == pid_;
  return ended_;
}

ProgramRun BackgroundProgram::wait() {
  int wstatus = wstatus_;
  while (!ended_ && waitpid(pid_, &wstatus, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  // With pid_ at -1, the destructor has no child to kill.
  pid_ = -1;
  ended_ = false;
  const fs::path dir = dir_;
  ProgramRun run;
  // A program ended by SIGKILL (signal 9), as kill() does, gets 137.
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  run.out = read_file(dir / "stdout");
  run.err = read_file(dir / "stderr");
  return run;
}

ProgramRun BackgroundProgram::kill() {
  if (!ended_) ::kill(pid_, SIGKILL);
  return wait();
}

BackgroundProgram::~BackgroundProgram() {
  // A child not yet reaped is killed and reaped so that it does not outlive the test; any waitpid
  // error but EINTR ends the loop.
  if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    int wstatus = 0;
    while (waitpid(pid_, &wstatus, 0) < 0 && errno == EINTR) {
    }
  }
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

std::string make_temp_dir(const std::string& prefix) {
  std::string pattern = (fs::temp_directory_path() / ("quav-" + prefix + "-XXXXXX")).string();
  // mkdtemp replaces the six X's in place and creates the directory, so pattern then holds its
  // path.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Checking after the write catches both a file that would not open and a failed write.
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// work_ can be built from root_ because root_ is declared first.
ScratchDir::ScratchDir() : root_(make_temp_dir("e2e")), work_(root_ / "work") {
  fs::create_directory(work_);
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

void ScratchDir::write(const std::string& name, const std::string& content) const {
  write_file(work_ / name, content);
}

std::string ScratchDir::read(const std::string& name) const { return read_file(work_ / name); }

bool ScratchDir::exists(const std::string& name) const { return fs::exists(work_ / name); }

ProgramRun ScratchDir::run(const std::string& program, const std::string& input,
                           const std::vector<std::string>& args) const {
  return run_program(program, args, work_, input);
}

}  // namespace quav::testing
