// child_process.cpp - fork, exec and both output pipes drained together.
#include "child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

extern char** environ;

namespace {

// Reads what fd has into sink or into; closes it and sets it to -1 at its end.
void drain(int& fd, std::string& into, const std::function<void(const char*, std::size_t)>* sink) {
  char block[1 << 16];
  ssize_t n = read(fd, block, sizeof block);
  if (n > 0) {
    if (sink != nullptr && *sink)
      (*sink)(block, static_cast<std::size_t>(n));
    else
      into.append(block, static_cast<std::size_t>(n));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    close(fd);
    fd = -1;
  }
}

bool set_limit(int resource, rlim_t value) {
  if (value == RLIM_INFINITY) return true;
  struct rlimit limit = {value, value};
  return setrlimit(resource, &limit) == 0;
}

// A pipe whose ends do not leak into children of other threads; dup2 clears
// the flag on the copies the child keeps.
bool close_on_exec_pipe(int ends[2]) {
  if (pipe(ends) != 0) return false;
  fcntl(ends[0], F_SETFD, FD_CLOEXEC);
  fcntl(ends[1], F_SETFD, FD_CLOEXEC);
  return true;
}

// In the child, between fork and exec: only async-signal-safe calls.
void default_signals() {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int s = 1; s < NSIG; ++s) {
    if (s == SIGKILL || s == SIGSTOP) continue;
    sigaction(s, &action, nullptr);  // fails harmlessly for numbers that are no signal
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

[[noreturn]] void start_child(const std::string& program, char* const* argv, char* const* envp,
                              const ChildSetup& setup, int out_pipe, int err_pipe) {
  default_signals();
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int sig : setup.ignored_signals) sigaction(sig, &ignore, nullptr);
  setpgid(0, 0);
  if (setup.group >= 0 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(setup.group)) != 0))
    _exit(127);
  if (setup.user >= 0 && setuid(static_cast<uid_t>(setup.user)) != 0) _exit(127);
  if (setup.nonblocking_stdout && setup.stdout_path.empty())
    fcntl(out_pipe, F_SETFL, fcntl(out_pipe, F_GETFL) | O_NONBLOCK);
  if (!set_limit(RLIMIT_FSIZE, setup.file_size_limit) ||
      !set_limit(RLIMIT_AS, setup.address_space_limit) ||
      !set_limit(RLIMIT_CORE, setup.core_size_limit))
    _exit(127);
  int out = out_pipe;
  if (!setup.stdout_path.empty()) out = open(setup.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int err = err_pipe;
  if (!setup.stderr_path.empty()) err = open(setup.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int in = open(setup.stdin_path.empty() ? "/dev/null" : setup.stdin_path.c_str(), O_RDONLY);
  if (out < 0 || err < 0 || in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
    _exit(127);
  if (in != 0) close(in);
  if (out != out_pipe && out != 1) close(out);
  if (err != err_pipe && err != 2) close(err);
  for (int fd : setup.closed_descriptors) close(fd);
  if (!setup.directory.empty() && chdir(setup.directory.c_str()) != 0) _exit(127);
  if (envp != nullptr) environ = const_cast<char**>(envp);
  if (program.find('/') == std::string::npos)
    execvp(program.c_str(), argv);
  else
    execv(program.c_str(), argv);
  // Only write(2) here, to say what could not be run.
  const char* parts[] = {"run_child: cannot run ", program.c_str(), "\n"};
  for (const char* part : parts) {
    ssize_t ignored = write(2, part, std::strlen(part));
    (void)ignored;
  }
  _exit(127);
}

}  // namespace

namespace {

constexpr int EXIT_GRACE_MS = 250;

}  // namespace

ChildResult run_child(const std::string& program, const std::vector<std::string>& args,
                      const ChildSetup& setup) {
  // Everything the child needs is built before the fork.
  std::vector<std::string> copies(args);
  std::string::size_type slash = program.rfind('/');
  copies.insert(copies.begin(), slash == std::string::npos ? program : program.substr(slash + 1));
  std::vector<char*> argv;
  for (std::string& a : copies) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  std::vector<std::string> env_copies(setup.environment);
  std::vector<char*> envp;
  for (std::string& e : env_copies) envp.push_back(&e[0]);
  envp.push_back(nullptr);

  ChildResult result;
  int out_pipe[2], err_pipe[2];
  if (!close_on_exec_pipe(out_pipe)) return result;
  if (!close_on_exec_pipe(err_pipe)) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    return result;
  }
  pid_t pid = fork();
  if (pid == 0)
    start_child(program, argv.data(), setup.environment.empty() ? nullptr : envp.data(), setup,
                out_pipe[1], err_pipe[1]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (pid < 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    return result;
  }
  setpgid(pid, pid);  // also here, so that a kill at once after the fork finds the group

  // Both pipes are read as they fill, so that neither can stall the child,
  // until the child has ended and its pipes are drained.
  int fds[2] = {out_pipe[0], err_pipe[0]};
  std::string* sinks[2] = {&result.out, &result.err};
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(setup.timeout_seconds);
  int wstatus = 0;
  struct rusage usage = {};
  bool exited = false;
  for (;;) {
    if (!exited) {
      pid_t w = wait4(pid, &wstatus, WNOHANG, &usage);
      if (w == pid || (w < 0 && errno != EINTR)) exited = true;
    }
    if (exited && fds[0] < 0 && fds[1] < 0) break;
    if (setup.timeout_seconds > 0 && std::chrono::steady_clock::now() >= deadline) {
      kill(-pid, SIGKILL);  // the group: a wrapper such as wine may have children
      kill(pid, SIGKILL);
      if (!exited) wait4(pid, &wstatus, 0, &usage);
      result.timed_out = true;
      break;
    }
    struct pollfd p[2];
    nfds_t n = 0;
    for (int fd : fds)
      if (fd >= 0) p[n++] = {fd, POLLIN, 0};
    if (n == 0) {
      usleep(1000);
      continue;
    }
    // Once the child is gone, what it wrote may still be on its way: a
    // wrapper such as wine can end a moment before the process that writes.
    // A pipe still open and silent after that grace is a grandchild's (a
    // server it started), whose output is not the child's.
    int ready = poll(p, n, exited ? EXIT_GRACE_MS : 50);
    if (ready == 0 && exited) break;
    for (nfds_t k = 0; k < n && ready > 0; ++k) {
      if (p[k].revents == 0) continue;
      for (int i = 0; i < 2; ++i)
        if (fds[i] == p[k].fd) drain(fds[i], *sinks[i], i == 0 ? &setup.stdout_sink : nullptr);
    }
  }
  for (int fd : fds)
    if (fd >= 0) close(fd);
  if (!result.timed_out && WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
  result.peak_rss_kib = usage.ru_maxrss;
  result.started = result.status != 127;
  return result;
}
