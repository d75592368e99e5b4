// child_process.cpp - fork, exec and both output pipes drained together.
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Reads both pipes to their end, whichever has data, so that neither child
// stream can fill up and stall the child.
void drain_pipes(int out_fd, int err_fd, std::string& out, std::string& err) {
  struct pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open_count = 2;
  static char block[1 << 16];
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, block, sizeof block);
      if (n > 0) {
        sinks[i]->append(block, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

bool set_limit(int resource, rlim_t value) {
  if (value == RLIM_INFINITY) return true;
  struct rlimit limit = {value, value};
  return setrlimit(resource, &limit) == 0;
}

}  // namespace

ChildResult run_child(const std::string& program, const std::vector<std::string>& args,
                      const ChildSetup& setup) {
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
  if (pipe(out_pipe) != 0) return result;
  if (pipe(err_pipe) != 0) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    return result;
  }
  pid_t pid = fork();
  if (pid == 0) {
    if (!set_limit(RLIMIT_FSIZE, setup.file_size_limit) ||
        !set_limit(RLIMIT_AS, setup.address_space_limit))
      _exit(127);
    int out = out_pipe[1];
    if (!setup.stdout_path.empty()) out = open(setup.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int in = open(setup.stdin_path.empty() ? "/dev/null" : setup.stdin_path.c_str(), O_RDONLY);
    if (out < 0 || in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err_pipe[1], 2) < 0)
      _exit(127);
    if (!setup.directory.empty() && chdir(setup.directory.c_str()) != 0) _exit(127);
    close(out_pipe[0]);
    close(err_pipe[0]);
    if (setup.environment.empty())
      execv(program.c_str(), argv.data());
    else
      execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (pid < 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    return result;
  }
  drain_pipes(out_pipe[0], err_pipe[0], result.out, result.err);
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0) {
    if (errno != EINTR) return result;
  }
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
  result.started = result.status != 127;
  return result;
}
