// child.cpp - fork, exec and wait, with both output pipes read as they fill
// so that neither can stall the child.
#include "child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace e2e {
namespace {

// The runner's environment without the locale: a case sees the same program
// whatever locale the developer or CI runs in, unless it sets one with ENV.
std::vector<std::string> child_environment(const ChildSetup& setup) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string var = *e;
    std::string name = var.substr(0, var.find('='));
    if (name == "LANG" || name == "LANGUAGE" || name.compare(0, 3, "LC_") == 0) continue;
    env.push_back(var);
  }
  for (const auto& [name, value] : setup.env) {
    for (auto it = env.begin(); it != env.end();)
      it = it->compare(0, name.size() + 1, name + "=") == 0 ? env.erase(it) : it + 1;
    env.push_back(name + "=" + value);
  }
  return env;
}

[[noreturn]] void child_fail(const char* what) {
  const char* msg = std::strerror(errno);
  for (const char* s : {"run_cases: ", what, ": ", msg, "\n"}) {
    ssize_t r = write(2, s, std::strlen(s));
    (void)r;
  }
  _exit(127);
}

// In the forked child, before exec. Dispositions set to "ignore" survive
// exec, so whatever the runner inherited (a SIGPIPE or SIGXFSZ ignored by a
// CI shell) is reset: the program gets the defaults a user's shell gives it,
// and must ignore SIGXFSZ itself if a file-size limit is to be a failed write.
[[noreturn]] void exec_child(const ChildSetup& setup, char** argv, char** envp, int out_fd,
                             int err_fd) {
  setpgid(0, 0);
  for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  if (chdir(setup.cwd.c_str()) != 0) child_fail("chdir");
  int in = open(setup.stdin_path.c_str(), O_RDONLY);
  if (in < 0 || dup2(in, 0) < 0) child_fail(setup.stdin_path.c_str());
  close(in);
  if (!setup.stdout_path.empty()) {
    out_fd = open(setup.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out_fd < 0) child_fail(setup.stdout_path.c_str());
  }
  if (dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0) child_fail("dup2");
  if (setup.fsize) {
    struct rlimit limit;
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(*setup.fsize);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) child_fail("setrlimit");
  }
  environ = envp;
  execvp(argv[0], argv);
  child_fail(argv[0]);
}

// Reads what fd has; closes it and sets it to -1 at its end.
void drain(int& fd, std::string& into) {
  char buf[65536];
  ssize_t n = read(fd, buf, sizeof buf);
  if (n > 0) {
    into.append(buf, static_cast<size_t>(n));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    close(fd);
    fd = -1;
  }
}

}  // namespace

ChildResult run_child(const ChildSetup& setup) {
  // Everything the child needs is built here: after fork it only calls
  // functions that are safe there.
  std::vector<std::string> words = setup.argv;
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = child_environment(setup);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0) throw std::runtime_error("pipe failed");
  if (pipe(err_pipe) != 0) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    throw std::runtime_error("pipe failed");
  }
  for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) exec_child(setup, argv.data(), envp.data(), out_pipe[1], err_pipe[1]);
  setpgid(pid, pid);  // also here, so that a kill at once after fork finds the group
  close(out_pipe[1]);
  close(err_pipe[1]);

  ChildResult result;
  int fds[2] = {out_pipe[0], err_pipe[0]};
  std::string* sinks[2] = {&result.out, &result.err};
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(setup.timeout_seconds);
  int status = 0;
  bool exited = false;
  for (;;) {
    if (!exited && waitpid(pid, &status, WNOHANG) == pid) exited = true;
    if (exited && fds[0] < 0 && fds[1] < 0) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(-pid, SIGKILL);  // the group: a wrapper such as wine may have children
      kill(pid, SIGKILL);
      if (!exited) waitpid(pid, &status, 0);
      result.how = ChildResult::TimedOut;
      break;
    }
    pollfd p[2];
    nfds_t n = 0;
    for (int fd : fds)
      if (fd >= 0) p[n++] = {fd, POLLIN, 0};
    if (n == 0) {
      usleep(1000);
      continue;
    }
    int ready = poll(p, n, exited ? 0 : 50);
    // The child is gone but a pipe stays open: a grandchild holds it. Its
    // output is not the program's.
    if (ready == 0 && exited) break;
    for (nfds_t k = 0; k < n && ready > 0; ++k) {
      if (p[k].revents == 0) continue;
      for (int i = 0; i < 2; ++i)
        if (fds[i] == p[k].fd) drain(fds[i], *sinks[i]);
    }
  }
  for (int fd : fds)
    if (fd >= 0) close(fd);
  if (result.how != ChildResult::TimedOut) {
    if (WIFSIGNALED(status)) {
      result.how = ChildResult::Signaled;
      result.code = WTERMSIG(status);
    } else {
      result.code = WEXITSTATUS(status);
    }
  }
  return result;
}

std::string describe_end(const ChildResult& r, int want, int timeout_seconds) {
  if (r.how == ChildResult::TimedOut)
    return "hang: still running after " + std::to_string(timeout_seconds) + " s, killed";
  if (r.how == ChildResult::Signaled)
    return "killed by signal " + std::to_string(r.code) + " (" + strsignal(r.code) + ")";
  if (r.code != want)
    return "exit status " + std::to_string(r.code) + ", expected " + std::to_string(want);
  return "";
}

}  // namespace e2e
